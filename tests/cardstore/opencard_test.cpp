// Opening a card file in one pass, writing it into one buffer, and the
// archive packed on a second thread from the moment the file was opened.
#include "randomtable.h"

#include "cardstore/backup.h"
#include "cardstore/cardfile.h"
#include "cardstore/cardfileerror.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/md5.h"
#include "cardstore/save.h"
#include "cardstore/zip.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/lines.h"
#include "fileutil/safefile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale {
namespace {

// Key derivation parameters shared by every strong key these tests make.
constexpr KdfParams kQuick{1, std::uint64_t{8} << 20, 1};

// The stream is a temporary, so it is flushed and closed when the statement ends and the file is
// complete before anything reads it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The card text as the plain reading gives it: the whole file deciphered, the
// padding's zeros dropped, the check lines verified and taken off.
std::optional<std::string> plainReading(std::string_view file, const KeyTable& key) {
    // decipher already drops the padding zeros, so what remains is the check lines and then the
    // card text.
    const std::string text = decipher(file, key);
    LineCursor c(text);
    const auto digest = c.next();
    const auto check = c.next();
    if (!digest || !check || *digest != md5Hex(*check)) return std::nullopt;
    return std::string(c.rest());
}

// Any line 2 passes whose digest is line 1: the reader must find where line 2
// ends wherever that is, and whatever ends it.
TEST(OnePassDecode, AgreesWithThePlainReadingWhereverTheCheckLinesEnd) {
    const KeyTable key = deriveKeyTable("ключ");
    // A short card text that follows the check lines in most cases.
    const std::string body = "1\ns\n1:0\n0\n0\n1\n";
    struct Case {
        const char* what;
        std::string check;
        std::string end; // what ends line 2
        std::string after;
    };
    std::vector<Case> cases = {
        {"the program's own", std::string(96, 'a'), "\n", body},
        {"CR LF", std::string(96, 'b'), "\r\n", body},
        {"CR alone", std::string(96, 'c'), "\r", body},
        {"LF CR: an empty line follows", std::string(96, 'd'), "\n\r", body},
        {"nothing after the check lines", std::string(96, 'e'), "\n", ""},
        {"no line end at all", std::string(96, 'f'), "", ""},
        {"zeros after the check lines", std::string(96, 'g'), "\n", std::string(40, '\0')},
        {"an empty check text", "", "\n", body},
    };
    // Line 2 long enough to end at, and across, the edge of each first look.
    for (std::size_t edge : {256u, 512u, 1024u})
        for (std::size_t shift : {2u, 1u, 0u})
            cases.push_back({"long", std::string(edge - 33 - shift, 'x'), "\r\n", body});
    for (const Case& c : cases) {
        const std::string text = md5Hex(c.check) + "\n" + c.check + c.end + c.after;
        const std::string file = encipher(text, key);
        SCOPED_TRACE(testing::Message() << c.what << ", line 2 of " << c.check.size());
        // The plain reading is the reference: each case must be a valid file under it before the
        // one-pass reader is compared.
        const auto expected = plainReading(file, key);
        ASSERT_TRUE(expected);
        const auto start = checkCardFile(file, key);
        ASSERT_TRUE(start);
        EXPECT_EQ(decodeCardFile(file, key), expected);
        EXPECT_FALSE(checkCardFile(file, deriveKeyTable("другой")));
        EXPECT_FALSE(decodeCardFile(file, deriveKeyTable("другой")));
    }
}

TEST(OnePassDecode, RandomTablesComeBackAsTheirText) {
    std::mt19937 rng(7);
    const KeyTable key = deriveKeyTable("pw");
    for (int round = 0; round < 40; ++round) {
        const karts_t table = test::randomTable(rng, 12);
        const std::string bytes = encodeCardTable(table, key);
        // Encoding a table and decoding the file gives the same text joinedCardText writes for
        // that table.
        EXPECT_EQ(decodeCardFile(bytes, key), joinedCardText(table)) << "round " << round;
    }
}

// The file a table is written to, byte for byte but for the random check
// text: the check lines, the card text, the padding block, enciphered.
TEST(CardFileLayout, IsTheCheckLinesTheTextAndThePadding) {
    std::mt19937 rng(3);
    const KeyTable key = deriveKeyTable("ключ 123");
    for (int round = 0; round < 20; ++round) {
        const karts_t table = test::randomTable(rng, 6);
        const std::string text = joinedCardText(table);
        const std::string bytes = encodeCardTable(table, key);
        // The same rounding as encipher's padding: check lines plus text, rounded down to eight,
        // plus one block.
        ASSERT_EQ(bytes.size(), (kCheckLinesSize + text.size()) / 8 * 8 + 8);
        const std::string plain = decipher(bytes, key); // padding dropped
        LineCursor c(plain);
        const auto digest = c.next();
        const auto check = c.next();
        ASSERT_TRUE(digest && check);
        // The check text is 96 bytes and the digest 32 hex digits, so the LF checks below hold
        // only when kCheckLinesSize is 32 + 1 + 96 + 1 = 130.
        EXPECT_EQ(check->size(), 96u);
        EXPECT_EQ(*digest, md5Hex(*check));
        EXPECT_EQ(plain.substr(kCheckLinesSize), text);
        EXPECT_EQ(plain[32], '\n');
        EXPECT_EQ(plain[kCheckLinesSize - 1], '\n');
        // The same through the text and through the table.
        EXPECT_EQ(decipher(encodeCardText(text, key), key).substr(kCheckLinesSize), text);
    }
}

TEST(CardFileLayout, StrongFilesSealTheSameText) {
    std::mt19937 rng(5);
    const karts_t table = test::randomTable(rng, 8);
    const CardKey key = CardKey::strong("pw", kQuick);
    const std::string bytes = encodeCardTable(table, key);
    const std::string text = joinedCardText(table);
    // Strong files carry no 8-byte padding: header, text and tag only.
    EXPECT_EQ(bytes.size(), kStrongHeaderSize + text.size() + kStrongTagSize);
    // decodeCard takes the password, not a key, and returns the opened text.
    const auto opened = decodeCard(bytes, "pw");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->text, text);
    // Text standing after the old format's room is sealed the same way.
    std::string buffer(kCardTextRoom, '\0');
    buffer += text;
    // The kCardTextRoom leading zeros do not reach the sealed text; only what follows them comes
    // back.
    const auto again = decodeCard(encodeCardBuffer(std::move(buffer), key), "pw");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text, text);
}

