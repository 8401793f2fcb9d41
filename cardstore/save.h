// The save at exit: the whole of what happens to the card file when the
// table has changed.
#pragma once

#include "cardstore/cardtable.h"
#include "cardstore/cipher.h"
#include "cardstore/paths.h"

namespace keyvale {

// Builds the card text with fresh check lines, makes the backup archive when
// the card file exists, then replaces the card file safely. Throws IoError;
// when the archive cannot be written the card file is not touched.
void saveCard(const karts_t& karts, const KeyTable& key, const CardPaths& paths);

} // namespace keyvale
