// keyvale-cli: looks into a card file from the shell. The password is asked on
// the terminal or read from a descriptor, never taken from the command line.
#include "cardstore/coredump.h"
#include "cli/command.h"
#include "fileutil/number.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale::cli {
namespace {

// Each row gives a command's name, its help summary, its handler, and the options and operand
// count it accepts; run() refuses any option the chosen row does not allow.
struct Command {
    const char* name;
    const char* summary;
    int (*run)(const Invocation&);
    // Defaults let a row stop after `run`, so only commands with extra options spell out the later
    // fields.
    bool takesFormat = false;      // --strong, --legacy
    bool takesNewPassword = false; // --new-password-fd
    std::size_t operands = 0;      // words after the card file
    bool exchange = false;         // --format, --output, --force
};

// The rows print in this order in the help, and lookup takes the first row whose name matches. gen
// has no row because it takes no card file and parses its own options.
constexpr Command kCommands[] = {
    {"cat", "print the card text from the section count on, one line each", runCat},
    {"ls", "print the section tree, two spaces of indent per level", runLs},
    {"write",
     "save card text read on standard input, as the program saves at exit;\n"
     "         a new card file is in the old format unless --strong is given",
     runWrite, true},
    {"passwd", "change the password (and the format: --strong, the default, or --legacy)",
     runPasswd, true, true},
    {"info", "print the card file's format and, for a strong one, its parameters", runInfo},
    {"export", "write the cards as KeePass XML or CSV (not encrypted)", runExport, false, false, 0,
     true},
    {"import", "add the cards of a KeePass XML or CSV file FILE (after CARDFILE)", runImport, false,
     false, 1, true},
};

// The help is built from the table rows, then gen, then the options, and goes to standard output.
void printUsage() {
    std::string text = "Usage: keyvale-cli [OPTIONS] COMMAND CARDFILE [FILE]\n"
                       "       keyvale-cli gen [--length N] [--no-symbols] [--no-lookalikes]\n\n"
                       "Commands:\n";
    for (const Command& c : kCommands)
        text += "  " + std::string(c.name) + "  " + c.summary + "\n";
    text += "  gen    print a new strong password: 20 characters (8 to 128 with --length)\n"
            "         of letters, digits and symbols, each kind at least once\n";
    text += "\nOptions:\n"
            "  --password-fd N  read the password from the first line of descriptor N\n"
            "                   instead of asking on the terminal\n"
            "  --new-password-fd N  passwd: the new password from the first line of\n"
            "                   descriptor N (on the terminal it is asked twice)\n"
            "  --strong         write, passwd: the strong format (Argon2id, XChaCha20-Poly1305)\n"
            "  --legacy         write, passwd: the old format\n"
            "  --format F       export, import: keepass-xml or csv (import guesses it)\n"
            "  --output FILE    export: write FILE (created 0600), not standard output\n"
            "  --force          export: replace FILE if it exists\n"
            "  --help           print this help\n\n"
            "Exit status: 0 done; 1 usage or input/output error; 2 wrong password or\n"
            "damaged file; 3 the card text passed the check but does not read.\n";
    std::fputs(text.c_str(), stdout);
}

// The Exit is returned rather than thrown, so call sites read "throw usageError(...)".
Exit usageError(const std::string& what) {
    return Exit(kExitUsageOrIo, what + " (see keyvale-cli --help)");
}

// The number is parsed strictly, and negative values are refused.
int descriptor(std::string_view option, std::string_view arg) {
    const auto fd = parseStrictInt32(arg);
    // The value is not echoed: a password typed in its place would stand in the message.
    if (!fd || *fd < 0) throw usageError(std::string(option) + " needs a descriptor number");
    return *fd;
}

// gen is recognised only as the very first argument, and its remaining arguments go to runGen
// untouched. Anywhere else, for example after "--legacy", "gen" falls through to the
// unknown-command error. All other options may stand before or after the command and card file.
int run(const std::vector<std::string_view>& args) {
    if (!args.empty() && args[0] == "gen") return runGen({args.begin() + 1, args.end()});
    Invocation inv;
    std::vector<std::string_view> words;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // After "--", anything shorter than two characters (so a lone "-"), and anything not
        // starting with '-' is collected as a word, in order.
        if (optionsDone || a.size() < 2 || a[0] != '-') {
            words.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "--help" || a == "-h") {
            printUsage();
            return kExitOk;
        } else if (a == "--strong" || a == "--legacy") {
            // A second format option is refused even when it repeats the first.
            if (inv.format) throw usageError("give one of --strong and --legacy");
            inv.format = a == "--strong" ? CardFormat::Strong : CardFormat::Legacy;
        } else if (const std::string_view name = a.substr(0, a.find('='));
                   name == "--password-fd" || name == "--new-password-fd") {
            // `name` is the part before any '=', so both "--password-fd=3" and "--password-fd 3"
            // are accepted, and a repeat replaces the earlier value.
            std::optional<int>& fd = name == "--password-fd" ? inv.passwordFd : inv.newPasswordFd;
            if (name.size() < a.size())
                fd = descriptor(name, a.substr(name.size() + 1));
            else if (i + 1 == args.size())
                throw usageError(std::string(name) + " needs a descriptor number");
            else
                fd = descriptor(name, args[++i]);
        } else if (a == "--format" || a == "--output") {
            // The next argument is taken verbatim as the value, even if it starts with '-'.
            if (i + 1 == args.size()) throw usageError(std::string(a) + " needs a value");
            (a == "--format" ? inv.exchangeFormat : inv.output) = std::string(args[++i]);
        } else if (a.starts_with("--format=")) {
            inv.exchangeFormat = std::string(a.substr(a.find('=') + 1));
        } else if (a.starts_with("--output=")) {
            inv.output = std::string(a.substr(a.find('=') + 1));
        } else if (a == "--force") {
            inv.force = true;
        } else {
            // Only the option's name: whatever follows "=" may be a secret.
            throw usageError("unknown option " + std::string(a.substr(0, a.find('='))));
        }
    }
    // The words are, in order, the command, the card file and then any operands.
    if (words.empty()) throw usageError("no command given");
    for (const Command& c : kCommands) {
        if (words[0] != c.name) continue;
        // A command with no operands needs exactly two words, while import needs three.
        if (words.size() != 2 + c.operands)
            throw usageError(std::string(c.name) + (c.operands
                                                        ? " takes a card file and a file to import"
                                                        : " takes one card file"));
        // Options the row does not allow are refused before the handler runs, so handlers can
        // ignore fields their command never gets.
        if (!c.exchange && (inv.exchangeFormat || inv.output || inv.force))
            throw usageError(std::string(c.name) + " takes no --format, --output or --force");
        if (inv.format && !c.takesFormat)
            throw usageError(std::string(c.name) + " takes neither --strong nor --legacy");
        if (inv.newPasswordFd && !c.takesNewPassword)
            throw usageError(std::string(c.name) + " takes no --new-password-fd");
        inv.cardPath = std::string(words[1]);
        // The operands are the words after the card file; for import, the file to read is
        // operands[0].
        inv.operands.assign(words.begin() + 2, words.end());
        return c.run(inv);
    }
    throw usageError("unknown command \"" + std::string(words[0]) + "\"");
}

} // namespace
} // namespace keyvale::cli

// Core dumps are turned off before any password can be read. A usage error is printed with the
// program's name in front, while other Exit messages, such as a failed check, are printed bare.
// Any other exception ends the run with status 1.
int main(int argc, char** argv) {
    using namespace keyvale::cli;
    keyvale::disableCoreDumps();
    int status = kExitOk;
    try {
        status = run(std::vector<std::string_view>(argv + 1, argv + argc));
    } catch (const Exit& e) {
        status = e.status;
        if (status == kExitUsageOrIo)
            std::fprintf(stderr, "keyvale-cli: %s\n", e.what());
        else
            std::fprintf(stderr, "%s\n", e.what());
    } catch (const std::exception& e) { // IoError names the file and the reason
        status = kExitUsageOrIo;
        std::fprintf(stderr, "keyvale-cli: %s\n", e.what());
    }
    // Flushing here catches a standard output that could not be written, such as a closed pipe or
    // a full disk. That turns success into status 1 but keeps an earlier failure's status.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "keyvale-cli: standard output: write error\n");
        if (status == kExitOk) status = kExitUsageOrIo;
    }
    return status;
}
