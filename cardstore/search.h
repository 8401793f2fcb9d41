// Finding sections by the words a user types: which sections match and which
// must stay in sight (the matches and their ancestors).
#pragma once

#include "cardstore/cardtable.h"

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

// True when every word occurs in the section's name, a row's caption, the
// value of a row without the hidden flag, or its notes. Hidden values are
// never looked at, so a query cannot probe them.
bool sectionMatches(const tkart& section, const std::vector<std::string>& words);

struct FindResult {
    std::vector<std::int32_t> matches; // ids of the matching sections, in tree order
    std::vector<std::int32_t> shown;   // ids of the matches and their ancestors, in tree order
};

// Runs a query over the sections the tree shows. An empty query matches nothing.
FindResult findSections(const karts_t& karts, std::string_view query);

} // namespace keyvale
