// The one-entry ZIP writer, checked by readers we did not write.
#include "tests/cardstore/zipcheck.h"

#include "cardstore/zip.h"
#include "fileutil/fileio.h"
#include "tests/support/tempdir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <random>

namespace keyvale::test {
namespace {

// The seed fixes the bytes, so a failing case repeats. The "incompressible" case expects these
// 4096 bytes to be stored (method 0) rather than deflated.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xff);
    return s;
}

// Appends whole copies of one line until the length reaches n, so the result can run past n. The
// repetition lets deflate shrink it, which the cases with method 8 rely on.
std::string repeatedText(std::size_t n) {
    std::string s;
    while (s.size() < n)
        s += "Логин ivan Пароль 123-45-67\n";
    return s;
}

// What the MS-DOS fields can say about `t`: local time in 2-second steps.
std::array<int, 6> dosDateTime(std::time_t t) {
    // localtime_r is used because the DOS fields hold local time, in the same zone that the
    // writer's conversion sees. The seconds are halved and doubled, so 7 becomes 6.
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec / 2 * 2};
}

// compressType and extractVersion are the ZIP method (8 deflate, 0 stored) and the version needed
// to extract (20 or 10) that readers should report. dateTime is the expected year, month, day,
// hour, minute and even second.
struct ZipCase {
    const char* what;
    std::string name;
    std::string data;
    std::time_t mtime;
    int compressType;
    int extractVersion;
    bool utf8Flag;
    std::array<int, 6> dateTime;

    // Gives gtest the case name instead of a dump of up to 20000 bytes of data.
    friend void PrintTo(const ZipCase& c, std::ostream* os) { *os << c.what; }
};

class ZipEntry : public ::testing::TestWithParam<ZipCase> {};

// The archive is written to disk and checked three ways: by unzip -t, by Python's zipfile through
// readWithPython, and by this library's own parser from memory.
TEST_P(ZipEntry, ReadersSeeOneEntryAsWritten) {
    const ZipCase& c = GetParam();
    TempDir dir;
    const std::string archive = dir.file("lb1.zip");
    writeFile(archive, zipSingleEntry(c.name, c.data, c.mtime));

    std::string unzipOutput;
    EXPECT_TRUE(unzipTestPasses(archive, &unzipOutput)) << unzipOutput;

    const ArchiveSeen seen = readWithPython(archive);
    EXPECT_TRUE(seen.crcOk);
    EXPECT_EQ(seen.commentLength, 0);
    ASSERT_EQ(seen.entries.size(), 1u);
    const EntrySeen& e = seen.entries[0];
    EXPECT_EQ(e.name, c.name);
    EXPECT_TRUE(e.data == c.data) << "entry data differs from the packed bytes";
    EXPECT_EQ(e.compressType, c.compressType);
    EXPECT_EQ(e.extractVersion, c.extractVersion);
    // Bit 0x800 of the general-purpose flags marks a UTF-8 name. Only the Cyrillic case expects
    // it, and the other names are plain ASCII.
    EXPECT_EQ((e.flagBits & 0x800) != 0, c.utf8Flag);
    // With the UTF-8 bit masked off, every other flag bit must be zero.
    EXPECT_EQ(e.flagBits & ~0x800, 0) << "no encryption, no data descriptor";
    EXPECT_EQ(e.extraLength, 0);
    EXPECT_EQ(e.commentLength, 0);
    EXPECT_EQ(e.dateTime, c.dateTime);
    // 0100600 is a regular file with permission bits 0600, as Python reports it from the entry's
    // external attributes.
    EXPECT_EQ(e.unixMode, 0100600) << "an unpacked card file is for its owner only";

    // The ring's own reader sees the same entry.
    const std::string zip = zipSingleEntry(c.name, c.data, c.mtime);
    // The parse runs on a fresh in-memory archive built from the same inputs, so it checks the
    // reader without going through the file.
    const auto entry = parseZipSingleEntry(zip);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(zipEntryData(*entry), c.data);
}

