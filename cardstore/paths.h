#pragma once

#include <string>

namespace keyvale {

// The card file's path and its two parts. Both "/" and "\" separate: dbDir is
// everything up to and including the last separator (empty when there is
// none), dbName the rest.
struct CardPaths {
    std::string dbPath;
    std::string dbDir;
    std::string dbName;
};

CardPaths splitCardPath(std::string dbPath);

} // namespace keyvale
