#include "fileutil/safefile.h"

#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale {

namespace {

// mkostemp replaces these six characters with letters and digits.
constexpr std::string_view kTempSuffix = ".tmp-XXXXXX";
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempRandomChars = kTempSuffix.size() - kTempMark.size();
// A temporary file this old belongs to no save that is still running.
constexpr std::time_t kStaleSeconds = 10 * 60;

// Only "/" separates directories on this file system; a "\" is part of a name.
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a symbolic link leads to, so that the link survives the rename and
// the file where the user keeps it gets the new bytes; `path` itself otherwise.
std::string resolvedTarget(const std::string& path, const FileSystem& fs) {
    const auto st = statIfExists(path, false, fs);
    if (!st || !S_ISLNK(st->st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

bool isTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + kTempSuffix.size() || !entry.starts_with(name)) return false;
    entry.remove_prefix(name.size());
    if (!entry.starts_with(kTempMark)) return false;
    entry.remove_prefix(kTempMark.size());
    return entry.size() == kTempRandomChars && std::all_of(entry.begin(), entry.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

} // namespace

void replaceFileSafely(const std::string& path, std::string_view bytes,
                       std::optional<FileOwner> owner, const FileSystem& fs) {
    if (path.empty()) throw IoError(path, "no file name given");
    const std::string target = resolvedTarget(path, fs);
    mode_t mode = 0600;
    if (const auto old = statIfExists(target, true, fs)) {
        mode = old->st_mode & 07777;
        if (!owner) owner = FileOwner{old->st_uid, old->st_gid};
    }

    // The temporary file sits beside the target so that the rename stays on
    // one file system and is atomic.
    std::string tmp = target + std::string(kTempSuffix);
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) throw IoError::fromErrno(path, errno);

    auto failWith = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw IoError::fromErrno(path, err);
    };

    // A user's own file saved by root stays the user's. Where the process may
    // not give the file away, it stays the process's: that is no failure.
    // The owner goes first, since changing it may clear set-id bits.
    if (owner && ::fchown(fd, owner->uid, owner->gid) != 0 && errno != EPERM) failWith(errno);
    if (::fchmod(fd, mode) != 0) failWith(errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = fs.writeSome(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWith(errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) failWith(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw IoError::fromErrno(path, err);
    }
    if (fs.renamePath(tmp, target) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw IoError::fromErrno(path, err);
    }
    // Make the rename itself durable.
    const int dfd = ::open(directoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void removeStaleTemporaries(const std::string& path) {
    std::string target;
    try {
        target = resolvedTarget(path, realFileSystem());
    } catch (const IoError&) {
        return;
    }
    const std::string dir = directoryOf(target);
    const std::string name = nameOf(target);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!isTemporaryOf(e->d_name, name)) continue;
        struct stat st {};
        // lstat: a link or anything else of that name is never followed or removed.
        if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now - st.st_mtime < kStaleSeconds) continue;
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

} // namespace keyvale