// What a user hands to write is kept as the program writes the table it reads.
TEST(RewriteCardText, WritesWhatTheTableWouldWrite) {
    const struct {
        const char* what;
        std::string in;
        std::string out;
    } cases[] = {
        {"the program's own", "1\ns\n1:0\n1\nf\nv\n1\n1\nn\n1\n",
         "1\ns\n1:0\n1\nf\nv\n1\n1\nn\n1\n"},
        {"CR LF line ends", "1\r\ns\r\n1:0\r\n0\r\n0\r\n0\r\n", "1\ns\n1:0\n0\n0\n0\n"},
        {"signs and zeros", "1\ns\n+1:-0\n+1\nf\nv\n0258\n-4\nyes\n",
         "1\ns\n1:0\n1\nf\nv\n2\n0\n0\n"},
        {"an empty flag line", "1\ns\n1:0\n0\n0\n\n", "1\ns\n1:0\n0\n0\n0\n"},
        {"no last line end", "1\ns\n1:0\n0\n0\n1", "1\ns\n1:0\n0\n0\n1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting with "head" shows rewriteCardText appends to its output instead of replacing
        // it.
        std::string out = "head";
        const auto error = rewriteCardText(c.in, out);
        ASSERT_FALSE(error) << error->what();
        EXPECT_EQ(out, "head" + c.out);
        karts_t karts;
        // Rewriting must give exactly what reading the user's text into a table and joining that
        // table gives.
        ASSERT_FALSE(readCardText(c.in, karts, CardTextFrom::kUser));
        EXPECT_EQ(c.out, joinedCardText(karts));
    }
    std::mt19937 rng(11);
    for (int round = 0; round < 30; ++round) {
        const std::string text = joinedCardText(test::randomTable(rng, 10));
        std::string out;
        // Text the program wrote itself is already in its own form and comes back byte for byte.
        ASSERT_FALSE(rewriteCardText(text, out));
        EXPECT_EQ(out, text);
    }
}

TEST(RewriteCardText, RefusesAsTheReaderDoesAndLeavesTheOutputAlone) {
    for (const std::string& in :
         {std::string("hello\n"), std::string("1\ns\n1:0\n0\n0\n1\nmore\n"),
          std::string("1\ns\n2:0\n0\n0\n1\n"), std::string("2\ns\n1:0\n")}) {
        SCOPED_TRACE(in);
        std::string out = "head";
        const auto error = rewriteCardText(in, out);
        karts_t karts;
        const auto expected = readCardText(in, karts, CardTextFrom::kUser);
        ASSERT_TRUE(error);
        ASSERT_TRUE(expected);
        // The rewrite reports the same line and reason as the reader for each rejected text.
        EXPECT_EQ(error->line, expected->line);
        EXPECT_EQ(error->reason, expected->reason);
        // On failure nothing is appended, so the output keeps only what it already held.
        EXPECT_EQ(out, "head");
    }
}

class OpenCardFile : public testing::TestWithParam<CardFormat> {
protected:
    test::TempDir dir;
    const std::string path = dir.file("cards.kvn");
    // A fixed seed gives every test and both formats the same table.
    const karts_t table = [] {
        std::mt19937 rng(9);
        return test::randomTable(rng, 10);
    }();
    // Counts calls to the password source, so tests can tell whether a password was asked for.
    int asked = 0;

    // typed is captured by value, so the source outlives the argument; each call bumps asked.
    PasswordSource password(std::string typed) {
        return [this, typed] {
            ++asked;
            return typed;
        };
    }
    void save() {
        // The fixture's format parameter picks the key; the password is the same for both.
        const CardKey key = GetParam() == CardFormat::Strong ? CardKey::strong("верный", kQuick)
                                                             : CardKey::legacy("верный");
        replaceFileSafely(path, encodeCardTable(table, key));
    }
};

TEST_P(OpenCardFile, KeepsWhatTheUseNeeds) {
    save();
    const std::string bytes = readWholeFile(path);
    // stat is taken after saving, so the image's inode and size must be those of the file as
    // saved.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    for (const CardUse use : {CardUse::kRead, CardUse::kEdit, CardUse::kReplace}) {
        SCOPED_TRACE(static_cast<int>(use));
        const OpenedCard card = openCardFile(path, password("верный"), use);
        EXPECT_FALSE(card.isNew);
        EXPECT_EQ(card.key.format(), GetParam());
        EXPECT_TRUE(card.key.matches("верный"));
        // kReplace reads no text, while kEdit and kReplace both keep the raw file and its stat as
        // an image; kRead keeps none.
        EXPECT_EQ(card.text, use == CardUse::kReplace ? "" : joinedCardText(table));
        EXPECT_EQ(card.image.has_value(), use != CardUse::kRead);
        if (card.image) {
            EXPECT_EQ(card.image->bytes, bytes);
            EXPECT_EQ(card.image->st.st_ino, st.st_ino);
            EXPECT_EQ(card.image->st.st_size, st.st_size);
        }
    }
    // One password request per open, three uses.
    EXPECT_EQ(asked, 3);
}

