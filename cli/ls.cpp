// keyvale-cli ls: the section tree as the program shows it.
#include "cardstore/cardtext.h"
#include "cardstore/tree.h"
#include "cli/opencard.h"

namespace keyvale::cli {

// Only the tree is made from the text: names stay views into it.
int runLs(const Invocation& inv) {
    const OpenedCard card = openCard(inv, CardUse::kRead);
    CardOutline outline;
    if (readCardOutline(card.text, outline)) throw Exit(kExitUnreadable, kCardFileMessage);
    std::string out;
    for (const TreeLine& t : treeOrder(outline.parents)) {
        out.append(2 * static_cast<std::size_t>(t.depth), ' ');
        out += outline.names[t.index];
        out += '\n';
    }
    writeOut(out);
    return kExitOk;
}

} // namespace keyvale::cli
