// A seam for tests: makes the safe replace fail while writing, as a full disk
// would, so that tests can prove the old file survives a writer that stops
// part-way; and makes one system call on one name fail, as a failing disk or
// a name that cannot be removed would.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

namespace keyvale {

struct WriteFault {
    // The n-th write() call from now fails (1 = the next one); 0 = none fails.
    int failAtCall = 0;
    int error = ENOSPC;
    // Caps every write() at this many bytes so a file takes several calls and
    // a failure falls in its middle; 0 = no cap.
    std::size_t maxChunk = 0;
};

// Takes effect for every following write of replaceFileSafely until it is
// called again with a default WriteFault.
void setWriteFaultForTesting(const WriteFault& fault);

enum class PathCall { kStat, kUnlink, kRename };

struct PathFault {
    PathCall call = PathCall::kStat;
    std::string path; // the name the call fails on (for a rename, its target); empty = none
    int error = EIO;
};

// Every following call of that kind on that name fails with `error` until
// this is called again with a default PathFault.
void setPathFaultForTesting(const PathFault& fault);

} // namespace keyvale
