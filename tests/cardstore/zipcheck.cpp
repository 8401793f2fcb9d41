/*
 * Runs two outside readers on an archive and turns what they report into the header's structs.
 * readWithPython runs the KEYVALE_ZIPREAD script with KEYVALE_PYTHON3. The script prints a
 * whitespace-separated summary to stdout and extracts each entry into a temporary directory as
 * entry0, entry1 and so on, and the parser reads that summary in order. unzipTestPasses runs
 * `unzip -t`. Both build shell commands from quoted words and go through run. When a tool path was
 * configured empty, they record a test failure and return an empty or false result instead of
 * throwing.
 */
#include "tests/cardstore/zipcheck.h"

#include "fileutil/fileio.h"
#include "tests/support/tempdir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>

namespace keyvale::test {

namespace {

// Wraps the string in single quotes and turns each ' into '\'' (close, escaped quote, reopen). A
// path with spaces or quotes then reaches the shell as one word: it's → 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Appending 2>&1 folds stderr into the captured text, so failure messages show the tool's
// complaints. The result is the exit code, or -1 when popen fails or the child ends by a signal.
int run(const std::string& command, std::string& output) {
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes two hex digits per byte, so "6162" gives "ab", and a lone trailing digit is dropped.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

} // namespace

ArchiveSeen readWithPython(const std::string& archive) {
    ArchiveSeen seen;
    const std::string python = KEYVALE_PYTHON3;
    if (python.empty()) {
        ADD_FAILURE() << "python3 was not found when the tests were configured (run scripts/setup)";
        return seen;
    }
    TempDir out;
    std::string text;
    // Each part is quoted separately, so the script, the archive and the output directory may
    // contain spaces.
    const int rc = run(quoted(python) + " " + quoted(KEYVALE_ZIPREAD) + " " + quoted(archive) +
                           " " + quoted(out.path()),
                       text);
    if (rc != 0) {
        ADD_FAILURE() << "zipfile could not read " << archive << ":\n" << text;
        return seen;
    }
    std::istringstream in(text);
    std::string ok;
    std::size_t count = 0;
    in >> ok >> seen.commentLength >> count;
    // Only the exact word "ok" counts as a good CRC.
    seen.crcOk = ok == "ok";
    for (std::size_t i = 0; i < count; ++i) {
        EntrySeen e;
        std::string nameHex, mode;
        in >> nameHex >> e.compressType >> e.extractVersion >> e.flagBits >> e.extraLength >>
            e.commentLength;
        for (int& v : e.dateTime)
            in >> v;
        in >> mode;
        e.name = nameHex == "-" ? "" : fromHex(nameHex);
        // The mode is parsed in base 8, so "100600" becomes 0100600 to compare with the expected
        // mode.
        e.unixMode = std::stoi(mode, nullptr, 8);
        // Entries are matched to files by their index, in the order the script listed them.
        e.data = readWholeFile(out.file("entry" + std::to_string(i)));
        seen.entries.push_back(std::move(e));
    }
    return seen;
}

bool unzipTestPasses(const std::string& archive, std::string* output) {
    const std::string unzip = KEYVALE_UNZIP;
    if (unzip.empty()) {
        ADD_FAILURE() << "unzip was not found when the tests were configured (run scripts/setup)";
        return false;
    }
    std::string text;
    // The return value depends only on unzip's exit code, and the full output goes to the caller
    // for its failure message.
    const int rc = run(quoted(unzip) + " -t " + quoted(archive), text);
    if (output != nullptr) *output = text;
    return rc == 0;
}

} // namespace keyvale::test
