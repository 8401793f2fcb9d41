// keyvale-cli write: card text from standard input saved as the program saves
// at exit: fresh check lines, a backup archive of the old file, a safe replace.
#include "cardstore/cardfile.h"
#include "cardstore/fileio.h"
#include "cardstore/ioerror.h"
#include "cardstore/lines.h"
#include "cardstore/paths.h"
#include "cardstore/save.h"
#include "cli/opencard.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace keyvale::cli {

namespace {

std::string readStandardInput() {
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno("standard input", errno);
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

} // namespace

int runWrite(const Invocation& inv) {
    // The text is checked before anything is asked or written.
    const karts_t karts = readTable(splitLines(readStandardInput()));
    // An existing card file is only replaced by someone who can open it.
    const KeyTable key = fileExists(inv.cardPath) ? openCard(inv).key : askKeyTable(inv);
    saveCard(karts, key, splitCardPath(inv.cardPath));
    return kExitOk;
}

} // namespace keyvale::cli
