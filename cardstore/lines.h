// The one line rule of every text the program reads or writes: the card text,
// the notes and the settings file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// A line ends at CR, at LF, or at CR LF (one line end). A final piece without
// a line end is a line; an empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

// Every line followed by one LF, the last one included.
std::string joinLines(const std::vector<std::string>& lines);

// The line with every CR and LF replaced by a space: what a one-line field may hold.
std::string oneLine(std::string_view text);

} // namespace keyvale
