// keyvale-cli cat: the card text as the reader gets it.
#include "cli/opencard.h"
#include "fileutil/lines.h"

namespace keyvale::cli {

// The text is printed even when it does not read into a table, so a damaged
// file can still be looked into; the exit status tells.
int runCat(const Invocation& inv) {
    const OpenedCard card = openCard(inv, CardUse::kRead);
    writeOut(normaliseLineEnds(card.text));
    readTable(card.text);
    return kExitOk;
}

} // namespace keyvale::cli
