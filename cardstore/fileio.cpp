/*
 * Reads files through POSIX descriptors and turns each failure into an IoError carrying the path
 * and the strerror text.
 */
#include "cardstore/fileio.h"

#include "cardstore/ioerror.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale {

IoError IoError::fromErrno(const std::string& path, int err) {
    return IoError(path, std::strerror(err));
}

bool fileExists(const std::string& path) {
    struct stat st {};
    // An empty path counts as absent without calling stat.
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::string readAll(int fd, const std::string& name) {
    std::string out;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A read interrupted by a signal is retried, not reported.
            if (errno == EINTR) continue;
            throw IoError::fromErrno(name, errno);
        }
        // A read of zero bytes marks end of file.
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

std::string readWholeFile(const std::string& path) {
    // O_CLOEXEC keeps the descriptor out of any program started by exec.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IoError::fromErrno(path, errno);
    // The descriptor is closed on the normal path and on the throwing path, and the exception is
    // then passed on.
    try {
        std::string out = readAll(fd, path);
        ::close(fd);
        return out;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

} // namespace keyvale
