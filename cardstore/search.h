// Finding sections by the words a user types: which sections match and which
// must stay in sight (the matches and their ancestors).
#pragma once

#include "cardstore/cardtable.h"
#include "cardstore/tree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// Lower-cases ASCII, Latin-1 and Cyrillic letters of UTF-8 text, appending
// to `out`; every other byte is copied as it is.
void foldCase(std::string_view text, std::string& out);

// The words of a query, split at ASCII white space and case-folded.
std::vector<std::string> queryWords(std::string_view query);

// A section matches when every word occurs in its name, a row's caption, the
// value of a row without the hidden flag, or its notes. Hidden values are
// never looked at, so a query cannot probe them.
struct FindResult {
    std::vector<std::int32_t> matches; // ids of the matching sections, in tree order
    std::vector<std::int32_t> shown;   // ids of the matches and their ancestors, in tree order
};

// The searchable texts of every section the tree shows, folded once, so that
// each key typed only searches. The tree's shape must stay as it was when the
// index was made; a section whose texts change is refreshed.
class SearchIndex {
public:
    SearchIndex() = default;
    explicit SearchIndex(const karts_t& karts);

    void refresh(const karts_t& karts, std::int32_t id);
    // An empty query matches nothing.
    FindResult find(const karts_t& karts, std::string_view query) const;

private:
    std::vector<TreeLine> order_;
    std::vector<std::string> text_; // by table position
};

// A query over the sections the tree shows, without an index kept.
FindResult findSections(const karts_t& karts, std::string_view query);

} // namespace keyvale
