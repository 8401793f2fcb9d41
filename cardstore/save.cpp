#include "cardstore/save.h"

#include "cardstore/backup.h"
#include "cardstore/cardtext.h"
#include "cardstore/fileio.h"
#include "cardstore/safefile.h"

namespace keyvale {

void saveCard(const karts_t& karts, const CardKey& key, const CardPaths& paths) {
    const std::string bytes = encodeCard(buildCardText(karts), key);
    // The archive takes the previous save before anything replaces it; if it
    // cannot be made, the exception leaves the card file as it was.
    if (fileExists(paths.dbPath)) makeBackup(paths);
    replaceFileSafely(paths.dbPath, bytes);
}

} // namespace keyvale
