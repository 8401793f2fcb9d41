#include "cardstore/save.h"

#include "cardstore/fileio.h"
#include "cardstore/safefile.h"

namespace keyvale {

void saveCard(const karts_t& karts, const CardKey& key, const CardPaths& paths,
              PreparedBackup* prepared) {
    // Enciphered where it was written: no plain copy of the text is left.
    saveCardBytes(encodeCardTable(karts, key), paths, prepared);
}

void saveCardBytes(std::string_view bytes, const CardPaths& paths, PreparedBackup* prepared) {
    // Leftovers of saves that were killed go first: on a full disk their room
    // may be what this save needs.
    removeStaleTemporaries(paths.dbPath);
    for (int n = 1; n <= 3; ++n)
        removeStaleTemporaries(archivePath(paths, n));
    // The archive takes the previous save before anything replaces it; if it
    // cannot be made, the exception leaves the card file as it was.
    if (fileExists(paths.dbPath)) makeBackup(paths, prepared);
    replaceFileSafely(paths.dbPath, bytes);
}

} // namespace keyvale
