/*
 * Checks the encrypted card file format end to end: tables built into card text are written and
 * read back through the key table, a file made by another writer opens, and the deciphered
 * plaintext holds a digest line, a 96-digit check line and then the card text. Decoding returns an
 * empty result for a wrong password, damage to the check lines or too few lines, while damage past
 * them reaches the card text reader. Reading throws IoError naming the path for missing,
 * partial-block, special or oversized files. Each test gets a fresh temporary folder and one key
 * table derived from a fixed password.
 */
#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/md5.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/lines.h"
#include "randomtable.h"
#include "tests/support/cardlines.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace keyvale {
namespace {

using Lines = std::vector<std::string>;

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of the statement, so the bytes are on
    // disk before the next line reads them; an empty string leaves an empty file.
    std::ofstream(path, std::ios::binary) << bytes;
}

class CardFile : public testing::Test {
protected:
    test::TempDir dir;
    // Derived once per test from a fixed password; tests that need another key derive one from a
    // password that differs by a single character.
    const KeyTable key = deriveKeyTable("ключ 123");
};

TEST_F(CardFile, RandomTablesSurviveAWriteAndARead) {
    std::mt19937 rng(1);
    const std::string path = dir.file("my.kvn");
    // Every round writes and reads the same path, so each round overwrites the file of the one
    // before.
    for (int round = 0; round < 60; ++round) {
        const karts_t table = test::randomTable(rng, 25);
        writeCardFile(path, buildCardText(table), key);
        const auto text = readCardFile(path, key);
        ASSERT_TRUE(text) << "round " << round;
        karts_t back;
        const auto error = readCardText(std::move(*text), back);
        // The message is streamed only when the assertion fails, so error is dereferenced only
        // when it holds a value.
        ASSERT_FALSE(error) << "round " << round << ", line " << error->line << ": "
                            << error->reason;
        ASSERT_EQ(back.size(), table.size());
        for (std::size_t i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", section " << i);
            const tkart& a = table[i];
            const tkart& b = back[i];
            EXPECT_EQ(b.id, a.id);
            EXPECT_EQ(b.parent, a.parent);
            // Names, captions and values are one-line fields, so they come back as oneLine makes
            // them; notes come back as splitting and joining their lines makes them.
            EXPECT_EQ(b.name, oneLine(a.name));
            ASSERT_EQ(b.rows.size(), a.rows.size());
            for (std::size_t r = 0; r < a.rows.size(); ++r) {
                EXPECT_EQ(b.rows[r].field, oneLine(a.rows[r].field));
                EXPECT_EQ(b.rows[r].value, oneLine(a.rows[r].value));
                EXPECT_EQ(b.rows[r].attr, a.rows[r].attr);
            }
            EXPECT_EQ(b.notes, joinLines(splitLines(a.notes)));
            EXPECT_EQ(b.expanded, a.expanded);
        }
    }
}

// Made by a separate writer (Python's hashlib and the XOR blocks), under the
// password "ключ 123": spaces and digits lie below the shift and wrap.
TEST_F(CardFile, OpensAFileWrittenElsewhere) {
    const auto text = readCardFile(KEYVALE_TEST_DATA "/example.kvn", key);
    ASSERT_TRUE(text);
    EXPECT_EQ(splitLines(*text),
              (Lines{"2",      "Почта",   "1:0",       "2",   "Логин", "ivan",
                     "0",      "Телефон", "123-45-67", "1",   "2",     "первая строка",
                     "вторая", "1",       "Работа",    "2:1", "1",     "Офис",
                     "",       "0",       "0",         "0"}));
    // A password that differs in its last character gives an empty result, not an exception.
    EXPECT_FALSE(readCardFile(KEYVALE_TEST_DATA "/example.kvn", deriveKeyTable("ключ 124")));
}

TEST_F(CardFile, CheckLinesAreADigestOfNinetySixHexDigits) {
    // Deciphering the encoded bytes exposes the plaintext: a digest line, the check line it is the
    // MD5 hex of, then the card text, all ending in a line feed.
    const std::string plain = decipher(encodeCardFile({"0"}, key), key);
    const Lines lines = splitLines(plain);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].size(), 96u);
    EXPECT_EQ(lines[1].find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(lines[0], md5Hex(lines[1]));
    EXPECT_EQ(lines[2], "0");
    EXPECT_EQ(plain.back(), '\n');
}

