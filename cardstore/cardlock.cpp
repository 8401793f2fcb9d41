#include "cardstore/cardlock.h"

#include "cardstore/md5.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace keyvale {

namespace {

// A folder only this user can enter: a lock in a folder others can write
// could be faked or removed by them.
bool privateFolder(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string lockFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && privateFolder(runtime))
        return runtime;
    const std::string dir = "/tmp/keyvale-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw IoError::fromErrno(dir, errno);
    if (!privateFolder(dir)) throw IoError(dir, "the folder is not private to this user");
    return dir;
}

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    // A card file not made yet: its folder's real path and its name.
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::realpath(dir.c_str(), buf)) return std::string(buf) + "/" + name;
    return path;
}

std::string firstLine(const std::string& path, std::size_t max) {
    std::string text;
    try {
        text = readWholeFile(path).substr(0, max);
    } catch (const IoError&) {
        return {};
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// What QSysInfo gives for the machine and the boot on Linux.
std::string machineId() {
    std::string id = firstLine("/etc/machine-id", 32);
    return id.empty() ? firstLine("/var/lib/dbus/machine-id", 32) : id;
}
std::string bootId() {
    return firstLine("/proc/sys/kernel/random/boot_id", 36);
}
std::string hostName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

// The file name of the program a process runs; "/ERROR/" when it cannot be
// read, which never matches a name (as Qt has it).
std::string processName(long long pid) {
    char buf[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return "/ERROR/";
    std::string target(buf, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target.substr(target.rfind('/') + 1);
}

std::string contents() {
    const long long pid = ::getpid();
    return std::to_string(pid) + "\n" + processName(pid) + "\n" + hostName() + "\n" + machineId() +
           "\n" + bootId() + "\n";
}

struct LockInfo {
    long long pid = 0;
    std::string appname, hostname, hostid, bootid;
};

std::optional<LockInfo> readInfo(const std::string& path) {
    std::string text;
    try {
        text = readWholeFile(path);
    } catch (const IoError&) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size() && lines.size() < 5) {
        const auto end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    lines.resize(5);
    LockInfo info;
    char* end = nullptr;
    errno = 0;
    info.pid = std::strtoll(lines[0].c_str(), &end, 10);
    if (lines[0].empty() || *end != '\0' || errno != 0 || info.pid <= 0) return std::nullopt;
    info.appname = lines[1];
    info.hostname = lines[2];
    info.hostid = lines[3];
    info.bootid = lines[4];
    return info;
}

bool processRunning(long long pid, const std::string& appname) {
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) return false;
    // The number may have gone to another program since.
    const std::string name = processName(pid);
    return name == appname.substr(appname.rfind('/') + 1);
}

// A lock whose holder on this machine is gone, or is from before a reboot.
bool apparentlyStale(const std::string& path) {
    const auto info = readInfo(path);
    if (!info) return false;
    bool sameHost = info->hostname.empty() || info->hostname == hostName();
    if (!info->hostid.empty()) {
        const std::string ours = machineId();
        if (!ours.empty()) sameHost = ours == info->hostid;
    }
    if (!sameHost) return false;
    if (!info->bootid.empty() && info->bootid != bootId()) return true;
    return !processRunning(info->pid, info->appname);
}

// Both kinds of lock, as Qt takes them: flock for this machine, fcntl for
// network file systems. Nobody can remove a lock file held this way.
bool nativeLocks(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == -1) return false;
    struct flock f {};
    f.l_type = F_WRLCK;
    f.l_whence = SEEK_SET;
    f.l_start = 0;
    f.l_len = 0;
    return ::fcntl(fd, F_SETLK, &f) != -1;
}

bool removeStale(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool removed = nativeLocks(fd) && ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

std::string cardLockPath(const std::string& cardPath) {
    return lockFolder() + "/keyvale-" + md5Hex(realPath(cardPath)) + ".lock";
}

bool CardLock::tryLock() {
    if (fd_ >= 0) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            nativeLocks(fd); // as Qt: without them the lock still holds, it is only easier to steal
            const std::string text = contents();
            if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
                const int err = errno ? errno : EIO;
                ::unlink(path_.c_str());
                ::close(fd);
                throw IoError::fromErrno(path_, err);
            }
            ::fdatasync(fd);
            fd_ = fd;
            return true;
        }
        if (errno != EEXIST) throw IoError::fromErrno(path_, errno);
        if (!apparentlyStale(path_)) return false;
        // Two takers of one stale lock must not both remove it.
        CardLock removal(path_ + ".rmlock");
        if (!removal.tryLock() || !apparentlyStale(path_) || !removeStale(path_)) return false;
    }
    return false;
}

void CardLock::unlock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

} // namespace keyvale
