// keyvale-cli write: card text from standard input saved as the program saves
// at exit: fresh check lines, a backup archive of the old file, a safe replace.
#include "cardstore/cardfile.h"
#include "cardstore/cardlock.h"
#include "cardstore/fileio.h"
#include "cardstore/lines.h"
#include "cardstore/paths.h"
#include "cardstore/save.h"
#include "cli/opencard.h"

#include <unistd.h>

namespace keyvale::cli {

int runWrite(const Invocation& inv) {
    if (inv.passwordFd == STDIN_FILENO)
        throw Exit(kExitUsageOrIo, "write reads the card text on standard input; give the "
                                   "password on another descriptor");
    // The text is checked before anything is asked or written. No text at all
    // is a slip (a missing redirection), not an empty table: that is the line 0.
    const std::vector<std::string> text = splitLines(readAll(STDIN_FILENO, "standard input"));
    if (text.empty()) throw Exit(kExitUsageOrIo, "standard input holds no card text");
    const karts_t karts = readTable(text);
    // The window holds the card file while it is open; its save at exit would
    // overwrite whatever is written here.
    CardLock lock(cardLockPath(inv.cardPath));
    if (!lock.tryLock()) throw Exit(kExitUsageOrIo, kCardHeldMessage);
    // An existing card file is only replaced by someone who can open it.
    const KeyTable key = fileExists(inv.cardPath) ? openCard(inv).key : askKeyTable(inv);
    saveCard(karts, key, splitCardPath(inv.cardPath));
    return kExitOk;
}

} // namespace keyvale::cli
