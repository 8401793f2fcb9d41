// keyvale-cli ls: the section tree as the program shows it.
#include "cardstore/tree.h"
#include "cli/opencard.h"

namespace keyvale::cli {

int runLs(const Invocation& inv) {
    const karts_t karts = readTable(openCard(inv).text);
    std::string out;
    for (const TreeLine& t : treeOrder(karts)) {
        out.append(2 * static_cast<std::size_t>(t.depth), ' ');
        out += karts[t.index].name;
        out += '\n';
    }
    writeOut(out);
    return kExitOk;
}

} // namespace keyvale::cli
