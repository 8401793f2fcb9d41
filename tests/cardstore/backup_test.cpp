// The ring of backup archives beside the card file, and the card file's path parts.
#include "tests/cardstore/zipcheck.h"

#include "cardstore/backup.h"
#include "cardstore/paths.h"
#include "cardstore/zip.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/tempdir.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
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

    // Each save happens ten seconds after the one before: archives written in
    // one test run would otherwise share one coarse file time.
    std::optional<std::string> backupOf(const std::string& cardBytes) {
        writeFile(paths.dbPath, cardBytes);
        auto written = makeBackup(paths, nullptr, files);
        if (written) setTime(*written, clock += 10);
        return written;
    }

    // One of our archives of `bytes` at name n, written at `when`.
    void putArchive(int n, const std::string& bytes, std::time_t when,
                    const std::string& entry = "cards.kvn") {
        writeFile(archivePath(paths, n), zipSingleEntry(entry, bytes, when));
        setTime(archivePath(paths, n), when);
    }

    std::string entryOf(int n) const {
        const std::string zip = readWholeFile(archivePath(paths, n));
        const auto e = parseZipSingleEntry(zip);
        if (!e) return "(not one of our archives)";
        return zipEntryData(*e).value_or("(damaged)");
    }

    static void setTime(const std::string& path, std::time_t when) {
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    std::time_t clock = 1700000000;

    FaultyFileSystem files;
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
        {"23", 1, "13"},
        {"13", 2, "12"},
        {"12", 3, "23"},
        {"3", 1, "13"},
        // All three taken, none by an archive of this card file: the ring
        // starts again at lb1.
        {"123", 1, "13"},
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

// A deletion that fails, or a save killed between writing the archive and
// deleting the next name, leaves all three names taken. The next save goes on
// after the newest archive, and from then on the ring runs as before: no
// version is lost and backups never stop.
TEST_F(Ring, AFailedDeletionHealsOnTheNextSave) {
    for (int save = 1; save <= 3; ++save)
        ASSERT_TRUE(backupOf("before save " + std::to_string(save)));
    ASSERT_EQ(archives(), "23");
    files.setPathFault({.call = PathCall::kUnlink, .path = archivePath(paths, 2), .error = EBUSY});
    EXPECT_EQ(backupOf("before save 4"), archivePath(paths, 1));
    files.setPathFault({});
    ASSERT_EQ(archives(), "123");

    const struct {
        int written;
        std::string after;
    } next[] = {{2, "12"}, {3, "23"}, {1, "13"}, {2, "12"}};
    int save = 4;
    for (const auto& n : next) {
        ++save;
        SCOPED_TRACE("save " + std::to_string(save));
        EXPECT_EQ(backupOf("before save " + std::to_string(save)), archivePath(paths, n.written));
        EXPECT_EQ(archives(), n.after);
        EXPECT_EQ(entryOf(n.written), "before save " + std::to_string(save));
    }
    // The two newest versions are there, as in a ring that never stuck.
    EXPECT_EQ(entryOf(1), "before save 7");
    EXPECT_EQ(entryOf(2), "before save 8");
}

// All three names taken, in each order of age: the archive goes after the
// newest of this card file's archives, and the one after that is freed.
TEST_F(Ring, AllNamesTakenGoOnAfterTheNewestArchive) {
    const int orders[][3] = {{1, 2, 3}, {1, 3, 2}, {2, 1, 3}, {2, 3, 1}, {3, 1, 2}, {3, 2, 1}};
    for (const auto& order : orders) {
        const int newest = order[2];
        SCOPED_TRACE("oldest to newest: lb" + std::to_string(order[0]) + " lb" +
                     std::to_string(order[1]) + " lb" + std::to_string(newest));
        for (int i = 0; i < 3; ++i)
            putArchive(order[i], "version " + std::to_string(i), clock + i);
        const int written = newest % 3 + 1, freed = written % 3 + 1;
        EXPECT_EQ(backupOf("current"), archivePath(paths, written));
        std::string expected;
        for (int n = 1; n <= 3; ++n)
            if (n != freed) expected += std::to_string(n);
        EXPECT_EQ(archives(), expected);
        EXPECT_EQ(entryOf(written), "current");
        EXPECT_EQ(entryOf(newest), "version 2") << "the newest archive is kept";
    }
}

// Only archives of this card file count: a foreign archive (another card
// file's, sharing the ring) or any other file may be newer.
TEST_F(Ring, OnlyThisCardFilesArchivesMarkTheNewest) {
    putArchive(1, "ours", clock);
    putArchive(2, "other card file", clock + 5, "other.kvn");
    writeFile(archivePath(paths, 3), "not an archive");
    setTime(archivePath(paths, 3), clock + 9);
    EXPECT_EQ(backupOf("current"), archivePath(paths, 2));
    EXPECT_EQ(archives(), "12");
    EXPECT_EQ(entryOf(1), "ours");
    EXPECT_EQ(entryOf(2), "current");
}

// Archives written within one tick of a coarse clock share a time; the ring's
// order tells which came last.
TEST_F(Ring, ArchivesOfOneTimeFollowTheRingOrder) {
    const struct {
        std::string same; // archives of one time; the third is older
        int newest;
    } cases[] = {{"12", 2}, {"23", 3}, {"13", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("lb" + c.same + " of one time");
        for (int n = 1; n <= 3; ++n)
            putArchive(n, "version " + std::to_string(n),
                       c.same.find(char('0' + n)) != std::string::npos ? clock : clock - 100);
        EXPECT_EQ(backupOf("current"), archivePath(paths, c.newest % 3 + 1));
        EXPECT_EQ(entryOf(c.newest), "version " + std::to_string(c.newest));
    }
}

// A save tried again after its card file could not be written finds its own
// archive of the unchanged card file newest: no second copy pushes an older
// version out of the ring.
TEST_F(Ring, NoNewArchiveWhenTheNewestAlreadyHoldsTheCardFile) {
    ASSERT_TRUE(backupOf("version 1"));
    ASSERT_TRUE(backupOf("version 2"));
    ASSERT_EQ(archives(), "12");
    for (int retry = 0; retry < 3; ++retry) {
        EXPECT_EQ(backupOf("version 2"), std::nullopt) << "retry " << retry;
        EXPECT_EQ(archives(), "12");
    }
    EXPECT_EQ(entryOf(1), "version 1");
    EXPECT_EQ(entryOf(2), "version 2");
    // An older archive holding the same bytes is no reason to skip.
    ASSERT_TRUE(backupOf("version 3"));
    EXPECT_EQ(backupOf("version 2"), archivePath(paths, 1));
}

// Nothing but a regular file is an archive. A folder, a FIFO or a symbolic
// link at any archive name is never followed, opened or deleted: the backup
// fails naming it, before anything is written.
TEST_F(Ring, SomethingElseAtAnArchiveNameStopsTheBackup) {
    writeFile(dir.file("elsewhere"), "someone's file");
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> kinds = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directories(p + "/in"); }},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a symbolic link",
         [this](const std::string& p) {
             std::filesystem::create_symlink(dir.file("elsewhere"), p);
         }},
        {"a symbolic link",
         [this](const std::string& p) { std::filesystem::create_symlink(dir.file("nowhere"), p); }},
    };
    for (int n = 1; n <= 3; ++n) {
        for (const auto& [kind, make] : kinds) {
            SCOPED_TRACE(std::string(kind) + " at lb" + std::to_string(n));
            for (const auto& name : dir.names())
                if (name != "elsewhere") std::filesystem::remove_all(dir.file(name));
            writeFile(paths.dbPath, "card");
            // The other names hold a ring in the middle of its run.
            if (n != 2) putArchive(2, "older", clock);
            if (n != 1 && n != 2) putArchive(1, "newer", clock + 1);
            make(archivePath(paths, n));
            const auto before = dir.names();
            try {
                makeBackup(paths);
                ADD_FAILURE() << "no error";
            } catch (const IoError& e) {
                EXPECT_EQ(e.path(), archivePath(paths, n));
                EXPECT_NE(e.reason().find(kind), std::string::npos) << e.reason();
            }
            EXPECT_EQ(dir.names(), before);
            EXPECT_EQ(readWholeFile(dir.file("elsewhere")), "someone's file");
        }
    }
}

