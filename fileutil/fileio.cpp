/*
 * Reads descriptors and regular files up to kMaxReadBytes and looks up paths, reporting each
 * failure as an IoError that names the path. readRegularFile opens without blocking, checks with
 * fstat that a regular file is there, and hands the descriptor to readAll. readAll reads a regular
 * file into one buffer of its stated size, then passes any growth to readRest. A pipe goes
 * straight to readRest. statIfExists and fileExists call through a FileSystem, so a test can make
 * those calls fail.
 */
#include "fileutil/fileio.h"

#include "fileutil/ioerror.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace keyvale {

namespace {

std::string tooLarge() {
    // With the 256 MiB limit, 256 << 20 shifted right by 20 prints as 256.
    return "larger than " + std::to_string(kMaxReadBytes >> 20) +
           " MiB, far beyond any card file; it is not read";
}

// Appends what is left on the descriptor to `out`, never past the limit.
void readRest(int fd, const std::string& name, std::string& out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError::fromErrno(name, errno);
        }
        if (n == 0) return;
        // The check comes before the append, so out never passes the limit: 10 bytes short of it,
        // a 65536-byte read throws.
        if (out.size() + static_cast<std::size_t>(n) > kMaxReadBytes)
            throw IoError(name, tooLarge());
        out.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

IoError IoError::fromErrno(const std::string& path, int err) {
    return IoError(path, std::strerror(err));
}

std::optional<struct stat> statIfExists(const std::string& path, bool followLinks,
                                        const FileSystem& fs) {
    struct stat st {};
    if (fs.statPath(path, st, followLinks) == 0) return st;
    // Only ENOENT counts as absence; EACCES, for example, throws.
    if (errno == ENOENT) return std::nullopt;
    throw IoError::fromErrno(path, errno);
}

bool fileExists(const std::string& path, const FileSystem& fs) {
    // An empty path is false without any stat call.
    return !path.empty() && statIfExists(path, true, fs).has_value();
}

std::string describeFileType(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return "a regular file";
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFSOCK:
        return "a socket";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "not a regular file";
    }
}

std::string readAll(int fd, const std::string& name) {
    std::string out;
    struct stat st {};
    // A regular file tells its size: it is read straight into one buffer of
    // that size, and only what it grew by since goes through readRest.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Checked before resize, so an oversized file never gets its buffer allocated.
        if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) throw IoError(name, tooLarge());
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw IoError::fromErrno(name, errno);
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
        // A read of zero before the stated size means the end was reached.
        if (got < static_cast<std::size_t>(st.st_size)) return out; // it shrank: that is all
    }
    // Reached with out empty when fstat fails or the descriptor is not a regular file.
    readRest(fd, name, out);
    return out;
}

FileContent readRegularFile(const std::string& path, bool followLinks) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) {
        // With O_NOFOLLOW, ELOOP means the last component is a symbolic link.
        if (errno == ELOOP && !followLinks)
            throw IoError(path, "a symbolic link, not a regular file");
        throw IoError::fromErrno(path, errno);
    }
    try {
        FileContent f{{}, {}};
        if (::fstat(fd, &f.st) != 0) throw IoError::fromErrno(path, errno);
        if (!S_ISREG(f.st.st_mode))
            throw IoError(path, describeFileType(f.st.st_mode) + ", not a regular file");
        f.bytes = readAll(fd, path);
        ::close(fd);
        return f;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

std::string readWholeFile(const std::string& path) {
    return readRegularFile(path).bytes;
}

} // namespace keyvale
