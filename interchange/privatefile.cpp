#include "interchange/privatefile.h"

#include "fileutil/ioerror.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace keyvale::interchange {

namespace {

void writeAllAndClose(int fd, std::string_view bytes, const std::string& path,
                      const std::string& created) {
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(created.c_str());
        throw IoError::fromErrno(path, err);
    };
    // The mode is set on the descriptor: the umask may have taken bits, never added them.
    if (::fchmod(fd, 0600) != 0) fail(errno);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(created.c_str());
        throw IoError::fromErrno(path, err);
    }
}

} // namespace

void writePrivateFile(const std::string& path, std::string_view bytes, bool overwrite) {
    if (path.empty()) throw IoError(path, "no file name given");
    if (!overwrite) {
        // O_EXCL refuses an existing file and a link of any kind in one step.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) throw IoError(path, "the file exists (--force replaces it)");
            throw IoError::fromErrno(path, errno);
        }
        writeAllAndClose(fd, bytes, path, path);
        return;
    }
    // Replacing: a new 0600 file beside the old one, renamed over it, so
    // that the old file's mode does not carry over and a failure keeps it.
    std::string tmp = path + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) throw IoError::fromErrno(path, errno);
    writeAllAndClose(fd, bytes, path, tmp);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw IoError::fromErrno(path, err);
    }
}

} // namespace keyvale::interchange
