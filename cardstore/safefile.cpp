#include "cardstore/safefile.h"

#include "cardstore/ioerror.h"
#include "cardstore/safefile_testing.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale {

namespace {

WriteFault writeFault;
int writeCalls = 0;

ssize_t writeSome(int fd, const char* p, std::size_t n) {
    if (writeFault.maxChunk > 0 && n > writeFault.maxChunk) n = writeFault.maxChunk;
    if (writeFault.failAtCall > 0 && ++writeCalls == writeFault.failAtCall) {
        errno = writeFault.error;
        return -1;
    }
    return ::write(fd, p, n);
}

// Only "/" separates directories on this file system; a "\" is part of a name.
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a symbolic link leads to, so that the link survives the rename and
// the file where the user keeps it gets the new bytes; `path` itself otherwise.
std::string resolvedTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

} // namespace

void setWriteFaultForTesting(const WriteFault& fault) {
    writeFault = fault;
    writeCalls = 0;
}

void replaceFileSafely(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw IoError(path, "no file name given");
    const std::string target = resolvedTarget(path);
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;

    // The temporary file sits beside the target so that the rename stays on
    // one file system and is atomic.
    std::string tmp = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) throw IoError::fromErrno(path, errno);

    auto failWith = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw IoError::fromErrno(path, err);
    };

    if (::fchmod(fd, mode) != 0) failWith(errno);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = writeSome(fd, p, left);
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
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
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

} // namespace keyvale
