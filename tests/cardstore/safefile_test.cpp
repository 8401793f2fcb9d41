/*
 * Checks that replaceFileSafely writes the whole new content and leaves no temporary file behind.
 * A new file gets mode 0600, while a replaced file keeps its mode. A path that is a symbolic link
 * is written through to its target, and the link stays. A failure throws IoError naming the path,
 * and whatever was at that path is left as it was. gtest builds a fresh SafeFile fixture for each
 * test, so every test runs in its own empty TempDir and counts its entries from zero.
 */
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/safefile.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace keyvale {
namespace {

namespace fs = std::filesystem;

// Used for results, so on a failed stat the EXPECT records the failure and the zeroed st makes the
// result 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type
    // bits, so a regular file with st_mode 0100600 yields 0600.
    return st.st_mode & 07777;
}

// directory_iterator skips "." and "..", so the count is of real entries only; the tests use it to
// show no temporary file remains.
std::size_t entriesIn(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class SafeFile : public testing::Test {
protected:
    test::TempDir dir;
};

TEST_F(SafeFile, NewFileIsForItsOwnerOnlyAndAReplacedOneKeepsItsMode) {
    const std::string path = dir.file("card.kvn");
    replaceFileSafely(path, "one");
    EXPECT_EQ(readWholeFile(path), "one");
    EXPECT_EQ(modeOf(path), 0600u);

    // Changing the mode away from 0600 shows the next replace copies the existing mode instead of
    // applying its own default.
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
    // A relative link target is resolved against the link's own directory, so "sync/card.kvn"
    // leads to the real file from dir.
    fs::create_symlink("sync/card.kvn", link);

    replaceFileSafely(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readWholeFile(real), "new");
    EXPECT_EQ(readWholeFile(link), "new");
    // A single entry in sync means the temporary file was made and removed there.
    EXPECT_EQ(entriesIn(dir.path() / "sync"), 1u);
}

TEST_F(SafeFile, FailureLeavesWhatWasThereAndNamesThePath) {
    // The parent directories do not exist, so not even the temporary file can be created.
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
    // Only "taken" remains in dir.
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "the temporary file is removed";
}

} // namespace
} // namespace keyvale
