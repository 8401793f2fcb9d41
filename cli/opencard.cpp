/*
 * Opens, reads and locks the card file for the command-line commands, turning failures into Exit
 * codes with fixed messages. The password is asked through a callback, so openCardFile decides
 * whether and when it is needed. The lock is taken without waiting.
 */
#include "cli/opencard.h"

#include "cardstore/cardfileerror.h"
#include "cardstore/cardtext.h"
#include "cli/password.h"
#include "fileutil/ioerror.h"

#include <cstdio>

namespace keyvale::cli {

namespace {

std::string askPassword(const Invocation& inv) {
    // A given passwordFd is read from; otherwise the prompt goes to the terminal.
    std::string password = inv.passwordFd ? readPasswordFromFd(*inv.passwordFd)
                                          : readPasswordFromTerminal("Password: ");
    if (password.empty()) throw Exit(kExitUsageOrIo, "an empty password is not accepted");
    return password;
}

} // namespace

OpenedCard openCard(const Invocation& inv, CardUse use, std::optional<CardFormat> newFormat) {
    try {
        return openCardFile(
            inv.cardPath, [&] { return askPassword(inv); }, use, newFormat);
    } catch (const CardFileError&) {
        // Every CardFileError gives the same code and message; IoError and other exceptions pass
        // through unchanged.
        throw Exit(kExitCheckFailed, kCardFileMessage);
    }
}

karts_t readTable(std::string_view text) {
    karts_t karts;
    // A true result from readCardText is a failure.
    if (readCardText(text, karts)) throw Exit(kExitUnreadable, kCardFileMessage);
    return karts;
}

void writeOut(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

std::unique_ptr<CardLock> holdCardFile(const Invocation& inv) {
    auto lock = std::make_unique<CardLock>(cardLockPath(inv.cardPath));
    // tryLock does not wait: false means someone else holds the file.
    if (!lock->tryLock()) throw Exit(kExitUsageOrIo, kCardHeldMessage);
    return lock;
}

} // namespace keyvale::cli
