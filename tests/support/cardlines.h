// Card text as a list of lines, as tests write it out by hand and compare it.
// The program itself never holds the text this way.
#pragma once

#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "fileutil/lines.h"
#include "fileutil/safefile.h"

#include <string>
#include <vector>

namespace keyvale {

// The card text of the table, one string per line.
inline std::vector<std::string> buildCardText(const karts_t& karts) {
    return splitLines(joinedCardText(karts));
}

// Card file bytes for the lines, each followed by a line feed.
inline std::string encodeCard(const std::vector<std::string>& lines, const CardKey& key) {
    return encodeCardText(joinLines(lines), key);
}

inline std::string encodeCardFile(const std::vector<std::string>& lines, const KeyTable& key) {
    return encodeCardText(joinLines(lines), key);
}

inline void writeCardFile(const std::string& path, const std::vector<std::string>& lines,
                          const KeyTable& key) {
    replaceFileSafely(path, encodeCardFile(lines, key));
}

} // namespace keyvale
