// Replacing a file safely: a failure at any step leaves the old file whole
// and no temporary file behind.
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/safefile.h"
#include "support/faultyfilesystem.h"
#include "support/tempdir.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale::test {
namespace {

mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class SafeReplace : public ::testing::Test {
protected:
    TempDir dir;
    std::string target = dir.file("target");
    FaultyFileSystem files;
};

TEST_F(SafeReplace, WriterFailingPartWayLeavesTheOldFile) {
    const std::string oldBytes = "the old content\n";
    const std::string newBytes(10000, 'n'); // 100 writes of 100 bytes
    for (int failAt : {1, 2, 50, 100}) {
        SCOPED_TRACE("write " + std::to_string(failAt) + " fails");
        writeFile(target, oldBytes);
        ::chmod(target.c_str(), 0640);
        files.setWriteFault({.failAtCall = failAt, .error = ENOSPC, .maxChunk = 100});
        try {
            replaceFileSafely(target, newBytes, std::nullopt, files);
            ADD_FAILURE() << "no error reported";
        } catch (const IoError& e) {
            EXPECT_EQ(e.path(), target);
            EXPECT_EQ(e.reason(), std::strerror(ENOSPC));
        }
        EXPECT_EQ(readWholeFile(target), oldBytes);
        EXPECT_EQ(modeOf(target), 0640u);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"target"});
    }
    // The same cap without a fault writes the whole file.
    files.setWriteFault({.maxChunk = 100});
    replaceFileSafely(target, newBytes, std::nullopt, files);
    EXPECT_EQ(readWholeFile(target), newBytes);
}

TEST_F(SafeReplace, FailedFirstWriteCreatesNothing) {
    files.setWriteFault({.failAtCall = 1});
    EXPECT_THROW(replaceFileSafely(target, "new", std::nullopt, files), IoError);
    EXPECT_TRUE(dir.names().empty());
}

TEST_F(SafeReplace, ModeIsKeptOrOwnerOnly) {
    const mode_t oldUmask = ::umask(0);
    replaceFileSafely(target, "new file");
    EXPECT_EQ(modeOf(target), 0600u);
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
TEST_F(SafeReplace, OwnerAndGroupAreKeptOrGiven) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give files away";
    writeFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), 4242, 4343), 0);
    replaceFileSafely(target, "new");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);

    const std::string fresh = dir.file("fresh");
    replaceFileSafely(fresh, "new", FileOwner{5151, 5252});
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 5151u);
    EXPECT_EQ(st.st_gid, 5252u);
}

TEST_F(SafeReplace, PathWithoutDirectoryPart) {
    const std::string cwd = std::filesystem::current_path();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    replaceFileSafely("plain.txt", "one");
    replaceFileSafely("plain.txt", "two");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"plain.txt"});
    EXPECT_EQ(readWholeFile(dir.file("plain.txt")), "two");
}

TEST_F(SafeReplace, FailuresBeforeAndAtTheRenameLeaveNoTrace) {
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
            EXPECT_EQ(e.path(), c.path);
            EXPECT_FALSE(e.reason().empty());
        }
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"occupied", "plainfile"}));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("occupied/inside")));
}

} // namespace
} // namespace keyvale::test