TEST_F(CardFile, TwoSavesOfTheSameTableDiffer) {
    const std::string a = encodeCardFile({"0"}, key);
    const std::string b = encodeCardFile({"0"}, key);
    // The two encodings differ while decoding to the same text, so something in the check lines
    // varies from one save to the next.
    EXPECT_NE(a, b);
    EXPECT_EQ(decodeCardFile(a, key), decodeCardFile(b, key));
}

TEST_F(CardFile, WrongPasswordFailsTheCheck) {
    const std::string bytes = encodeCardFile({"0"}, key);
    EXPECT_TRUE(decodeCardFile(bytes, key));
    // Dropping the last character or changing the case of the first both fail the check.
    EXPECT_FALSE(decodeCardFile(bytes, deriveKeyTable("ключ 12")));
    EXPECT_FALSE(decodeCardFile(bytes, deriveKeyTable("Ключ 123")));
}

TEST_F(CardFile, DamagedOrShortFilesFailTheCheck) {
    std::string bytes = encodeCardFile({"0"}, key);
    bytes[3] ^= 1; // inside the check digest
    EXPECT_FALSE(decodeCardFile(bytes, key));
    EXPECT_FALSE(decodeCardFile("", key));
    EXPECT_FALSE(decodeCardFile(encipher("abc\n", key), key)) << "one line only";
    EXPECT_FALSE(decodeCardFile(encipher(md5Hex("x") + "\ny", key), key))
        << "digest of another line";
}

// The check covers only the check text: a damaged card text passes it and is
// caught by the reader.
TEST_F(CardFile, DamageAfterTheCheckLinesReachesTheReader) {
    std::string bytes = encodeCardFile({"1", "s", "1:0", "0", "0", "0"}, key);
    // Offset of the "1:0" line in the plaintext: the 32-digit digest and its line feed (33), the
    // 96-digit check line and its line feed (97), then "1" and "s" with their line feeds (2 each);
    // the byte after it is the colon.
    const std::size_t idLine = 33 + 97 + 2 + 2; // the "1:0" line
    // Flipping these bits in the enciphered byte turns the colon into a semicolon in the
    // plaintext, as the next assertions show, while the check digest still matches.
    bytes[idLine + 1] ^= ':' ^ ';';
    const auto text = decodeCardFile(bytes, key);
    ASSERT_TRUE(text);
    EXPECT_EQ(splitLines(*text)[2], "1;0");
    karts_t karts;
    // A true result from readCardText is its error, so the damaged id line is refused there.
    EXPECT_TRUE(readCardText(*text, karts));
}

TEST_F(CardFile, PartialBlockOrMissingFileIsAnIoErrorNamingThePath) {
    const std::string partial = dir.file("short.kvn");
    // One byte past a whole encoding leaves a partial block.
    writeBytes(partial, encodeCardFile({"0"}, key) + "x");
    for (const std::string& path : {partial, dir.file("none.kvn"), dir.path().string()}) {
        try {
            readCardFile(path, key);
            ADD_FAILURE() << "no error for " << path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), path);
            // rfind with start 0 tests that what() begins with the path followed by a colon and a
            // space.
            EXPECT_EQ(std::string(e.what()).rfind(path + ": ", 0), 0u) << e.what();
            EXPECT_FALSE(e.reason().empty());
        }
    }
}

// Nothing but a regular file of a sane size is read: a FIFO would block for
// ever, a device or a huge sparse file would fill the memory.
TEST_F(CardFile, SpecialAndOversizedFilesAreRefusedAtOnce) {
    const std::string fifo = dir.file("fifo.kvn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = dir.file("sparse.kvn");
    writeBytes(sparse, "");
    // Sets the size without writing data, so the file is larger than kMaxReadBytes while its
    // content is never written.
    std::filesystem::resize_file(sparse, kMaxReadBytes + 8);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo, "a FIFO, not a regular file"},
        {"/dev/zero", "a character device, not a regular file"},
        {"/dev/urandom", "a character device, not a regular file"},
        {dir.path().string(), "a folder, not a regular file"},
        {sparse, "larger than 256 MiB, far beyond any card file; it is not read"},
    };
    for (const auto& c : cases) {
        try {
            readCardFile(c.path, key);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), c.path);
            EXPECT_EQ(e.reason(), c.reason);
        }
    }
}

TEST_F(CardFile, EmptyFileFailsTheCheck) {
    const std::string path = dir.file("empty.kvn");
    writeBytes(path, "");
    // An empty file is not an IoError: it is read, fails the check and yields no text.
    EXPECT_FALSE(readCardFile(path, key));
}

} // namespace
} // namespace keyvale
