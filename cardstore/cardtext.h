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

// Builds the card text lines of the table (without the two check lines).
// Line breaks inside one-line fields are written as spaces, so the text always
// reads back to a table of the same shape.
std::vector<std::string> buildCardText(const karts_t& karts);

// Why a card text could not be read; `line` counts from 1 in the given lines.
struct CardTextError {
    std::size_t line = 0;
    std::string reason;
};

// Reads the card text lines into a table. On failure returns the error and
// leaves `karts` empty: nothing of a damaged text is shown or saved.
// Besides the layout's own rules, section ids must run 1..N in table order,
// since every later lookup finds a section by its id.
std::optional<CardTextError> readCardText(std::span<const std::string> lines, karts_t& karts);

// The same, moving the text out of lines that are no longer needed.
std::optional<CardTextError> readCardText(std::vector<std::string>&& lines, karts_t& karts);

// A signed 32-bit decimal number: an optional sign and digits, nothing else.
std::optional<std::int32_t> parseStrictInt32(std::string_view s);

} // namespace keyvale
