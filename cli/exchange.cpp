// keyvale-cli export and import: the cards in KeePass XML or CSV, for moving
// to and from KeePassXC and its kin.
#include "cardstore/paths.h"
#include "cardstore/save.h"
#include "cli/opencard.h"
#include "fileutil/fileio.h"
#include "interchange/errors.h"
#include "interchange/interchange.h"
#include "interchange/privatefile.h"

#include <cstdio>
#include <unistd.h>

namespace keyvale::cli {

using namespace keyvale::interchange;

namespace {

Format formatOf(const std::string& name) {
    const auto f = formatNamed(name);
    if (!f)
        throw Exit(kExitUsageOrIo,
                   "unknown format \"" + name + "\": keepass-xml or csv (see keyvale-cli --help)");
    return *f;
}

void warn(const std::string& text) {
    if (!text.empty()) std::fprintf(stderr, "keyvale-cli: %s\n", text.c_str());
}

} // namespace

int runExport(const Invocation& inv) {
    if (!inv.exchangeFormat)
        throw Exit(kExitUsageOrIo, "export needs --format keepass-xml or --format csv");
    const Format format = formatOf(*inv.exchangeFormat);
    if (inv.force && !inv.output) throw Exit(kExitUsageOrIo, "--force goes with --output FILE");
    // Checked before the password is asked; the exclusive create checks again.
    if (inv.output && !inv.force && fileExists(*inv.output))
        throw Exit(kExitUsageOrIo, *inv.output + ": the file exists (--force replaces it)");
    if (!inv.output && ::isatty(STDOUT_FILENO))
        throw Exit(kExitUsageOrIo, "export does not print passwords on the terminal: give "
                                   "--output FILE or redirect standard output");

    const karts_t karts = readTable(openCard(inv, CardUse::kRead).text);
    const Exported out = exportTable(karts, format, fileNameOf(inv.cardPath));
    if (inv.output)
        writePrivateFile(*inv.output, out.bytes, inv.force);
    else
        writeOut(out.bytes);
    warn("warning: the exported file is not encrypted; anyone who can read it reads every "
         "password. Delete it when you are done.");
    warn(describeLoss(out, format));
    return kExitOk;
}

int runImport(const Invocation& inv) {
    if (inv.output || inv.force) throw Exit(kExitUsageOrIo, "import takes no --output or --force");
    const std::string& file = inv.operands.at(0);
    // The file is read and checked whole before anything is asked or written.
    const std::string bytes = readImportFile(file);
    const Format format = inv.exchangeFormat ? formatOf(*inv.exchangeFormat) : guessFormat(bytes);
    Parsed parsed;
    try {
        parsed = parseImport(bytes, format);
    } catch (const ImportError& e) {
        throw Exit(kExitUsageOrIo, file + ": " + e.what());
    }

    // Not under an open window, whose save would overwrite the import.
    const auto held = holdCardFile(inv);
    // As write saves: an existing card file only by someone who can open it,
    // kept in its own format, archived first, replaced safely.
    // A new card file is in the old format, as write makes it.
    OpenedCard card = openCard(inv, CardUse::kEdit, CardFormat::Legacy);
    karts_t karts = readTable(card.text);
    card.text = std::string();
    const CardPaths paths = splitCardPath(inv.cardPath);
    std::optional<PreparedBackup> prepared;
    if (card.image) prepared.emplace(paths.dbName, std::move(*card.image));
    Skipped skipped = parsed.skipped;
    const std::string top = fileNameOf(file);
    const std::size_t added = importInto(karts, parsed, top, skipped);
    saveCard(karts, card.key, paths, prepared ? &*prepared : nullptr);
    std::fprintf(stderr, "keyvale-cli: added %zu sections under \"%s\".\n", added, top.c_str());
    warn(describeSkipped(skipped));
    return kExitOk;
}

} // namespace keyvale::cli
