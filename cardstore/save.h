// The save at exit: the whole of what happens to the card file when the
// table has changed.
#pragma once

#include "cardstore/cardkey.h"
#include "cardstore/cardtable.h"
#include "cardstore/paths.h"
#include "fileutil/filesystem.h"

namespace keyvale {

// Builds the card file in the key's format (fresh check lines for the old
// one, a fresh nonce for the strong one), makes the backup archive when
// the card file exists, then replaces the card file safely. Throws IoError;
// when the archive cannot be written the card file is not touched. Names are
// looked at, written and renamed through `fs`.
void saveCard(const karts_t& karts, const CardKey& key, const CardPaths& paths,
              const FileSystem& fs = realFileSystem());

} // namespace keyvale
