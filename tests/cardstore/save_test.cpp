// The save at exit: archive of the previous card file, then the safe replace.
#include "tests/cardstore/zipcheck.h"

#include "cardstore/backup.h"
#include "cardstore/cardfile.h"
#include "cardstore/cardtext.h"
#include "cardstore/save.h"
#include "cardstore/zip.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "tests/support/cardlines.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale::test {
namespace {

karts_t sampleTable(int sections, unsigned seed) {
    std::mt19937 rng(seed);
    karts_t karts;
    for (int i = 0; i < sections; ++i) {
        const std::int32_t parent = i == 0 ? 0 : static_cast<std::int32_t>(rng() % (i + 1));
        tkart& k = karts[appendSection(karts, parent) - 1];
        k.name = "Раздел " + std::to_string(i);
        k.rows.clear();
        for (int r = 0; r < 10; ++r)
            k.rows.push_back({"Поле " + std::to_string(r),
                              std::to_string(rng()) + "-" + std::to_string(rng()),
                              static_cast<std::uint8_t>(rng() % 4)});
        k.notes = i % 2 ? "заметка\nвторая строка\n" : "";
        k.expanded = i % 3 == 0;
    }
    return karts;
}

// The table a card file holds, read the way the program opens it.
karts_t tableIn(const std::string& path, const KeyTable& key) {
    const auto lines = readCardFile(path, key);
    karts_t karts;
    if (!lines) {
        ADD_FAILURE() << path << ": the check lines do not match";
    } else if (const auto err = readCardText(*lines, karts)) {
        ADD_FAILURE() << path << ": line " << err->line << ": " << err->reason;
    }
    return karts;
}

bool hasTempFiles(const TempDir& dir) {
    for (const auto& n : dir.names())
        if (n.find(".tmp-") != std::string::npos) return true;
    return false;
}

class Save : public ::testing::Test {
protected:
    TempDir dir;
    CardPaths paths = splitCardPath(dir.file("cards.kvn"));
    KeyTable key = deriveKeyTable("пароль");
    FaultyFileSystem files;
};

TEST_F(Save, NewCardFileReadsBackAndIsOwnerOnly) {
    const karts_t karts = sampleTable(30, 1);
    saveCard(karts, key, paths);
    EXPECT_EQ(tableIn(paths.dbPath, key), karts);
    EXPECT_EQ(modeOf(paths.dbPath), 0600u);
    // No previous file, so no archive.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"cards.kvn"});
}

TEST_F(Save, SecondSaveArchivesThePreviousFileAndKeepsPermissions) {
    const karts_t first = sampleTable(5, 1), second = sampleTable(7, 2);
    saveCard(first, key, paths);
    const std::string firstBytes = readWholeFile(paths.dbPath);
    ASSERT_EQ(::chmod(paths.dbPath.c_str(), 0640), 0);

    saveCard(second, key, paths);
    EXPECT_EQ(tableIn(paths.dbPath, key), second);
    EXPECT_EQ(modeOf(paths.dbPath), 0640u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards.kvn", "lb1.zip"}));

    // Unpacking the archive restores the first save, which opens as before.
    const ArchiveSeen seen = readWithPython(archivePath(paths, 1));
    ASSERT_EQ(seen.entries.size(), 1u);
    EXPECT_TRUE(seen.entries[0].data == firstBytes);
    const std::string restored = dir.file("restored.kvn");
    writeFile(restored, seen.entries[0].data);
    EXPECT_EQ(tableIn(restored, key), first);
}

TEST_F(Save, AllArchiveNamesTakenStillSavesTheCardFileAndFreesOne) {
    saveCard(sampleTable(2, 1), key, paths);
    const std::string previous = readWholeFile(paths.dbPath);
    for (int n = 1; n <= 3; ++n)
        writeFile(archivePath(paths, n), "archive " + std::to_string(n));
    const karts_t karts = sampleTable(3, 2);
    saveCard(karts, key, paths);
    EXPECT_EQ(tableIn(paths.dbPath, key), karts);
    // None of them is an archive of this card file: the ring starts again at lb1.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards.kvn", "lb1.zip", "lb3.zip"}));
    EXPECT_TRUE(readWithPython(archivePath(paths, 1)).entries.at(0).data == previous);
    EXPECT_EQ(readWholeFile(archivePath(paths, 3)), "archive 3");
}

// Saving again after the card file could not be written (a full disk, then
// a retry at close) makes no further archive: the version before stays.
TEST_F(Save, FailedRetriesKeepTheOlderVersion) {
    const karts_t v1 = sampleTable(3, 1), v2 = sampleTable(4, 2), v3 = sampleTable(5, 3);
    saveCard(v1, key, paths);
    const std::string v1Bytes = readWholeFile(paths.dbPath);
    saveCard(v2, key, paths);
    const std::string v2Bytes = readWholeFile(paths.dbPath);
    files.setPathFault({.call = PathCall::kRename, .path = paths.dbPath, .error = ENOSPC});
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_THROW(saveCard(v3, key, paths, nullptr, files), IoError) << "attempt " << attempt;
    files.setPathFault({});
    EXPECT_TRUE(readWholeFile(paths.dbPath) == v2Bytes);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards.kvn", "lb1.zip", "lb2.zip"}));
    EXPECT_TRUE(readWithPython(archivePath(paths, 1)).entries.at(0).data == v1Bytes);
    EXPECT_TRUE(readWithPython(archivePath(paths, 2)).entries.at(0).data == v2Bytes);

    saveCard(v3, key, paths);
    EXPECT_EQ(tableIn(paths.dbPath, key), v3);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards.kvn", "lb1.zip", "lb2.zip"}));
}

// A card file that is no regular file is refused at once, before the ring is
// touched: a FIFO would block the save for ever, a device fill the memory.
TEST_F(Save, ACardFileThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(paths.dbPath.c_str(), 0600), 0);
    try {
        saveCard(sampleTable(1, 1), key, paths);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), paths.dbPath);
        EXPECT_EQ(e.reason(), "a FIFO, not a regular file");
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{"cards.kvn"});
}

