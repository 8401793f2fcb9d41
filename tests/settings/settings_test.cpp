// The settings file: six lines read leniently as to line ends and leading
// blanks, strictly as to numbers; written whole and replaced safely.
#include "settings/settings.h"

#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace keyvale::test {
namespace {

struct ReadCase {
    const char* what;
    std::string text;
    std::string dbPath;
    std::vector<int> numbers; // the ones read before the error, if any
    int errorLine;            // 0: no error
    // Used only when errorLine is not 0.
    SettingsError::Reason reason = SettingsError::kNotWholeNumber;
};

TEST(ReadSettings, LinesAndNumbers) {
    const std::vector<int> all{240, 400, 160, 79, 79};
    const ReadCase cases[] = {
        {"LF", "/data/cards.kvn\n240\n400\n160\n79\n79\n", "/data/cards.kvn", all, 0},
        {"CR LF", "/data/cards.kvn\r\n240\r\n400\r\n160\r\n79\r\n79\r\n", "/data/cards.kvn", all,
         0},
        {"CR", "/data/cards.kvn\r240\r400\r160\r79\r79\r", "/data/cards.kvn", all, 0},
        {"no line end after the last line", "p\n240\n400\n160\n79\n79", "p", all, 0},
        {"leading blanks and signs",
         "p\n\t+240\n  -5\n \t0\n-0\n+2147483647\n",
         "p",
         {240, -5, 0, 0, 2147483647},
         0},
        {"smallest int", "p\n-2147483648\n1\n2\n3\n4\n", "p", {-2147483648, 1, 2, 3, 4}, 0},
        {"lines after the sixth are not read",
         "p\n1\n2\n3\n4\n5\nжурнал\n\n-x\n",
         "p",
         {1, 2, 3, 4, 5},
         0},
        {"path taken byte for byte",
         "  C:\\Мои документы\\пароли.kvn \t\n1\n2\n3\n4\n5\n",
         "  C:\\Мои документы\\пароли.kvn \t",
         {1, 2, 3, 4, 5},
         0},
        {"trailing space", "p\n240\n400 \n160\n79\n79\n", "p", {240}, 3},
        {"trailing tab", "p\n240\n400\n160\t\n79\n79\n", "p", {240, 400}, 4},
        {"not a number on line 4", "p\n240\n400\nabc\n79\n79\n", "p", {240, 400}, 4},
        {"empty line 5", "p\n240\n400\n160\n\n79\n", "p", {240, 400, 160}, 5},
        {"blank line 6", "p\n240\n400\n160\n79\n  \n", "p", {240, 400, 160, 79}, 6},
        {"LF CR makes an empty line", "p\n\r240\n400\n160\n79\n79\n", "p", {}, 2},
        {"sign alone", "p\n-\n", "p", {}, 2},
        {"two signs", "p\n+-5\n", "p", {}, 2},
        {"blank after the sign", "p\n- 5\n", "p", {}, 2},
        {"hexadecimal", "p\n0x10\n", "p", {}, 2},
        {"two numbers", "p\n240 400\n", "p", {}, 2},
        {"fraction", "p\n240.5\n", "p", {}, 2},
        {"above int", "p\n2147483648\n", "p", {}, 2, SettingsError::kOutOfRange},
        {"below int", "p\n1\n-2147483649\n", "p", {1}, 3, SettingsError::kOutOfRange},
        {"one line", "/data/cards.kvn\n", "/data/cards.kvn", {}, 2, SettingsError::kMissing},
        {"empty file", "", "", {}, 2, SettingsError::kMissing},
        {"five lines", "p\n1\n2\n3\n4\n", "p", {1, 2, 3, 4}, 6, SettingsError::kMissing},
        {"empty first line", "\n1\n2\n3\n4\n5\n", "", {1, 2, 3, 4, 5}, 0},
    };
    // One file is rewritten for each case.
    TempDir dir;
    const std::string path = dir.file(kSettingsFileName);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(path, c.text);
        const SettingsRead r = readSettings(path);
        EXPECT_EQ(r.dbPath, c.dbPath);
        // On a count mismatch ASSERT ends the whole test, so the slice on the next line never runs
        // past the numbers actually read.
        ASSERT_EQ(r.numbersRead, static_cast<int>(c.numbers.size()));
        EXPECT_EQ(std::vector<int>(r.numbers.begin(), r.numbers.begin() + r.numbersRead),
                  c.numbers);
        if (c.errorLine == 0) {
            EXPECT_FALSE(r.error);
        } else {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->line, c.errorLine);
            // The error names the file that was read.
            EXPECT_EQ(r.error->path, path);
            EXPECT_EQ(r.error->reason, c.reason);
        }
    }
}

