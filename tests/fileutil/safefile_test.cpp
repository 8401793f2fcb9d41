// Replacing a file safely: a failure at any step leaves the old file whole
// and no temporary file behind.
#include "fileutil/safefile.h"

#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "tests/support/faultyfilesystem.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale::test {
namespace {

namespace fs = std::filesystem;

// Counts every entry, so a leftover temporary file makes the count too high.
std::size_t entriesIn(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Each test gets a fresh temporary directory. target names a file in it that does not exist yet.
// target is initialised from dir, so dir must stay declared first. files injects write faults and
// is passed only where a test needs them.
class SafeFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string target = dir.file("target");
    FaultyFileSystem files;
};

TEST_F(SafeFile, WriterFailingPartWayLeavesTheOldFile) {
    const std::string oldBytes = "the old content\n";
    // With the chunk cap of 100, failAt 100 makes the very last write fail.
    const std::string newBytes(10000, 'n'); // 100 writes of 100 bytes
    for (int failAt : {1, 2, 50, 100}) {
        SCOPED_TRACE("write " + std::to_string(failAt) + " fails");
        writeFile(target, oldBytes);
        ::chmod(target.c_str(), 0640);
        // Each write takes at most 100 bytes, so replaceFileSafely must loop over partial writes.
        // The numbered call fails with ENOSPC.
        files.setWriteFault({.failAtCall = failAt, .error = ENOSPC, .maxChunk = 100});
        try {
            replaceFileSafely(target, newBytes, std::nullopt, files);
            ADD_FAILURE() << "no error reported";
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), target);
            // The reason is the strerror text of the injected error, and the path is the target as
            // given.
            EXPECT_EQ(e.reason(), std::strerror(ENOSPC));
        }
        EXPECT_EQ(readWholeFile(target), oldBytes);
        EXPECT_EQ(modeOf(target), 0640u);
        // Only the target remains, so the temporary file was removed after the failure.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"target"});
    }
    // The same cap without a fault writes the whole file.
    files.setWriteFault({.maxChunk = 100});
    replaceFileSafely(target, newBytes, std::nullopt, files);
    EXPECT_EQ(readWholeFile(target), newBytes);
}

TEST_F(SafeFile, FailedFirstWriteCreatesNothing) {
    // Even when the first write fails there is no target yet, and no temporary file may be left
    // either.
    files.setWriteFault({.failAtCall = 1});
    EXPECT_THROW(replaceFileSafely(target, "new", std::nullopt, files), IoError);
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(SafeFile, ModeIsKeptOrOwnerOnly) {
    // A zero umask means the 0600 comes from replaceFileSafely itself, not from masking. The old
    // umask is restored afterwards.
    const mode_t oldUmask = ::umask(0);
    replaceFileSafely(target, "new file");
    EXPECT_EQ(modeOf(target), 0600u);
    // Every mode set is kept on replacement, including 0400, which has no write bit at all.
    for (mode_t m : {0640u, 0604u, 0400u}) {
        ::chmod(target.c_str(), m);
        replaceFileSafely(target, "replaced");
        EXPECT_EQ(modeOf(target), m);
    }
    ::umask(oldUmask);
    EXPECT_EQ(readWholeFile(target), "replaced");
}

// A file of another user, replaced by root, stays that user's; a new file may
// be given an owner. Only root may give files away.
TEST_F(SafeFile, OwnerAndGroupAreKeptOrGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give files away";
    writeFile(target, "old");
    // The ids need not belong to real users, and chown to them succeeds only for root.
    ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
    replaceFileSafely(target, "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);

    const std::string fresh = dir.file("fresh");
    // FileOwner gives the new file its owner and group.
    replaceFileSafely(fresh, "new", FileOwner{5151, 5252});
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 5151u);
    EXPECT_EQ(st.st_gid, 5252u);
}

TEST_F(SafeFile, PathWithoutDirectoryPart) {
    // The test changes into the temporary directory and back, so a bare name resolves there and no
    // later test runs elsewhere.
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    replaceFileSafely("plain.txt", "one");
    replaceFileSafely("plain.txt", "two");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(readWholeFile(dir.file("plain.txt")), "two");
}

TEST_F(SafeFile, FailuresBeforeAndAtTheRenameLeaveNoTrace) {
    // occupied holds a subdirectory, so it is not empty and nothing can be renamed over it.
    std::filesystem::create_directories(dir.file("occupied/inside"));
    writeFile(dir.file("plainfile"), "x");
    struct Case {
        std::string path;
        const char* what;
    };
    const Case cases[] = {
        {dir.file("occupied"), "a directory in the target's place: the rename fails"},
        {dir.file("missing/target"), "the directory does not exist"},
        {dir.file("plainfile/target"), "the directory part is a file"},
        {"", "no name at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            replaceFileSafely(c.path, "new");
            ADD_FAILURE() << "no error reported";
        } catch (const IoError& e) {
            // The error names the path exactly as given, even the empty one.
            EXPECT_EQ(e.path(), c.path);
            EXPECT_FALSE(e.reason().empty());
        }
        // Each failure leaves only the two prepared entries.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"occupied", "plainfile"}));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("occupied/inside")));
}

TEST_F(SafeFile, NewFileIsForItsOwnerOnlyAndAReplacedOneKeepsItsMode) {
    const std::string path = dir.file("card.kvn");
    replaceFileSafely(path, "one");
    EXPECT_EQ(readWholeFile(path), "one");
    EXPECT_EQ(modeOf(path), 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    replaceFileSafely(path, "two");
    EXPECT_EQ(readWholeFile(path), "two");
    EXPECT_EQ(modeOf(path), 0640u);
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file is left";
}

// A card file kept elsewhere through a link stays there and stays linked.
TEST_F(SafeFile, ReplacingThroughASymbolicLinkUpdatesTheFileItLeadsTo) {
    fs::create_directory(dir.path() / "sync");
    const std::string real = dir.file("sync/card.kvn");
    const std::string link = dir.file("card.kvn");
    replaceFileSafely(real, "old");
    // The relative link target resolves against the link's own directory, here sync/card.kvn.
    fs::create_symlink("sync/card.kvn", link);

    // Replacing through the link must change the file it leads to and leave the link itself in
    // place.
    replaceFileSafely(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readWholeFile(real), "new");
    EXPECT_EQ(readWholeFile(link), "new");
    // No temporary file is left in sync either.
    EXPECT_EQ(entriesIn(dir.path() / "sync"), 1u);
}

TEST_F(SafeFile, FailureLeavesWhatWasThereAndNamesThePath) {
    const std::string missingDir = dir.file("no/such/dir/card.kvn");
    try {
        replaceFileSafely(missingDir, "x");
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), missingDir);
    }

    // A directory in the file's place cannot be renamed over.
    const std::string taken = dir.file("taken");
    fs::create_directory(taken);
    fs::create_directory(dir.path() / "taken" / "inside");
    EXPECT_THROW(replaceFileSafely(taken, "x"), IoError);
    EXPECT_TRUE(fs::is_directory(dir.path() / "taken" / "inside"));
    // Only the directory itself remains in the temporary directory.
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "the temporary file is removed";
}

} // namespace
} // namespace keyvale::test