// Only "no such file" means a name is free. Any other error looking at an
// archive name or the card file stops the backup before anything is written
// or deleted.
TEST_F(Ring, AnErrorLookingAtANameIsNotAFreeName) {
    for (const std::string& failing :
         {archivePath(paths, 1), archivePath(paths, 2), archivePath(paths, 3), paths.dbPath}) {
        SCOPED_TRACE(failing);
        for (int n = 1; n <= 3; ++n)
            ::unlink(archivePath(paths, n).c_str());
        putArchive(2, "older", clock);
        putArchive(3, "newer", clock + 1);
        writeFile(paths.dbPath, "card");
        const auto before = dir.names();
        files.setPathFault({.call = PathCall::kStat, .path = failing, .error = EIO});
        EXPECT_THROW(
            {
                try {
                    if (fileExists(paths.dbPath, files)) makeBackup(paths, nullptr, files);
                } catch (const IoError& e) {
                    EXPECT_EQ(e.path(), failing);
                    EXPECT_EQ(e.reason(), std::strerror(EIO));
                    throw;
                }
            },
            IoError);
        files.setPathFault({});
        EXPECT_EQ(dir.names(), before);
        EXPECT_EQ(entryOf(2), "older");
        EXPECT_EQ(entryOf(3), "newer");
    }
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
