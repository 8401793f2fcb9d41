// A seam for tests: makes the safe replace fail while writing, as a full disk
// would, so that tests can prove the old file survives a writer that stops
// part-way.
#pragma once

#include <cerrno>
#include <cstddef>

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

} // namespace keyvale