TEST(ReadSettings, ErrorMessageNamesFileAndLine) {
    // The message is path, then "строка" with the line number, then the reason.
    EXPECT_EQ(
        (SettingsError{"/opt/keyvale/nastr.kvs", 4, SettingsError::kNotWholeNumber}.message()),
        "/opt/keyvale/nastr.kvs: строка 4: не целое число");
    const std::string missing =
        SettingsError{"/opt/keyvale/nastr.kvs", 2, SettingsError::kMissing}.message();
    // For a missing line only the prefix is fixed; rfind at position 0 checks that the message
    // starts with it.
    EXPECT_EQ(missing.rfind("/opt/keyvale/nastr.kvs: строка 2: ", 0), 0u) << missing;
}

// A file that cannot be opened throws an IoError instead of returning a SettingsError in the
// result.
TEST(ReadSettings, MissingFileIsAnIoError) {
    TempDir dir;
    const std::string path = dir.file(kSettingsFileName);
    try {
        readSettings(path);
        ADD_FAILURE() << "no error reported";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), path);
    }
}

// A FIFO, a device or a huge file in the settings file's place fails at once
// with its name, instead of freezing the start or filling the memory.
TEST(ReadSettings, OnlyARegularFileOfSaneSizeIsRead) {
    TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = dir.file("huge");
    writeFile(huge, "/data/cards.kvn\n240\n400\n160\n79\n79\n");
    // resize_file pads with zero bytes to one past kMaxReadBytes, so valid first lines do not save
    // it from the size limit.
    std::filesystem::resize_file(huge, kMaxReadBytes + 1);
    for (const std::string& path : {fifo, std::string("/dev/zero"), huge}) {
        try {
            readSettings(path);
            ADD_FAILURE() << "no error reported for " << path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), path);
            EXPECT_FALSE(e.reason().empty());
        }
    }
}

TEST(WriteSettings, SixLinesEachEndedByLineFeed) {
    // The first-run numbers are 240, 400, 160, 79 and 79.
    EXPECT_EQ(settingsText(firstRunSettings("/opt/keyvale/my.kvn")),
              "/opt/keyvale/my.kvn\n240\n400\n160\n79\n79\n");
    // Negative numbers and both int extremes are written as plain decimal, which the reader
    // accepts again.
    EXPECT_EQ(settingsText({"p", {-1, 0, 2147483647, -2147483648, 7}}),
              "p\n-1\n0\n2147483647\n-2147483648\n7\n");
    // A line break in the path must not shift the numbers to other lines.
    EXPECT_EQ(settingsText({"a\nb\rc", {1, 2, 3, 4, 5}}), "a b c\n1\n2\n3\n4\n5\n");
}

TEST(WriteSettings, ReadsBackAndReplacesSafely) {
    TempDir dir;
    const std::string path = dir.file(kSettingsFileName);
    // A non-ASCII path with spaces must come back byte for byte.
    const Settings s{"/home/иван/Пароли/мои пароли.kvn", {1024, 768, 300, 120, 200}};
    writeSettings(path, s);
    SettingsRead r = readSettings(path);
    EXPECT_EQ(r.dbPath, s.dbPath);
    EXPECT_EQ(r.numbersRead, kNumberCount);
    EXPECT_EQ(r.numbers, s.numbers);
    EXPECT_FALSE(r.error);

    // A write that fails part-way leaves the previous file as it was.
    const std::string before = readWholeFile(path);
    FaultyFileSystem files;
    // With chunks capped at 8 bytes, the first write call puts 8 bytes out and the second fails
    // with ENOSPC, partway through the text.
    files.setWriteFault({.failAtCall = 2, .error = ENOSPC, .maxChunk = 8});
    EXPECT_THROW(writeSettings(path, firstRunSettings("other"), files), IoError);
    EXPECT_EQ(readWholeFile(path), before);
    // No partly written file is left beside the settings file.
    EXPECT_EQ(dir.names(), std::vector<std::string>{kSettingsFileName});
}

} // namespace
} // namespace keyvale::test
