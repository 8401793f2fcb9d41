// The ring of backup archives beside the card file, and the card file's path parts.
#include "zipcheck.h"

#include "cardstore/backup.h"
#include "cardstore/fileio.h"
#include "cardstore/paths.h"
#include "support/tempdir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale::test {
namespace {

struct SplitCase {
    std::string path, dir, name;
};

TEST(SplitCardPath, BothSeparatorsCount) {
    const SplitCase cases[] = {
        {"/data/cards.kvn", "/data/", "cards.kvn"},
        {"cards.kvn", "", "cards.kvn"},
        {"C:\\x\\y.kvn", "C:\\x\\", "y.kvn"},
        {"a/b\\c.kvn", "a/b\\", "c.kvn"},
        {"a\\b/c.kvn", "a\\b/", "c.kvn"},
        {"dir/", "dir/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const CardPaths p = splitCardPath(c.path);
        EXPECT_EQ(p.dbPath, c.path);
        EXPECT_EQ(p.dbDir, c.dir) << c.path;
        EXPECT_EQ(p.dbName, c.name) << c.path;
    }
    EXPECT_EQ(archivePath(splitCardPath("/data/cards.kvn"), 1), "/data/lb1.zip");
    EXPECT_EQ(archivePath(splitCardPath("cards.kvn"), 3), "lb3.zip");
}

class Ring : public ::testing::Test {
protected:
    TempDir dir;
    CardPaths paths = splitCardPath(dir.file("cards.kvn"));

    // Which of lb1..lb3 exist, as their digits: "13" for lb1.zip and lb3.zip.
    std::string archives() const {
        std::string s;
        for (int n = 1; n <= 3; ++n)
            if (fileExists(archivePath(paths, n))) s += std::to_string(n);
        return s;
    }

    std::optional<std::string> backupOf(const std::string& cardBytes) {
        writeFile(paths.dbPath, cardBytes);
        return makeBackup(paths);
    }
};

TEST_F(Ring, SixSavesFromAnEmptyDirectory) {
    struct Step {
        int written;
        std::string after;
    };
    const Step steps[] = {{1, "1"}, {2, "12"}, {3, "23"}, {1, "13"}, {2, "12"}, {3, "23"}};
    int save = 0;
    for (const Step& s : steps) {
        ++save;
        const auto written = backupOf("card file before save " + std::to_string(save));
        ASSERT_TRUE(written) << "save " << save;
        EXPECT_EQ(*written, archivePath(paths, s.written)) << "save " << save;
        EXPECT_EQ(archives(), s.after) << "save " << save;
        struct stat st {};
        ASSERT_EQ(::stat(written->c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "save " << save;
    }
    // The newest archive and the one before it hold the two previous saves.
    const ArchiveSeen newest = readWithPython(archivePath(paths, 3));
    const ArchiveSeen before = readWithPython(archivePath(paths, 2));
    ASSERT_EQ(newest.entries.size(), 1u);
    ASSERT_EQ(before.entries.size(), 1u);
    EXPECT_EQ(newest.entries[0].data, "card file before save 6");
    EXPECT_EQ(before.entries[0].data, "card file before save 5");
    EXPECT_EQ(newest.entries[0].name, "cards.kvn");
}

TEST_F(Ring, PartialRings) {
    struct Case {
        std::string existing;
        int written; // 0: none
        std::string after;
    };
    const Case cases[] = {
        {"23", 1, "13"}, {"13", 2, "12"}, {"12", 3, "23"}, {"3", 1, "13"}, {"123", 0, "123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("existing lb" + c.existing);
        for (int n = 1; n <= 3; ++n)
            ::unlink(archivePath(paths, n).c_str());
        for (char d : c.existing)
            writeFile(archivePath(paths, d - '0'), "old archive");

        const auto written = backupOf("card");
        if (c.written == 0)
            EXPECT_FALSE(written);
        else
            EXPECT_EQ(written, archivePath(paths, c.written));
        EXPECT_EQ(archives(), c.after);
        for (char d : c.after) {
            if (d - '0' != c.written) {
                EXPECT_EQ(readWholeFile(archivePath(paths, d - '0')), "old archive");
            }
        }
    }
}

TEST_F(Ring, FailedDeletionIsNotReported) {
    // A directory in the name after the one written cannot be unlinked.
    std::filesystem::create_directories(archivePath(paths, 2) + "/inside");
    EXPECT_EQ(backupOf("card"), archivePath(paths, 1));
    EXPECT_EQ(archives(), "12");
    EXPECT_EQ(backupOf("card"), archivePath(paths, 3));
    EXPECT_EQ(archives(), "23");
    EXPECT_EQ(backupOf("card"), archivePath(paths, 1));
    // All three names are taken now, one of them for good.
    EXPECT_EQ(backupOf("card"), std::nullopt);
    EXPECT_EQ(archives(), "123");
}

TEST_F(Ring, NoDirectoryPartMeansTheCurrentDirectory) {
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    const CardPaths relative = splitCardPath("cards.kvn");
    writeFile(relative.dbPath, "card");
    const auto written = makeBackup(relative);
    const auto names = dir.names();
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(written, "lb1.zip");
    EXPECT_EQ(names, (std::vector<std::string>{"cards.kvn", "lb1.zip"}));
}

TEST_F(Ring, BackslashEndsTheDirectoryPart) {
    // On this file system "x\y.kvn" is one name; its directory part is "x\",
    // so the archives are named "x\lb1.zip" and so on, beside it.
    const CardPaths p = splitCardPath(dir.file("x\\y.kvn"));
    writeFile(p.dbPath, "card");
    EXPECT_EQ(makeBackup(p), dir.file("x\\lb1.zip"));
    const ArchiveSeen seen = readWithPython(dir.file("x\\lb1.zip"));
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_EQ(seen.entries[0].name, "y.kvn");
}

std::string randomBytes(std::size_t n) {
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng() & 0xff);
    return s;
}

TEST_F(Ring, ArchiveHoldsTheCardFileAsItStandsOnDisk) {
    struct Case {
        const char* what;
        std::string bytes;
        int compressType;
    };
    std::string text;
    while (text.size() < 50000)
        text += "Почта 1:0 Логин ivan 0\n";
    const Case cases[] = {{"compressible", text, 8}, {"random", randomBytes(50000), 0}};
    const std::time_t mtime = 1600000003; // an odd second: the archive keeps 2-second steps
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 3; ++n)
            ::unlink(archivePath(paths, n).c_str());
        writeFile(paths.dbPath, c.bytes);
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, paths.dbPath.c_str(), times, 0), 0);

        const auto written = makeBackup(paths);
        ASSERT_TRUE(written);
        std::string unzipOutput;
        EXPECT_TRUE(unzipTestPasses(*written, &unzipOutput)) << unzipOutput;
        const ArchiveSeen seen = readWithPython(*written);
        ASSERT_EQ(seen.entries.size(), 1u);
        const EntrySeen& e = seen.entries[0];
        EXPECT_EQ(e.name, "cards.kvn");
        EXPECT_TRUE(e.data == c.bytes);
        EXPECT_EQ(e.compressType, c.compressType);
        std::tm tm{};
        localtime_r(&mtime, &tm);
        const std::array<int, 6> expected{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                          tm.tm_hour,        tm.tm_min,     tm.tm_sec / 2 * 2};
        EXPECT_EQ(e.dateTime, expected);
    }
}

} // namespace
} // namespace keyvale::test
