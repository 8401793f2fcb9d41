// The few system calls through which the file code looks at, writes, removes
// and renames names. The program always goes through the real ones; a test
// hands in its own to make one of them fail as a full or failing disk would.
#pragma once

#include <cstddef>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace keyvale {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // stat, or lstat when `followLinks` is false.
    virtual int statPath(const std::string& path, struct stat& st, bool followLinks) const;
    virtual int unlinkPath(const std::string& path) const;
    virtual int renamePath(const std::string& from, const std::string& to) const;
    // One write() call: may write fewer bytes than asked.
    virtual ssize_t writeSome(int fd, const char* data, std::size_t n) const;
};

// The system's own calls, nothing in between.
const FileSystem& realFileSystem();

} // namespace keyvale
