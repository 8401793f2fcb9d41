// The card text: the card table as plain lines, from the section count on.
#pragma once

#include "cardstore/cardfileerror.h"
#include "cardstore/cardtable.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// The card text of the table (without the two check lines), every line
// followed by a line feed. Line breaks inside one-line fields are written as
// spaces, so the text always reads back to a table of the same shape.
std::string joinedCardText(const karts_t& karts);

// The same text appended to `out`, which grows once: the text's size is
// counted before it is written, with room for 16 bytes more.
void appendCardText(const karts_t& karts, std::string& out);

// Where a card text comes from, which decides how much the reader forgives.
enum class CardTextFrom {
    // A card file: the section count is read leniently (anything but a number
    // counts as 0) and lines after the last section are ignored.
    kCardFile,
    // Text a user hands in to be saved: only what the writer could have
    // written. The section count must be in the writer's own form, and
    // nothing may follow the last section.
    kUser,
};

// Reads the card text into a table. On failure returns the error (its line
// counts from 1 in the text) and leaves `karts` empty: nothing of a damaged
// text is shown or saved. Besides the layout's own rules, section ids must
// run 1..N in table order, since every later lookup finds a section by its
// id. The text is read in place, line by line; the table is all that is made
// from it.
std::optional<CardFileError> readCardText(std::string_view text, karts_t& karts,
                                          CardTextFrom from = CardTextFrom::kCardFile);

// The tree of a card text without its cards, for a listing: each section's
// name (a view into the text) and parent, in table order. The text is read and
// checked as readCardText reads it; on failure the outline is left empty.
struct CardOutline {
    std::vector<std::string_view> names;
    std::vector<std::int32_t> parents;
};
std::optional<CardFileError> readCardOutline(std::string_view text, CardOutline& outline);

// Text a user hands in, read as CardTextFrom::kUser and appended to `out` as
// joinedCardText would write the table it reads to, without making the table.
// On failure `out` is as it was.
std::optional<CardFileError> rewriteCardText(std::string_view text, std::string& out);

} // namespace keyvale
