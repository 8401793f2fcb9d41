#include "fileutil/lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace keyvale {

std::optional<std::string_view> LineCursor::next() {
    if (rest_.empty()) return std::nullopt;
    const char* const start = rest_.data();
    const char* const end = start + rest_.size();
    const char* p = start;
    for (;;) {
        // Eight bytes at a time while none of them lies below 0x0E, the only
        // place CR and LF can be.
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if ((w - 0x0E0E0E0E0E0E0E0Eull) & ~w & 0x8080808080808080ull) break;
            p += 8;
        }
        // Then those bytes one by one: a line end, or some other low byte.
        const char* const stop = end - p > 8 ? p + 8 : end;
        while (p != stop && *p != '\n' && *p != '\r')
            ++p;
        if (p != stop || p == end) break;
    }
    const std::string_view line(start, static_cast<std::size_t>(p - start));
    if (p != end) {
        if (*p == '\r' && p + 1 != end && p[1] == '\n') ++p;
        ++p;
    }
    rest_ = std::string_view(p, static_cast<std::size_t>(end - p));
    ++taken_;
    return line;
}

namespace {

// How often the byte occurs, eight bytes at a time: a byte of x is zero
// exactly where its high bit survives the sum below.
std::size_t countByte(std::string_view text, char byte) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t pattern = 0x0101010101010101ull * static_cast<unsigned char>(byte);
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t x;
        std::memcpy(&x, text.data() + i, 8);
        x ^= pattern;
        n += static_cast<std::size_t>(std::popcount(~(((x & kLow7) + kLow7) | x | kLow7)));
    }
    for (; i < text.size(); ++i)
        n += text[i] == byte;
    return n;
}

} // namespace

std::size_t countLines(std::string_view text) {
    // Without a CR every line but an unended last one ends at an LF.
    if (!std::memchr(text.data(), '\r', text.size())) {
        return countByte(text, '\n') + (!text.empty() && text.back() != '\n' ? 1 : 0);
    }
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
