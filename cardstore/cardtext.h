// The card text: the card table as plain lines, from the section count on.
#pragma once

#include "cardstore/cardtable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// The card text of the table (without the two check lines), every line
// followed by a line feed. Line breaks inside one-line fields are written as
// spaces, so the text always reads back to a table of the same shape.
std::string joinedCardText(const karts_t& karts);

// The same text as a list of lines.
std::vector<std::string> buildCardText(const karts_t& karts);

// Why a card text could not be read; `line` counts from 1 in the given lines.
struct CardTextError {
    std::size_t line = 0;
    std::string reason;
};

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

// Reads the card text into a table. On failure returns the error and leaves
// `karts` empty: nothing of a damaged text is shown or saved. Besides the
// layout's own rules, section ids must run 1..N in table order, since every
// later lookup finds a section by its id. The text is read in place, line by
// line; the table is all that is made from it.
std::optional<CardTextError> readCardText(std::string_view text, karts_t& karts,
                                          CardTextFrom from = CardTextFrom::kCardFile);

// The same for text already split into lines.
std::optional<CardTextError> readCardText(std::span<const std::string> lines, karts_t& karts,
                                          CardTextFrom from = CardTextFrom::kCardFile);

} // namespace keyvale
