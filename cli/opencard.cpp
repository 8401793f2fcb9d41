#include "cli/opencard.h"

#include "cardstore/cardtext.h"
#include "cli/password.h"
#include "fileutil/ioerror.h"

#include <cstdio>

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
    // A file that cannot be read (or is no regular file) is reported before
    // anyone types a password for it.
    std::string bytes = readCardBytes(inv.cardPath);
    std::string password = askPassword(inv);
    std::optional<OpenedCard> card;
    try {
        card = decodeCard(std::move(bytes), password);
    } catch (...) {
        wipe(password);
        throw;
    }
    wipe(password);
    if (!card) throw Exit(kExitCheckFailed, kCardFileMessage);
    return std::move(*card);
}

karts_t readTable(std::string_view text) {
    karts_t karts;
    if (readCardText(text, karts)) throw Exit(kExitUnreadable, kCardFileMessage);
    return karts;
}

void writeOut(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::unique_ptr<CardLock> holdCardFile(const Invocation& inv) {
    auto lock = std::make_unique<CardLock>(cardLockPath(inv.cardPath));
    if (!lock->tryLock()) throw Exit(kExitUsageOrIo, kCardHeldMessage);
    return lock;
}

} // namespace keyvale::cli
