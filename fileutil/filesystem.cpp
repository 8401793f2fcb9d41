/*
 * Each FileSystem method forwards straight to its system call and returns that call's result,
 * leaving errno as the call set it. realFileSystem returns one function-local static instance.
 */
#include "fileutil/filesystem.h"

#include <cstdio>
#include <unistd.h>

namespace keyvale {

int FileSystem::statPath(const std::string& path, struct stat& st, bool followLinks) const {
    return followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
}

int FileSystem::unlinkPath(const std::string& path) const {
    return ::unlink(path.c_str());
}

int FileSystem::renamePath(const std::string& from, const std::string& to) const {
    return ::rename(from.c_str(), to.c_str());
}

ssize_t FileSystem::writeSome(int fd, const char* data, std::size_t n) const {
    return ::write(fd, data, n);
}

const FileSystem& realFileSystem() {
    static const FileSystem real;
    return real;
}

} // namespace keyvale
