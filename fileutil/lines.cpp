#include "fileutil/lines.h"

#include <algorithm>

namespace keyvale {

std::optional<std::string_view> LineCursor::next() {
    if (rest_.empty()) return std::nullopt;
    // A plain byte loop: find_first_of with a set of two searches the set for every byte.
    const char* const start = rest_.data();
    const char* const end = start + rest_.size();
    const char* p = start;
    while (p != end && *p != '\n' && *p != '\r')
        ++p;
    const std::string_view line(start, static_cast<std::size_t>(p - start));
    if (p != end) {
        if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
        ++p;
    }
    rest_ = std::string_view(p, static_cast<std::size_t>(end - p));
    ++taken_;
    return line;
}

std::size_t countLines(std::string_view text) {
    LineCursor c(text);
    while (c.next()) {
    }
    return c.lineNo() - 1;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    LineCursor c(text);
    while (const auto line = c.next())
        lines.emplace_back(*line);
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

std::string normaliseLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 1);
    LineCursor c(text);
    while (const auto line = c.next()) {
        out += *line;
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
