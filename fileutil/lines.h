// The one line rule of every text the program reads or writes: the card text,
// the notes and the settings file.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// Walks a text line by line without copying it: each line is a view into the
// text, which must outlive the cursor. A line ends at CR, at LF, or at CR LF
// (one line end). A final piece without a line end is a line; an empty text
// has no lines.
class LineCursor {
public:
    explicit LineCursor(std::string_view text) : rest_(text) {}

    // The next line, or nullopt after the last one.
    std::optional<std::string_view> next();
    // The number of the line next() gives, from 1.
    std::size_t lineNo() const { return taken_ + 1; }
    bool atEnd() const { return rest_.empty(); }
    // The text from the next line on.
    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
    std::size_t taken_ = 0;
};

// How many lines the text has, by the rule above.
std::size_t countLines(std::string_view text);

// The lines of the text, each copied into a string of its own.
std::vector<std::string> splitLines(std::string_view text);

// Every line followed by one LF, the last one included.
std::string joinLines(const std::vector<std::string>& lines);

// The text's lines, each followed by one LF: its line ends made LF.
std::string normaliseLineEnds(std::string_view text);

// The line with every CR and LF replaced by a space: what a one-line field may hold.
std::string oneLine(std::string_view text);

} // namespace keyvale
