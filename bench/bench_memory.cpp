// Peak memory of reading card files and card text, each case in a fresh
// process so that one case's peak does not hide the next. Prints, for every
// case, the input's size and the process's peak resident size above that of
// a process that only starts.
//
//   build/bench/bench_memory [KEYVALE_CLI]
//
// With the path of keyvale-cli it also measures `keyvale-cli write` reading
// card text on standard input.
#include "bench/bigtable.h"
#include "cardstore/cardfile.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/checklines.h"
#include "cardstore/md5.h"
#include "fileutil/lines.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace keyvale {
namespace {

constexpr const char* kPassword = "benchmark password";

// The child's part: read the card file and its table, as the password
// dialog and the start-up do.
int readCard(const char* path) {
    const OpenedCard card = openCardFile(
        path, [] { return std::string(kPassword); }, CardUse::kRead);
    karts_t karts;
    readCardText(card.text, karts);
    return 0;
}

// Peak resident size in KiB of `argv` run to its end, standard input from
// `input` (or /dev/null) and a password on descriptor 3.
long peakKiB(const std::vector<std::string>& argv, const std::string& input = "/dev/null") {
    int pw[2];
    if (::pipe(pw) != 0) std::exit(1);
    const std::string line = std::string(kPassword) + "\n";
    if (::write(pw[1], line.data(), line.size()) < 0) std::exit(1);
    ::close(pw[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::dup2(pw[0], 3);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(pw[0]);
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
        std::fprintf(stderr, "%s did not run\n", argv[0].c_str());
        std::exit(1);
    }
    return ru.ru_maxrss;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void report(const char* what, std::size_t bytes, long peak, long base) {
    const double mib = 1024.0 * 1024.0;
    const double above = static_cast<double>(peak - base) / 1024.0;
    std::printf("%-62s input %8.1f MiB  peak %8.1f MiB above start (%5.2fx input)\n", what,
                static_cast<double>(bytes) / mib, above, above * 1024.0 * 1024.0 / bytes);
}

} // namespace
} // namespace keyvale

namespace keyvale {
namespace {

// The inputs, made in a process of their own so that the measuring process
// stays small: a child's peak counts what it inherited before its exec.
int makeFiles(const std::string& dir) {
    const KeyTable key = deriveKeyTable(kPassword);
    writeBytes(dir + "/table.kvn", encodeCardTable(bigTable(), key));
    writeBytes(dir + "/table.txt", joinedCardText(bigTable()));
    const std::string big = joinedCardText(makeBigTable(100000));
    writeBytes(dir + "/big.kvn", encodeCardText(big, key));
    writeBytes(dir + "/big.txt", big);
    const std::string feeds(100'000'000, '\n');
    // 100 MB of line feeds after the check lines: the first line reads as
    // zero sections.
    const std::string check = makeCheckText();
    writeBytes(dir + "/feeds.kvn", encipher(md5Hex(check) + "\n" + check + "\n" + feeds, key));
    writeBytes(dir + "/feeds.txt", feeds);
    // One section whose notes are 100 MB of line feeds: valid card text.
    writeBytes(dir + "/notes.txt", "1\nN\n1:0\n0\n100000000\n" + feeds + "0\n");
    return 0;
}

} // namespace
} // namespace keyvale

int main(int argc, char** argv) {
    using namespace keyvale;
    if (argc == 3 && std::string(argv[1]) == "--read-card") return readCard(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--make-files") return makeFiles(argv[2]);
    if (argc == 2 && std::string(argv[1]) == "--idle") return 0;

    const std::string self = std::filesystem::canonical("/proc/self/exe");
    const std::string dir = std::filesystem::temp_directory_path() / "keyvale-bench-memory";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    peakKiB({self, "--make-files", dir});
    auto size = [&](const char* name) { return std::filesystem::file_size(dir + "/" + name); };

    const long base = peakKiB({self, "--idle"});
    std::printf("peak of a measuring process that only starts: %.1f MiB\n", base / 1024.0);
    report("card file of 10,000 sections: open and read", size("table.kvn"),
           peakKiB({self, "--read-card", dir + "/table.kvn"}), base);
    report("card file of 100,000 sections: open and read", size("big.kvn"),
           peakKiB({self, "--read-card", dir + "/big.kvn"}), base);
    report("card file of 100 MB of line feeds: open, read", size("feeds.kvn"),
           peakKiB({self, "--read-card", dir + "/feeds.kvn"}), base);

    if (argc == 2) {
        const std::string cli = argv[1];
        const long cliBase = peakKiB({cli, "--help"});
        const std::string out = dir + "/written.kvn";
        report("keyvale-cli ls, 100,000 sections", size("big.kvn"),
               peakKiB({cli, "--password-fd", "3", "ls", dir + "/big.kvn"}), cliBase);
        // Over an existing card file: its key is checked and its archive made.
        std::filesystem::copy_file(dir + "/big.kvn", out);
        report("keyvale-cli write over 100,000 sections, the same on stdin",
               size("big.kvn") + size("big.txt"),
               peakKiB({cli, "--password-fd", "3", "write", out}, dir + "/big.txt"), cliBase);
        const struct {
            const char* what;
            const char* input;
        } writes[] = {
            {"keyvale-cli write, 10,000 sections on stdin", "table.txt"},
            {"keyvale-cli write, 100 MB of line feeds on stdin", "feeds.txt"},
            {"keyvale-cli write, notes of 100 MB line feeds", "notes.txt"},
        };
        for (const auto& w : writes) {
            std::filesystem::remove(out);
            report(w.what, size(w.input),
                   peakKiB({cli, "--password-fd", "3", "write", out}, dir + "/" + w.input),
                   cliBase);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