TEST_P(OpenCardFile, AWrongPasswordIsACardFileError) {
    save();
    for (const CardUse use : {CardUse::kRead, CardUse::kEdit, CardUse::kReplace})
        EXPECT_THROW(openCardFile(path, password("неверный"), use), CardFileError);
}

TEST_P(OpenCardFile, AMissingFileIsNewOnlyWhenANewOneMayBeMade) {
    // Passing a format allows a new file; without one, as in the kRead open below, a missing file
    // is an IoError naming the path.
    const OpenedCard card = openCardFile(path, password("новый"), CardUse::kEdit, GetParam());
    EXPECT_TRUE(card.isNew);
    EXPECT_TRUE(card.text.empty());
    EXPECT_FALSE(card.image);
    EXPECT_EQ(card.key.format(), GetParam());
    EXPECT_TRUE(card.key.matches("новый"));
    EXPECT_FALSE(fileExists(path)) << "opening writes nothing";
    try {
        openCardFile(path, password("новый"), CardUse::kRead);
        ADD_FAILURE() << "a missing file was read";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), path);
    }
    // The count is 1 from the first open only: the failing kRead open threw before asking.
    EXPECT_EQ(asked, 1) << "no password is asked for a file that cannot be read";
}

INSTANTIATE_TEST_SUITE_P(Formats, OpenCardFile,
                         testing::Values(CardFormat::Legacy, CardFormat::Strong),
                         [](const auto& info) {
                             return info.param == CardFormat::Strong ? "Strong" : "Legacy";
                         });

TEST(OpenCardFileErrors, UnreadableFilesAreIoErrorsBeforeThePassword) {
    test::TempDir dir;
    const std::string partial = dir.file("partial.kvn");
    // A valid file plus one stray byte, so not whole blocks; the second path is the directory
    // itself.
    writeBytes(partial, encodeCardText("0\n", deriveKeyTable("pw")) + "x");
    int asked = 0;
    const PasswordSource password = [&asked] {
        ++asked;
        return std::string("pw");
    };
    for (const std::string& path : {partial, dir.path().string()}) {
        for (const auto newFormat :
             {std::optional<CardFormat>(), std::optional(CardFormat::Legacy)})
            EXPECT_THROW(openCardFile(path, password, CardUse::kEdit, newFormat), IoError) << path;
    }
    // Both paths fail with IoError with or without a new format, and the password is never asked.
    EXPECT_EQ(asked, 0);
}