TEST_F(Save, SomethingElseAtAnArchiveNameLeavesTheCardFileAsItWas) {
    saveCard(sampleTable(2, 1), key, paths);
    const std::string before = readWholeFile(paths.dbPath);
    std::filesystem::create_directory(archivePath(paths, 2));
    try {
        saveCard(sampleTable(3, 2), key, paths);
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), archivePath(paths, 2));
    }
    EXPECT_TRUE(readWholeFile(paths.dbPath) == before);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards.kvn", "lb2.zip"}));
}

// Temporary files that killed saves left beside the card file and the
// archives go at the next save: only our exact names, only regular files of
// this user, only when untouched for ten minutes.
TEST_F(Save, StaleTemporaryFilesOfKilledSavesAreRemoved) {
    saveCard(sampleTable(2, 1), key, paths);
    const std::time_t old = std::time(nullptr) - 11 * 60;
    auto make = [&](const std::string& name, std::time_t when) {
        writeFile(dir.file(name), "left behind");
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    };
    make("cards.kvn.tmp-Ab3xZ9", old);
    make("lb1.zip.tmp-q1W2e3", old);
    make("lb3.zip.tmp-000000", old);
    make("cards.kvn.tmp-Fresh1", std::time(nullptr) - 60); // may be a save running now
    make("cards.kvn.tmp-ab3", old);                        // not our pattern
    make("cards.kvn.tmp-Ab3xZ9x", old);
    make("cards.kvn.tmp-Ab3x.9", old);
    make("other.kvn.tmp-Ab3xZ9", old); // another card file's
    make("target", old);
    std::filesystem::create_symlink("target", dir.file("cards.kvn.tmp-Link01"));
    std::filesystem::create_directory(dir.file("cards.kvn.tmp-Dir001"));
    std::vector<std::string> kept = {"cards.kvn.tmp-Fresh1",  "cards.kvn.tmp-ab3",
                                     "cards.kvn.tmp-Ab3xZ9x", "cards.kvn.tmp-Ab3x.9",
                                     "other.kvn.tmp-Ab3xZ9",  "target",
                                     "cards.kvn.tmp-Link01",  "cards.kvn.tmp-Dir001"};
    if (::geteuid() == 0) {
        // Another user's file of our pattern is not ours to remove.
        make("cards.kvn.tmp-Other1", old);
        ASSERT_EQ(::lchown(dir.file("cards.kvn.tmp-Other1").c_str(), 4242, 4242), 0);
        kept.push_back("cards.kvn.tmp-Other1");
    }
    saveCard(sampleTable(3, 2), key, paths);
    kept.insert(kept.end(), {"cards.kvn", "lb1.zip"});
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(dir.names(), kept);
    EXPECT_EQ(readWholeFile(dir.file("target")), "left behind");
}

// A card file of another user, saved by root (a recovery with sudo), stays
// that user's, and so does the archive of it.
TEST_F(Save, OwnerAndGroupAreKeptAndGivenToTheArchive) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give files away";
    saveCard(sampleTable(2, 1), key, paths);
    ASSERT_EQ(::chown(paths.dbPath.c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(paths.dbPath.c_str(), 0640), 0);
    saveCard(sampleTable(3, 2), key, paths);
    for (const std::string& path : {paths.dbPath, archivePath(paths, 1)}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u) << path;
        EXPECT_EQ(st.st_gid, 4343u) << path;
    }
    EXPECT_EQ(modeOf(paths.dbPath), 0640u);
    EXPECT_EQ(modeOf(archivePath(paths, 1)), 0600u);
}

