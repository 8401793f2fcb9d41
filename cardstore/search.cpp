#include "cardstore/search.h"

namespace keyvale {

namespace {

// Folded texts of one section are joined with this byte, which no word holds,
// so that a word is never found across two of them.
constexpr char kSeparator = '\0';

// A letter's lower-case code point for the scripts a user of the program types.
// Each maps within its two-byte range, so folding never changes a length.
char32_t lowerOf(char32_t c) {
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20; // À..Þ
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;            // А..Я
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;            // Ѐ..Џ, Ё among them
    return c;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Appends the section's searchable texts, folded and separated.
void searchableText(const tkart& section, std::string& out) {
    const auto add = [&](const std::string& text) {
        foldCase(text, out);
        out += kSeparator;
    };
    add(section.name);
    add(section.notes);
    for (const tzapkart& row : section.rows) {
        add(row.field);
        if (!(row.attr & kAttrHidden)) add(row.value);
    }
}

bool containsAll(const std::string& text, const std::vector<std::string>& words) {
    for (const std::string& word : words)
        if (text.find(word) == std::string::npos) return false;
    return true;
}

} // namespace

void foldCase(std::string_view text, std::string& out) {
    const std::size_t start = out.size();
    out.resize(start + text.size());
    char* to = out.data() + start;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            to[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            continue;
        }
        to[i] = static_cast<char>(b);
        // Only two-byte sequences hold letters that change; the rest is copied.
        if ((b & 0xE0) != 0xC0 || i + 1 == n) continue;
        const auto b2 = static_cast<unsigned char>(text[i + 1]);
        if ((b2 & 0xC0) != 0x80) continue;
        const char32_t lower = lowerOf((char32_t(b & 0x1F) << 6) | (b2 & 0x3F));
        to[i] = static_cast<char>(0xC0 | (lower >> 6));
        to[i + 1] = static_cast<char>(0x80 | (lower & 0x3F));
        ++i;
    }
}

std::vector<std::string> queryWords(std::string_view query) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < query.size()) {
        while (i < query.size() && isSpace(query[i]))
            ++i;
        const std::size_t start = i;
        while (i < query.size() && !isSpace(query[i]) && query[i] != kSeparator)
            ++i;
        if (i > start) {
            words.emplace_back();
            foldCase(query.substr(start, i - start), words.back());
        }
        if (i < query.size() && query[i] == kSeparator) ++i;
    }
    return words;
}

SearchIndex::SearchIndex(const karts_t& karts) : order_(treeOrder(karts)), text_(karts.size()) {
    for (const TreeLine& line : order_)
        searchableText(karts[line.index], text_[line.index]);
}

void SearchIndex::refresh(const karts_t& karts, std::int32_t id) {
    if (!validId(karts, id) || static_cast<std::size_t>(id) > text_.size()) return;
    std::string& text = text_[static_cast<std::size_t>(id - 1)];
    if (text.empty()) return; // a section the tree does not show
    text.clear();
    searchableText(karts[static_cast<std::size_t>(id - 1)], text);
}

FindResult SearchIndex::find(const karts_t& karts, std::string_view query) const {
    FindResult result;
    const std::vector<std::string> words = queryWords(query);
    if (words.empty() || karts.size() != text_.size()) return result;
    std::vector<char> match(karts.size(), 0);
    std::vector<char> shown(karts.size(), 0);
    // Walking the tree in reverse meets every descendant before its parent.
    for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
        const std::size_t i = it->index;
        if (containsAll(text_[i], words)) match[i] = shown[i] = 1;
        const std::int64_t parent = karts[i].parent;
        if (shown[i] && it->depth > 0 && validId(karts, parent))
            shown[static_cast<std::size_t>(parent - 1)] = 1;
    }
    for (const TreeLine& line : order_) {
        const auto id = static_cast<std::int32_t>(line.index + 1);
        if (match[line.index]) result.matches.push_back(id);
        if (shown[line.index]) result.shown.push_back(id);
    }
    return result;
}

FindResult findSections(const karts_t& karts, std::string_view query) {
    if (queryWords(query).empty()) return {};
    return SearchIndex(karts).find(karts, query);
}

} // namespace keyvale
