#include "cli/opencard.h"

#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/ioerror.h"
#include "cli/password.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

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
    // A file that cannot be read is reported before anyone types a password for it.
    if (::access(inv.cardPath.c_str(), R_OK) != 0) throw IoError::fromErrno(inv.cardPath, errno);

    OpenedCard card{askKeyTable(inv), {}};
    auto text = readCardFile(inv.cardPath, card.key);
    if (!text) throw Exit(kExitCheckFailed, kCardFileMessage);
    card.text = std::move(*text);
    return card;
}

karts_t readTable(const std::vector<std::string>& text) {
    karts_t karts;
    if (readCardText(text, karts)) throw Exit(kExitUnreadable, kCardFileMessage);
    return karts;
}

void writeOut(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

} // namespace keyvale::cli
