// The save at exit: the whole of what happens to the card file when the
// table has changed.
#pragma once

#include "cardstore/backup.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtable.h"
#include "cardstore/paths.h"

#include <string_view>

namespace keyvale {

// Builds the card file in the key's format (fresh check lines for the old
// one, a fresh nonce for the strong one), makes the backup archive when
// the card file exists, then replaces the card file safely. Throws IoError;
// when the archive cannot be written the card file is not touched. With
// `prepared` the archive packed since the file was opened is the one written,
// as long as the file is unchanged. Names are looked at, written and renamed
// through `fs`.
void saveCard(const karts_t& karts, const CardKey& key, const CardPaths& paths,
              PreparedBackup* prepared = nullptr, const FileSystem& fs = realFileSystem());

// The same for card file bytes already built.
void saveCardBytes(std::string_view bytes, const CardPaths& paths,
                   PreparedBackup* prepared = nullptr, const FileSystem& fs = realFileSystem());

} // namespace keyvale
