#include "cardstore/search.h"

#include "cardstore/tree.h"

namespace keyvale {

namespace {

// A letter's lower-case code point for the scripts a user of the program types.
char32_t lowerOf(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20; // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50; // Ѐ..Џ, Ё among them
    return c;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool contains(std::string_view text, const std::string& word, std::string& buffer) {
    buffer.clear();
    foldCase(text, buffer);
    return buffer.find(word) != std::string::npos;
}

} // namespace

void foldCase(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            continue;
        }
        // Only two-byte sequences hold letters that change; the rest is copied.
        if ((b & 0xE0) == 0xC0 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const char32_t c = (char32_t(b & 0x1F) << 6) | (text[i + 1] & 0x3F);
            const char32_t lower = lowerOf(c);
            if (lower != c) {
                appendUtf8(lower, out);
                ++i;
                continue;
            }
        }
        out += static_cast<char>(b);
    }
}

std::vector<std::string> queryWords(std::string_view query) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && isSpace(query[i]))
            ++i;
        const std::size_t start = i;
        while (i < query.size() && !isSpace(query[i]))
            ++i;
        if (i > start) {
            words.emplace_back();
            foldCase(query.substr(start, i - start), words.back());
        }
    }
    return words;
}

bool sectionMatches(const tkart& section, const std::vector<std::string>& words) {
    thread_local std::string buffer;
    for (const std::string& word : words) {
        bool found = contains(section.name, word, buffer) || contains(section.notes, word, buffer);
        for (std::size_t r = 0; !found && r < section.rows.size(); ++r) {
            const tzapkart& row = section.rows[r];
            found = contains(row.field, word, buffer) ||
                    (!(row.attr & kAttrHidden) && contains(row.value, word, buffer));
        }
        if (!found) return false;
    }
    return true;
}

FindResult findSections(const karts_t& karts, std::string_view query) {
    FindResult result;
    const std::vector<std::string> words = queryWords(query);
    if (words.empty()) return result;
    const std::vector<TreeLine> order = treeOrder(karts);
    std::vector<char> match(karts.size(), 0);
    std::vector<char> shown(karts.size(), 0);
    // Walking the tree in reverse meets every descendant before its parent.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const std::size_t i = it->index;
        if (sectionMatches(karts[i], words)) match[i] = shown[i] = 1;
        const std::int64_t parent = karts[i].parent;
        if (shown[i] && it->depth > 0 && validId(karts, parent))
            shown[static_cast<std::size_t>(parent - 1)] = 1;
    }
    for (const TreeLine& line : order) {
        const auto id = static_cast<std::int32_t>(line.index + 1);
        if (match[line.index]) result.matches.push_back(id);
        if (shown[line.index]) result.shown.push_back(id);
    }
    return result;
}

} // namespace keyvale
