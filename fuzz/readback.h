// What every table read from untrusted bytes must satisfy, checked by the fuzz targets.
#pragma once

#include "cardstore/cardtext.h"
#include "cardstore/tree.h"

#include <cstdlib>
#include <vector>

namespace keyvale {

// A table that was read writes back to a text that reads to the same table,
// and the tree shows every section at most once.
inline void checkReadTable(const karts_t& karts) {
    karts_t again;
    // What the program writes is what a user may hand back in.
    const std::string text = joinedCardText(karts);
    if (readCardText(text, again, CardTextFrom::kUser) || again != karts) std::abort();
    // Written again as it is read, it stays the same text.
    std::string rewritten;
    if (rewriteCardText(text, rewritten) || rewritten != text) std::abort();
    // The outline of a text is the table's tree.
    CardOutline outline;
    if (readCardOutline(text, outline) || outline.names.size() != karts.size()) std::abort();
    for (std::size_t i = 0; i < karts.size(); ++i)
        if (outline.names[i] != karts[i].name || outline.parents[i] != karts[i].parent)
            std::abort();
    std::vector<bool> seen(karts.size());
    for (const TreeLine& t : treeOrder(karts)) {
        if (t.index >= karts.size() || seen[t.index]) std::abort();
        seen[t.index] = true;
    }
}

} // namespace keyvale
