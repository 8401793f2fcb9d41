// A file system for tests: the real calls until a test arms a fault. Then the
// safe replace fails while writing, as a full disk would, so that a test can
// prove the old file survives a writer that stops part-way; or one system call
// on one name fails, as a failing disk or a name that cannot be removed would.
#pragma once

#include "fileutil/filesystem.h"

#include <cerrno>
#include <cstddef>
#include <string>

namespace keyvale::test {

struct WriteFault {
    // The n-th write() call from now fails (1 = the next one); 0 = none fails.
    int failAtCall = 0;
    int error = ENOSPC;
    // Caps every write() at this many bytes so a file takes several calls and
    // a failure falls in its middle; 0 = no cap.
    std::size_t maxChunk = 0;
};

enum class PathCall { kStat, kUnlink, kRename };

struct PathFault {
    PathCall call = PathCall::kStat;
    std::string path; // the name the call fails on (for a rename, its target); empty = none
    int error = EIO;
};

class FaultyFileSystem : public FileSystem {
public:
    // Takes effect for every following write until it is set again.
    void setWriteFault(const WriteFault& fault) {
        writeFault_ = fault;
        writeCalls_ = 0;
    }
    // Every following call of that kind on that name fails until it is set again.
    void setPathFault(const PathFault& fault) { pathFault_ = fault; }

    int statPath(const std::string& path, struct stat& st, bool followLinks) const override {
        if (faulted(PathCall::kStat, path)) return -1;
        return FileSystem::statPath(path, st, followLinks);
    }
    int unlinkPath(const std::string& path) const override {
        if (faulted(PathCall::kUnlink, path)) return -1;
        return FileSystem::unlinkPath(path);
    }
    int renamePath(const std::string& from, const std::string& to) const override {
        if (faulted(PathCall::kRename, to)) return -1;
        return FileSystem::renamePath(from, to);
    }
    ssize_t writeSome(int fd, const char* data, std::size_t n) const override {
        if (writeFault_.maxChunk > 0 && n > writeFault_.maxChunk) n = writeFault_.maxChunk;
        if (writeFault_.failAtCall > 0 && ++writeCalls_ == writeFault_.failAtCall) {
            errno = writeFault_.error;
            return -1;
        }
        return FileSystem::writeSome(fd, data, n);
    }

private:
    bool faulted(PathCall call, const std::string& path) const {
        if (pathFault_.path.empty() || pathFault_.call != call || pathFault_.path != path)
            return false;
        errno = pathFault_.error;
        return true;
    }

    WriteFault writeFault_;
    PathFault pathFault_;
    mutable int writeCalls_ = 0;
};

} // namespace keyvale::test
