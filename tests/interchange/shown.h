// The card table as the tree shows it, for comparing tables whose ids differ.
#pragma once

#include "cardstore/cardtable.h"
#include "cardstore/tree.h"
#include "fileutil/lines.h"
#include "interchange/interchange.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace keyvale::test {

struct Shown {
    int depth;
    std::string name;
    std::vector<tzapkart> rows;
    std::string notes;
    bool operator==(const Shown&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Shown& s) {
    os << std::string(2 * static_cast<std::size_t>(s.depth), ' ') << s.name << " [";
    for (const tzapkart& r : s.rows)
        os << r.field << "=" << r.value << "/" << int(r.attr) << "; ";
    return os << "] notes=" << testing::PrintToString(s.notes);
}

// Every shown section in tree order; notes as the card file gives them back.
inline std::vector<Shown> shown(const karts_t& karts) {
    std::vector<Shown> out;
    for (const TreeLine& t : treeOrder(karts)) {
        const tkart& k = karts[t.index];
        out.push_back({t.depth, k.name, k.rows, joinLines(splitLines(k.notes))});
    }
    return out;
}

// The sections an import added under its top section, one level up, as if
// they had been imported into an empty table.
inline std::vector<Shown> importedPart(std::vector<Shown> all) {
    all.erase(all.begin()); // the top section
    for (Shown& s : all)
        --s.depth;
    return all;
}

// Exports the table and imports the file into an empty one.
inline karts_t roundTrip(const karts_t& karts, interchange::Format format,
                         interchange::Skipped* skipped = nullptr) {
    const interchange::Exported e = interchange::exportTable(karts, format, "cards.kvn");
    interchange::Parsed p = interchange::parseImport(e.bytes, format);
    karts_t back;
    interchange::importInto(back, p, "cards.xml", p.skipped);
    if (skipped) *skipped = p.skipped;
    return back;
}

} // namespace keyvale::test