class PreparedArchive : public testing::Test {
protected:
    test::TempDir dir;
    // dbPath is the card file and dbName the entry name used inside its archives.
    const CardPaths paths = splitCardPath(dir.file("cards.kvn"));
    const CardKey key = CardKey::legacy("pw");
    std::mt19937 rng{21};

    // Opens for kEdit so the card carries an image, then moves that image into the backup;
    // *card.image relies on that.
    std::unique_ptr<PreparedBackup> openAndPrepare() {
        OpenedCard card = openCardFile(
            paths.dbPath, [] { return std::string("pw"); }, CardUse::kEdit);
        return std::make_unique<PreparedBackup>(paths.dbName, std::move(*card.image));
    }
};

// The archive packed beside the session is the very archive the save would
// have made from the file on disk.
TEST_F(PreparedArchive, IsTheArchiveTheSaveWouldMake) {
    saveCard(test::randomTable(rng, 30), key, paths);
    const FileContent card = readRegularFile(paths.dbPath);
    auto prepared = openAndPrepare();
    // The prepared archive is one zip entry of the file's bytes, stamped with the file's mtime as
    // read from disk.
    EXPECT_EQ(prepared->archive(), zipSingleEntry(paths.dbName, card.bytes, card.st.st_mtime));

    // Saving with the prepared archive writes it as archive 1 unchanged, holding the file as it
    // was before this save.
    saveCard(test::randomTable(rng, 30), key, paths, prepared.get());
    const std::string written = readWholeFile(archivePath(paths, 1));
    EXPECT_EQ(written, prepared->archive());
    const auto entry = parseZipSingleEntry(written);
    ASSERT_TRUE(entry);
    EXPECT_EQ(zipEntryData(*entry), card.bytes);
}

// A file changed on disk since it was opened is archived as it now is.
TEST_F(PreparedArchive, IsSetAsideWhenTheFileChangedOnDisk) {
    saveCard(test::randomTable(rng, 5), key, paths);
    auto prepared = openAndPrepare();
    // Written by someone else meanwhile: another inode, size or time.
    replaceFileSafely(paths.dbPath, encodeCardTable(test::randomTable(rng, 40), key));
    const std::string onDisk = readWholeFile(paths.dbPath);

    saveCard(test::randomTable(rng, 5), key, paths, prepared.get());
    const std::string zip = readWholeFile(archivePath(paths, 1));
    const auto entry = parseZipSingleEntry(zip); // views into zip
    ASSERT_TRUE(entry);
    // The archive holds the bytes now on disk, not the bytes the session opened.
    EXPECT_EQ(zipEntryData(*entry), onDisk);
}

// After a save the prepared archive no longer stands for the file; the ring
// goes on as it does without one, and a save tried again adds no archive.
TEST_F(PreparedArchive, TheRingGoesOnAsWithoutOne) {
    saveCard(test::randomTable(rng, 5), key, paths);
    auto prepared = openAndPrepare();
    const std::string first = readWholeFile(paths.dbPath);
    // The first save uses the prepared archive; the second, given it again after the file changed,
    // archives the file as a save without one would.
    saveCard(test::randomTable(rng, 5), key, paths, prepared.get());
    const std::string second = readWholeFile(paths.dbPath);
    saveCard(test::randomTable(rng, 5), key, paths, prepared.get());
    EXPECT_EQ(zipEntryData(*parseZipSingleEntry(readWholeFile(archivePath(paths, 1)))), first);
    EXPECT_EQ(zipEntryData(*parseZipSingleEntry(readWholeFile(archivePath(paths, 2)))), second);
    // Two saves made two archives in order, and nothing is numbered 3 yet.
    EXPECT_FALSE(fileExists(archivePath(paths, 3)));

    auto again = openAndPrepare();
    // A fresh image of the file as now saved is archived as number 3; calling again with it adds
    // nothing.
    EXPECT_EQ(makeBackup(paths, again.get()), archivePath(paths, 3));
    EXPECT_EQ(makeBackup(paths, again.get()), std::nullopt) << "the same bytes are archived once";
}

} // namespace
} // namespace keyvale