TEST_F(Save, BackslashIsPartOfTheFileNameOnDisk) {
    // "x\y.kvn" is one file here; its archives go to "x\lb1.zip" beside it.
    const CardPaths p = splitCardPath(dir.file("x\\y.kvn"));
    saveCard(sampleTable(2, 1), key, p);
    const karts_t karts = sampleTable(3, 2);
    saveCard(karts, key, p);
    EXPECT_EQ(tableIn(p.dbPath, key), karts);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"x\\lb1.zip", "x\\y.kvn"}));
}

// Lowers the largest file this process may write; writes past it fail with
// EFBIG, as on a full disk. Root is held to it too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

enum class Failure {
    kDirectoryNotWritable,
    kArchiveWriterFailsPartWay,
    kCardWriterFailsAfterTheArchive,
    kNoRoomForTheArchive,
};

const char* nameOf(Failure f) {
    switch (f) {
    case Failure::kDirectoryNotWritable:
        return "DirectoryNotWritable";
    case Failure::kArchiveWriterFailsPartWay:
        return "ArchiveWriterFailsPartWay";
    case Failure::kCardWriterFailsAfterTheArchive:
        return "CardWriterFailsAfterTheArchive";
    case Failure::kNoRoomForTheArchive:
        return "NoRoomForTheArchive";
    }
    return "";
}

void PrintTo(Failure f, std::ostream* os) {
    *os << nameOf(f);
}

class SaveFailure : public Save, public ::testing::WithParamInterface<Failure> {
protected:
    karts_t oldKarts = sampleTable(500, 3);
    karts_t newKarts = sampleTable(1, 4);
    std::string oldBytes;

    void SetUp() override {
        saveCard(oldKarts, key, paths);
        oldBytes = readWholeFile(paths.dbPath);
    }
    void TearDown() override { ::chmod(dir.path().c_str(), 0700); }
};

TEST_P(SaveFailure, OldCardFileStaysWhole) {
    std::optional<FileSizeLimit> limit;
    std::string failingPath = archivePath(paths, 1);
    bool archiveKept = false;
    // The archive is stored or deflated the same way whatever its time.
    const std::size_t archiveSize = zipSingleEntry(paths.dbName, oldBytes, 0).size();
    const std::size_t newSize = encodeCardFile(buildCardText(newKarts), key).size();
    ASSERT_LT(newSize * 4, archiveSize);

    switch (GetParam()) {
    case Failure::kDirectoryNotWritable:
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(dir.path().c_str(), 0500), 0);
        } else {
            // Root writes into any directory whatever its mode bits; a file
            // size limit of 0 stops every write for root too.
            limit.emplace(0);
        }
        break;
    case Failure::kArchiveWriterFailsPartWay:
        files.setWriteFault({.failAtCall = 3, .error = ENOSPC, .maxChunk = 64});
        break;
    case Failure::kCardWriterFailsAfterTheArchive:
        files.setWriteFault({.failAtCall = static_cast<int>((archiveSize + 63) / 64) + 2,
                             .error = ENOSPC,
                             .maxChunk = 64});
        failingPath = paths.dbPath;
        archiveKept = true;
        break;
    case Failure::kNoRoomForTheArchive:
        // Room for the new card file but not for the archive: the archive's
        // failure alone must stop the save.
        limit.emplace((archiveSize + newSize) / 2);
        break;
    }

    try {
        saveCard(newKarts, key, paths, nullptr, files);
        ADD_FAILURE() << "no error reported";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), failingPath);
        EXPECT_FALSE(e.reason().empty());
    }
    limit.reset();
    ::chmod(dir.path().c_str(), 0700);

    EXPECT_TRUE(readWholeFile(paths.dbPath) == oldBytes) << "the old card file changed";
    EXPECT_EQ(tableIn(paths.dbPath, key), oldKarts);
    EXPECT_FALSE(hasTempFiles(dir));
    if (archiveKept) {
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"cards.kvn", "lb1.zip"}));
        const ArchiveSeen seen = readWithPython(archivePath(paths, 1));
        ASSERT_EQ(seen.entries.size(), 1u);
        EXPECT_TRUE(seen.entries[0].data == oldBytes);
    } else {
        EXPECT_EQ(dir.names(), std::vector<std::string>{"cards.kvn"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFailure,
                         ::testing::Values(Failure::kDirectoryNotWritable,
                                           Failure::kArchiveWriterFailsPartWay,
                                           Failure::kCardWriterFailsAfterTheArchive,
                                           Failure::kNoRoomForTheArchive),
                         [](const auto& info) { return nameOf(info.param); });

} // namespace
} // namespace keyvale::test
