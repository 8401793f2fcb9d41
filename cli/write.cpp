// keyvale-cli write: card text from standard input saved as the program saves
// at exit: fresh check lines, a backup archive of the old file, a safe replace.
#include "cardstore/cardtext.h"
#include "cardstore/lockedmemory.h"
#include "cardstore/paths.h"
#include "cardstore/save.h"
#include "cli/opencard.h"
#include "fileutil/fileio.h"

#include <unistd.h>

namespace keyvale::cli {

namespace {

// Text from the user is held to what the program itself writes: anything
// else (a stray file, a byte-order mark, a cut copy) would save as a
// different table, or as an empty one, without a word. What is kept is the
// text as the program writes it, after the room the card file's head takes,
// so that it is enciphered where it stands.
std::string textFromStandardInput() {
    std::string text = readAll(STDIN_FILENO, "standard input");
    // No text at all is a slip (a missing redirection), not an empty table.
    if (text.empty()) throw Exit(kExitUsageOrIo, "standard input holds no card text");
    std::string out(kCardTextRoom, '\0');
    const auto error = rewriteCardText(text, out);
    wipeMemory(text.data(), text.size());
    if (error)
        throw Exit(kExitUnreadable, "standard input: line " + std::to_string(error->line) + ": " +
                                        error->reason + "; nothing was written");
    return out;
}

} // namespace

int runWrite(const Invocation& inv) {
    if (inv.passwordFd == STDIN_FILENO)
        throw Exit(kExitUsageOrIo, "write reads the card text on standard input; give the "
                                   "password on another descriptor");
    // The text is checked before anything is asked or written.
    std::string text = textFromStandardInput();
    // The window holds the card file while it is open; its save at exit would
    // overwrite whatever is written here.
    const auto held = holdCardFile(inv);
    // An existing card file is only replaced by someone who can open it, and
    // keeps its format; a new one is in the old format unless --strong says otherwise.
    OpenedCard card = openCard(inv, CardUse::kReplace, inv.format.value_or(CardFormat::Legacy));
    if (!card.isNew && inv.format && *inv.format != card.key.format())
        throw Exit(kExitUsageOrIo, "write keeps the format of an existing card file; change it "
                                   "with keyvale-cli passwd");
    const CardPaths paths = splitCardPath(inv.cardPath);
    // The old file is packed on a second thread while the new one is enciphered.
    std::optional<PreparedBackup> prepared;
    if (card.image) prepared.emplace(paths.dbName, std::move(*card.image));
    saveCardBytes(encodeCardBuffer(std::move(text), card.key), paths,
                  prepared ? &*prepared : nullptr);
    return kExitOk;
}

} // namespace keyvale::cli
