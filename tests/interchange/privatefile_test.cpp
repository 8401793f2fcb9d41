// Exported files: created 0600, never over a file the user has unless asked.
#include "fileutil/ioerror.h"
#include "interchange/privatefile.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale::interchange {
namespace {

using test::readFile;

// Uses lstat, so for a symlink it reports the link itself and not its target; masking with 07777
// drops the file-type bits so the result compares directly with 0600.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(PrivateFile, NewFilesAreTheOwnersOnlyWhateverTheUmask) {
    test::TempDir dir;
    const std::string path = dir.file("out.xml");
    // With the umask at 0 nothing is taken away from the creation mode, so reading 0600 afterwards
    // shows that the writer asks for 0600 itself.
    const mode_t old = ::umask(0);
    writePrivateFile(path, "secret", false);
    ::umask(old);
    EXPECT_EQ(readFile(path), "secret");
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST(PrivateFile, AnExistingFileOrLinkIsKeptUnlessOverwriteIsAsked) {
    test::TempDir dir;
    const std::string path = dir.file("out.csv");
    test::writeFile(path, "mine");
    ::chmod(path.c_str(), 0644);
    const std::string link = dir.file("link.csv");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    // The plain file and a symlink that points at it must both be refused while overwrite is
    // false, each with the same message naming the path given.
    for (const std::string& p : {path, link}) {
        try {
            writePrivateFile(p, "secret", false);
            ADD_FAILURE() << p;
        } catch (const IoError& e) {
            EXPECT_EQ(e.what(), p + ": the file exists (--force replaces it)");
        }
    }
    EXPECT_EQ(readFile(path), "mine");

    writePrivateFile(path, "secret", true);
    EXPECT_EQ(readFile(path), "secret");
    // The replaced file had 0644, so reading 0600 here shows that the new file is created fresh.
    EXPECT_EQ(modeOf(path), 0600u) << "the old file's mode does not carry over";
    // Exactly the two names remain: the link survives the replace and no other file is left in the
    // folder.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.csv", "out.csv"}));
}

TEST(PrivateFile, AFailureLeavesNoFileBehind) {
    test::TempDir dir;
    // The parent folder "missing" does not exist, so creation fails in both modes.
    const std::string path = dir.file("missing/out.xml");
    for (bool overwrite : {false, true}) {
        EXPECT_THROW(writePrivateFile(path, "secret", overwrite), IoError);
        EXPECT_TRUE(dir.names().empty());
    }
}

} // namespace
} // namespace keyvale::interchange
