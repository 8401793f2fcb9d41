/*
 * Splits a card file path at its last / or \. "/data/cards.db" gives dbDir "/data/" and dbName
 * "cards.db", while "cards.db" gives an empty dbDir.
 */
#include "cardstore/paths.h"

namespace keyvale {

CardPaths splitCardPath(std::string dbPath) {
    const auto sep = dbPath.find_last_of("/\\");
    const std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    CardPaths p;
    p.dbDir = dbPath.substr(0, nameStart);
    p.dbName = dbPath.substr(nameStart);
    p.dbPath = std::move(dbPath);
    return p;
}

} // namespace keyvale
