/*
 * Splits text into lines, joins lines back, and flattens text to one line. splitLines accepts LF,
 * CR and CRLF line ends; joinLines puts an LF after every line, the last one included.
 */
#include "cardstore/lines.h"

#include <algorithm>

namespace keyvale {

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    // One slot per LF plus one; text broken only by CR may need more.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    // A plain byte loop: find_first_of with a set of two searches the set for every byte.
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* start = p;
    for (; p != end; ++p) {
        if (*p != '\n' && *p != '\r') continue;
        lines.emplace_back(start, p);
        // A CR followed directly by LF is one line end, so CRLF yields no extra empty line.
        if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
        start = p + 1;
    }
    // A last line without an ending is kept; text ending in a break adds no empty line, and empty
    // text gives no lines.
    if (start != end) lines.emplace_back(start, end);
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::size_t total = 0;
    for (const auto& l : lines)
        total += l.size() + 1;
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += '\n';
    }
    return out;
}

std::string oneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

} // namespace keyvale
