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

// The section whose id is `id`, or nullptr when no section has it.
tkart* findSection(karts_t& karts, std::int64_t id);
const tkart* findSection(const karts_t& karts, std::int64_t id);

// Where the tree's add commands put a new section relative to the chosen one.
enum class SectionPlace {
    Beside, // on the chosen section's level, as the last of its siblings
    Under,  // as the last child of the chosen section
};

// Adds a new section beside or under the section `chosen`, or at the top level
// when `chosen` is 0 (nothing is chosen). A section beside the first one stands
// at the top level, where the tree shows the first section whatever its parent
// says. Returns the new id, or 0 when `chosen` names no section (nothing is added).
std::int32_t addSection(karts_t& karts, std::int64_t chosen, SectionPlace place);

// Removes the section at position `pos`, moving every later section down one
// place and renumbering its id and every parent that named a moved section.
// One pass over the table. Does nothing when `pos` is out of range.
void deleteSection(karts_t& karts, std::size_t pos);

// True when a later section names section `id` as its parent: the subsections
// that the tree shows under it.
bool hasSubsections(const karts_t& karts, std::int64_t id);

// Deletes section `id` with its renumbering, unless it has subsections: their
// parent would then name whatever section moves into its place. False when
// nothing was deleted.
bool deleteBranch(karts_t& karts, std::int64_t id);

// The card's row at `index`, or nullptr when the card has no such row.
tzapkart* findRow(tkart& section, std::int64_t index);
const tzapkart* findRow(const tkart& section, std::int64_t index);

// Appends an empty row to the card and returns its index.
std::size_t appendRow(tkart& section);

// Grows the card to `count` rows with empty ones; never drops a row.
void growRows(tkart& section, std::size_t count);

// What deleting a row did.
enum class RowDeletion {
    None,    // the card has no such row
    Removed, // the row is gone and the later ones moved up by one
    Emptied, // it was the card's only row: its caption and value are cleared, its flags kept
};

// Deletes row `index`; a card keeps its last row, which is emptied instead.
RowDeletion deleteRow(tkart& section, std::int64_t index);

// The caption of the row that a generated password gets when it cannot go
// into the current row.
inline constexpr const char* kPasswordCaption = "Пароль";

// Puts a generated password into row `current` when that row exists and its
// value is empty; a value is never overwritten: otherwise a new last row
// captioned "Пароль" takes it. Either way the row is marked hidden. Returns
// the row's index.
std::size_t putPassword(tkart& section, std::int64_t current, std::string password);

} // namespace keyvale
