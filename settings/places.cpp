#include "settings/places.h"

#include "fileutil/ioerror.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace keyvale {

namespace {

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

std::string withoutTrailingSlashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// The XDG variable when it is usable, else `fallback` under the home folder.
std::string baseDir(const std::string& xdg, const std::string& home, const char* fallback) {
    if (isAbsolute(xdg)) return withoutTrailingSlashes(xdg);
    if (!isAbsolute(home))
        throw std::runtime_error("Не найдена домашняя папка: задайте HOME, чтобы Keyvale "
                                 "мог хранить настройки");
    return withoutTrailingSlashes(home) + fallback;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// $HOME when it is an absolute path, else the account's home folder.
std::string homeDir() {
    std::string home = environment("HOME");
    if (isAbsolute(home)) return home;
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

} // namespace

bool isUnderUsr(const std::string& dir) {
    const std::string d = std::filesystem::path(dir).lexically_normal().string();
    return d == "/usr" || d.starts_with("/usr/");
}

Places choosePlaces(const PlaceFacts& facts) {
    if (facts.programDirWritable && !isUnderUsr(facts.programDir))
        return {facts.programDir, facts.programDir, true};
    return {baseDir(facts.xdgConfigHome, facts.home, "/.config") + "/keyvale",
            baseDir(facts.xdgDataHome, facts.home, "/.local/share") + "/keyvale", false};
}

Places findPlaces(const std::string& programDir) {
    PlaceFacts facts;
    facts.programDir = programDir;
    // access() also says no on a read-only file system, where even root cannot write.
    facts.programDirWritable = ::access(programDir.c_str(), W_OK) == 0;
    if (!facts.programDirWritable || isUnderUsr(programDir)) {
        facts.home = homeDir();
        facts.xdgConfigHome = environment("XDG_CONFIG_HOME");
        facts.xdgDataHome = environment("XDG_DATA_HOME");
    }
    Places places = choosePlaces(facts);
    if (!places.besideProgram) {
        makePrivateDirs(places.settingsDir);
        makePrivateDirs(places.cardDir);
    }
    return places;
}

void makePrivateDirs(const std::string& dir) {
    std::string sofar;
    std::size_t from = 0;
    while (from <= dir.size()) {
        std::size_t slash = dir.find('/', from);
        if (slash == std::string::npos) slash = dir.size();
        sofar = dir.substr(0, slash);
        from = slash + 1;
        if (sofar.empty()) continue; // the root
        if (::mkdir(sofar.c_str(), 0700) == 0) continue;
        const int err = errno;
        struct stat st {};
        if (err == EEXIST && ::stat(sofar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        throw IoError::fromErrno(sofar, err == EEXIST ? ENOTDIR : err);
    }
}

} // namespace keyvale
