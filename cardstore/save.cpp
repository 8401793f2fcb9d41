#include "cardstore/save.h"

#include "fileutil/fileio.h"
#include "fileutil/safefile.h"

namespace keyvale {

void saveCard(const karts_t& karts, const CardKey& key, const CardPaths& paths,
              PreparedBackup* prepared, const FileSystem& fs) {
    // Enciphered where it was written: no plain copy of the text is left.
    saveCardBytes(encodeCardTable(karts, key), paths, prepared, fs);
}

void saveCardBytes(std::string_view bytes, const CardPaths& paths, PreparedBackup* prepared,
                   const FileSystem& fs) {
    // Leftovers of saves that were killed go first: on a full disk their room
    // may be what this save needs.
    removeStaleTemporaries(paths.dbPath);
    for (int n = 1; n <= 3; ++n)
        removeStaleTemporaries(archivePath(paths, n));
    // The archive takes the previous save before anything replaces it; if it
    // cannot be made, the exception leaves the card file as it was.
    if (fileExists(paths.dbPath, fs)) makeBackup(paths, prepared, fs);
    replaceFileSafely(paths.dbPath, bytes, std::nullopt, fs);
}

} // namespace keyvale