// The ring tells its own archives by reading them back: only an intact
// one-entry archive counts, whoever wrote it.
TEST(ZipReader, OnlyAnIntactSingleEntryArchiveReads) {
    TempDir dir;
    const std::string data = repeatedText(5000);
    // A fixed modification time keeps the archive bytes repeatable. The 5000 bytes of repeated
    // text deflate, so the byte flipped below lands in compressed data.
    const std::string ours = zipSingleEntry("cards.kvn", data, 1700000000);
    ASSERT_EQ(zipEntryData(*parseZipSingleEntry(ours)), data);

    // Written by Python's zipfile: with an archive comment, and with two entries.
    const std::string one = dir.file("one.zip"), two = dir.file("two.zip");
    // The single-quoted Python program writes one.zip deflated, with one entry and the archive
    // comment "note", and two.zip with two entries. The archive comment must not stop the parser,
    // but a second entry must.
    const std::string script =
        std::string(KEYVALE_PYTHON3) +
        " -c 'import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], \"w\", zipfile.ZIP_DEFLATED) as z:\n"
        "    z.writestr(\"cards.kvn\", \"abc\" * 999); z.comment = b\"note\"\n"
        "with zipfile.ZipFile(sys.argv[2], \"w\") as z:\n"
        "    z.writestr(\"cards.kvn\", \"a\"); z.writestr(\"more\", \"b\")' " +
        one + " " + two;
    // std::system returns 0 only when the shell and Python both succeed. Otherwise the test stops
    // before reading files that may not exist.
    ASSERT_EQ(std::system(script.c_str()), 0) << script;
    const auto foreign = parseZipSingleEntry(readWholeFile(one));
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->name, "cards.kvn");
    std::string abc;
    for (int i = 0; i < 999; ++i)
        abc += "abc";
    EXPECT_EQ(zipEntryData(*foreign), abc);
    // An archive with two entries is refused outright, not read as its first entry.
    EXPECT_FALSE(parseZipSingleEntry(readWholeFile(two))) << "two entries";

    std::string flipped = ours;
    // The headers stay intact, so the parse still succeeds. Only the step that produces the entry
    // data can notice the damage, and it returns an empty optional.
    flipped[40] ^= 1; // inside the deflated data
    const auto damaged = parseZipSingleEntry(flipped);
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(zipEntryData(*damaged));
    // The inputs are empty, a bare two-byte "PK", the archive missing its last byte, the archive
    // missing its first byte, and 100 zero bytes. The parser must refuse each of them.
    for (const std::string& bad :
         {std::string(), std::string("PK"), ours.substr(0, ours.size() - 1), ours.substr(1),
          std::string(100, '\0')})
        EXPECT_FALSE(parseZipSingleEntry(bad)) << bad.size() << " bytes";
}

// Builds 2021-03-04 05:06:07 in local time; tm_mon counts from 0, so 2 is March. tm_isdst = -1
// lets mktime decide daylight time. The odd second 7 shows the 2-second rounding, which is why the
// expected tuples end in 6.
const std::time_t kOddSecond = [] {
    std::tm tm{};
    tm.tm_year = 2021 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 5;
    tm.tm_min = 6;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}();

// The name generator uses each case's `what` as the test name suffix, so those strings must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZipEntry,
    ::testing::Values(
        ZipCase{"compressible",
                "cards.kvn",
                repeatedText(20000),
                kOddSecond,
                8,
                20,
                false,
                {2021, 3, 4, 5, 6, 6}},
        ZipCase{"incompressible",
                "cards.kvn",
                randomBytes(4096, 1),
                kOddSecond,
                0,
                10,
                false,
                {2021, 3, 4, 5, 6, 6}},
        ZipCase{"cyrillic_name", "Карточки пароли.kvn", repeatedText(3000), 1700000000, 8, 20, true,
                dosDateTime(1700000000)},
        ZipCase{"empty_file", "empty.kvn", "", 1700000001, 0, 10, false, dosDateTime(1700000001)},
        ZipCase{"one_byte", "a", "x", 1700000000, 0, 10, false, dosDateTime(1700000000)},
        // The MS-DOS date starts in 1980; earlier times are clamped to its start.
        ZipCase{"before_1980", "old.kvn", "old", 0, 0, 10, false, {1980, 1, 1, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
} // namespace keyvale::test
