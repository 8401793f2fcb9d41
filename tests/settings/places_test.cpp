// Where the settings file and the default card file go: beside a program the
// user may write to, else in the user's configuration and data folders.
#include "settings/places.h"

#include "fileutil/ioerror.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sys/stat.h>

namespace keyvale::test {
namespace {

// One row of the table below: a label for the trace, the facts handed to choosePlaces, and the two
// folders it must return.
struct PlaceCase {
    const char* what;
    PlaceFacts facts;
    std::string settingsDir;
    std::string cardDir;
};

// The cases show the rule: stay beside the program only if its folder is writable and not /usr or
// below it, compared as path text, so /usrlocal and /usr/../opt count as outside; otherwise
// absolute XDG values are used with trailing slashes cut, and relative ones fall back on
// home/.config and home/.local/share.
TEST(ChoosePlaces, BesideTheProgramOnlyWhenItsFolderIsTheUsersOutsideUsr) {
    const std::string cfg = "/home/u/.config/keyvale", data = "/home/u/.local/share/keyvale";
    const PlaceCase cases[] = {
        {"writable build folder",
         {"/home/u/src/build", true, "/home/u", "", ""},
         "/home/u/src/build",
         "/home/u/src/build"},
        {"install under the home",
         {"/home/u/.local/bin", true, "/home/u", "/x", "/y"},
         "/home/u/.local/bin",
         "/home/u/.local/bin"},
        {"writable, outside /usr, no home known",
         {"/opt/kv", true, "", "", ""},
         "/opt/kv",
         "/opt/kv"},
        {"/usr/bin writable (root)", {"/usr/bin", true, "/home/u", "", ""}, cfg, data},
        {"/usr/local/bin writable (sudo)",
         {"/usr/local/bin", true, "/root", "", ""},
         "/root/.config/keyvale",
         "/root/.local/share/keyvale"},
        {"/usr itself", {"/usr", true, "/home/u", "", ""}, cfg, data},
        {"/usr/../opt is not under /usr",
         {"/usr/../opt/kv", true, "/home/u", "", ""},
         "/usr/../opt/kv",
         "/usr/../opt/kv"},
        {"/usrlocal is not /usr",
         {"/usrlocal/bin", true, "/home/u", "", ""},
         "/usrlocal/bin",
         "/usrlocal/bin"},
        {"read-only folder", {"/media/cd/keyvale", false, "/home/u", "", ""}, cfg, data},
        {"XDG variables",
         {"/usr/bin", false, "/home/u", "/cfg", "/data"},
         "/cfg/keyvale",
         "/data/keyvale"},
        {"XDG variables with trailing slashes",
         {"/usr/bin", false, "/home/u", "/cfg//", "/d/"},
         "/cfg/keyvale",
         "/d/keyvale"},
        {"relative XDG variables are ignored",
         {"/usr/bin", false, "/home/u/", "cfg", "./d"},
         cfg,
         data},
        {"only one XDG variable",
         {"/usr/bin", false, "/home/u", "", "/data"},
         cfg,
         "/data/keyvale"},
        {"XDG variables need no home",
         {"/usr/bin", false, "", "/c", "/d"},
         "/c/keyvale",
         "/d/keyvale"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Places p = choosePlaces(c.facts);
        EXPECT_EQ(p.settingsDir, c.settingsDir);
        EXPECT_EQ(p.cardDir, c.cardDir);
        // besideProgram is expected exactly when the expected settings folder equals the program
        // folder, so the rows need no separate flag.
        EXPECT_EQ(p.besideProgram, c.settingsDir == c.facts.programDir);
    }
}

TEST(ChoosePlaces, NoHomeAndNoUsableXdgIsAnError) {
    // A relative home counts the same as no home.
    for (const char* home : {"", "relative/home"}) {
        SCOPED_TRACE(home);
        EXPECT_THROW(choosePlaces({"/usr/bin", false, home, "", ""}), std::runtime_error);
        // One absolute XDG value is not enough, because the missing one would still have to come
        // from the home.
        EXPECT_THROW(choosePlaces({"/usr/bin", false, home, "/c", ""}), std::runtime_error);
    }
}

// Uses stat and returns the whole mode, file type included, so S_ISDIR can be tested; callers mask
// with 07777 for the permission bits.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    // The previous value is saved only if the variable was set, so the destructor can tell unset
    // apart from set to empty.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // Destructors run in reverse order of declaration, so stacked ScopedEnv objects put the
    // environment back layer by layer.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after a later ScopedEnv had
    // changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(FindPlaces, AnInstalledProgramGetsPrivateFoldersUnderTheHome) {
    TempDir home;
    ScopedEnv h("HOME", home.path().string());
    ScopedEnv c("XDG_CONFIG_HOME", "");
    // An empty XDG_CONFIG_HOME and a relative XDG_DATA_HOME both fall back on HOME.
    ScopedEnv d("XDG_DATA_HOME", "not/absolute");
    const Places p = findPlaces("/usr/bin");
    EXPECT_FALSE(p.besideProgram);
    EXPECT_EQ(p.settingsDir, home.file(".config/keyvale"));
    EXPECT_EQ(p.cardDir, home.file(".local/share/keyvale"));
    // Every missing level is created, including the shared parents .config and .local, and each
    // gets 0700.
    for (const char* made :
         {".config", ".config/keyvale", ".local", ".local/share", ".local/share/keyvale"}) {
        SCOPED_TRACE(made);
        EXPECT_TRUE(S_ISDIR(modeOf(home.file(made))));
        EXPECT_EQ(modeOf(home.file(made)) & 07777, 0700u);
    }
    // A second start finds them and changes nothing.
    ::chmod(home.file(".config").c_str(), 0755);
    EXPECT_EQ(findPlaces("/usr/bin").settingsDir, p.settingsDir);
    // The mode set by chmod is still there after the second call, so a folder that already exists
    // is not changed.
    EXPECT_EQ(modeOf(home.file(".config")) & 07777, 0755u);
}

// A fresh temporary folder is writable and not under /usr, so everything stays beside the program
// and the home stays empty.
TEST(FindPlaces, AWritableProgramFolderKeepsEverythingBesideItAndCreatesNothing) {
    TempDir program, home;
    ScopedEnv h("HOME", home.path().string());
    const Places p = findPlaces(program.path().string());
    EXPECT_TRUE(p.besideProgram);
    EXPECT_EQ(p.settingsDir, program.path().string());
    EXPECT_EQ(p.cardDir, program.path().string());
    EXPECT_TRUE(home.names().empty());
}

TEST(FindPlaces, AFileWhereAFolderMustGoIsAClearError) {
    TempDir home;
    // A regular file named .config sits where a folder must be created.
    writeFile(home.file(".config"), "not a folder");
    ScopedEnv h("HOME", home.path().string());
    ScopedEnv c("XDG_CONFIG_HOME", "");
    try {
        findPlaces("/usr/bin");
        FAIL() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.path(), home.file(".config"));
    }
}

TEST(MakePrivateDirs, CreatesTheMissingPartsOnly) {
    TempDir t;
    // A trailing slash is accepted, and every folder made on the way, such as the top one "a",
    // gets 0700.
    makePrivateDirs(t.file("a/b/c/"));
    EXPECT_EQ(modeOf(t.file("a/b/c")) & 07777, 0700u);
    EXPECT_EQ(modeOf(t.file("a")) & 07777, 0700u);
    // A second call on folders that already exist does not throw.
    EXPECT_NO_THROW(makePrivateDirs(t.file("a/b/c")));
}

} // namespace
} // namespace keyvale::test
