#include "cli/opencard.h"

#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/fileio.h"
#include "cardstore/ioerror.h"
#include "cli/password.h"

#include <cstdio>

namespace keyvale::cli {

KeyTable askKeyTable(const Invocation& inv) {
    std::string password = inv.passwordFd ? readPasswordFromFd(*inv.passwordFd)
                                          : readPasswordFromTerminal("Password: ");
    if (password.empty()) throw Exit(kExitUsageOrIo, "an empty password is not accepted");
    const KeyTable key = deriveKeyTable(password);
    wipe(password);
    return key;
}

OpenedCard openCard(const Invocation& inv) {
    // A file that cannot be read (or is no regular file) is reported before
    // anyone types a password for it.
    std::string bytes = readWholeFile(inv.cardPath);
    if (bytes.size() % 8 != 0)
        throw IoError(inv.cardPath,
                      "the file length is not a multiple of 8 bytes, so it is not a card file");
    OpenedCard card{askKeyTable(inv), {}};
    auto text = decodeCardFile(std::move(bytes), card.key);
    if (!text) throw Exit(kExitCheckFailed, kCardFileMessage);
    card.text = std::move(*text);
    return card;
}

karts_t readTable(std::string_view text) {
    karts_t karts;
    if (readCardText(text, karts)) throw Exit(kExitUnreadable, kCardFileMessage);
    return karts;
}

void writeOut(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

} // namespace keyvale::cli
