#include "cardstore/save.h"

#include "cardstore/backup.h"
#include "cardstore/cardtext.h"
#include "cardstore/lockedmemory.h"
#include "fileutil/fileio.h"
#include "fileutil/safefile.h"

namespace keyvale {

void saveCard(const karts_t& karts, const CardKey& key, const CardPaths& paths,
              const FileSystem& fs) {
    std::string text = joinedCardText(karts);
    const std::string bytes = encodeCardText(text, key);
    wipeMemory(text.data(), text.size());
    // Leftovers of saves that were killed go first: on a full disk their room
    // may be what this save needs.
    removeStaleTemporaries(paths.dbPath);
    for (int n = 1; n <= 3; ++n)
        removeStaleTemporaries(archivePath(paths, n));
    // The archive takes the previous save before anything replaces it; if it
    // cannot be made, the exception leaves the card file as it was.
    if (fileExists(paths.dbPath, fs)) makeBackup(paths, fs);
    replaceFileSafely(paths.dbPath, bytes, std::nullopt, fs);
}

} // namespace keyvale
