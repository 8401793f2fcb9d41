#include "cli/opencard.h"

#include "cardstore/cardtext.h"
#include "cardstore/ioerror.h"
#include "cli/password.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace keyvale::cli {

namespace {

std::string askPassword(const Invocation& inv) {
    std::string password = inv.passwordFd ? readPasswordFromFd(*inv.passwordFd)
                                          : readPasswordFromTerminal("Password: ");
    if (password.empty()) throw Exit(kExitUsageOrIo, "an empty password is not accepted");
    return password;
}

} // namespace

CardKey askNewKey(const Invocation& inv, CardFormat format) {
    std::string password = askPassword(inv);
    CardKey key = CardKey::make(format, password);
    wipe(password);
    return key;
}

OpenedCard openCard(const Invocation& inv) {
    // A file that cannot be read is reported before anyone types a password for it.
    if (::access(inv.cardPath.c_str(), R_OK) != 0) throw IoError::fromErrno(inv.cardPath, errno);

    std::string password = askPassword(inv);
    std::optional<OpenedCard> card;
    try {
        card = readCard(inv.cardPath, password);
    } catch (...) {
        wipe(password);
        throw;
    }
    wipe(password);
    if (!card) throw Exit(kExitCheckFailed, kCardFileMessage);
    return std::move(*card);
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
