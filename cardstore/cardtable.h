// The card table: the whole of the user's data while the program runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace keyvale {

// Bits of tzapkart::attr. Bits 2 to 7 carry no meaning but are kept as read.
inline constexpr std::uint8_t kAttrHidden = 1;
inline constexpr std::uint8_t kAttrHyperlink = 2;

// One row of a card.
struct tzapkart {
    std::string field;
    std::string value;
    std::uint8_t attr = 0;

    bool operator==(const tzapkart&) const = default;
};

// One section: a node of the tree with its card and notes.
struct tkart {
    std::int32_t parent = 0; // id of the parent section, 0 at the top level
    std::int32_t id = 0;     // position in the table plus one
    std::string name;
    std::vector<tzapkart> rows;
    std::string notes;
    bool expanded = false;

    bool operator==(const tkart&) const = default;
};

// The card table. Position i holds the section whose id is i + 1.
using karts_t = std::vector<tkart>;

// The name a freshly added section gets.
inline constexpr const char* kNewSectionName = "Новый";

// Appends a new section (name "Новый", one empty row) under `parent`
// and returns its id.
std::int32_t appendSection(karts_t& karts, std::int32_t parent);

// True when `id` names a section of the table.
inline bool validId(const karts_t& karts, std::int64_t id) {
    return id >= 1 && id <= static_cast<std::int64_t>(karts.size());
}

// Removes the section at position `pos`, moving every later section down one
// place and renumbering its id and every parent that named a moved section.
// One pass over the table. Does nothing when `pos` is out of range.
void deleteSection(karts_t& karts, std::size_t pos);

} // namespace keyvale
