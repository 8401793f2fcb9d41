// keyvale-cli passwd: a new password, and the format with it, saved as write saves.
#include "cardstore/paths.h"
#include "cardstore/save.h"
#include "cli/opencard.h"
#include "cli/password.h"

namespace keyvale::cli {

namespace {

// From a descriptor the new password is one line; on the terminal it is typed twice.
std::string askNewPassword(const Invocation& inv) {
    if (inv.newPasswordFd) return readPasswordFromFd(*inv.newPasswordFd);
    std::string first = readPasswordFromTerminal("New password: ");
    std::string again = readPasswordFromTerminal("Repeat new password: ");
    const bool same = first == again;
    wipe(again);
    if (!same) {
        wipe(first);
        throw Exit(kExitUsageOrIo, "the two new passwords differ; nothing was changed");
    }
    return first;
}

} // namespace

int runPasswd(const Invocation& inv) {
    const auto held = holdCardFile(inv);
    OpenedCard card = openCard(inv, CardUse::kEdit);
    const karts_t karts = readTable(card.text);
    card.text = std::string();
    const CardPaths paths = splitCardPath(inv.cardPath);
    PreparedBackup prepared(paths.dbName, std::move(*card.image));
    std::string password = askNewPassword(inv);
    if (password.empty()) throw Exit(kExitUsageOrIo, "an empty password is not accepted");
    const CardKey key = CardKey::make(inv.format.value_or(CardFormat::Strong), password);
    wipe(password);
    saveCard(karts, key, paths, &prepared);
    return kExitOk;
}

} // namespace keyvale::cli
