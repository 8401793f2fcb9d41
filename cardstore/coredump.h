// Keeps secrets out of core dumps: a crash must not write the key and every
// value to disk.
#pragma once

namespace keyvale {

// Makes the process non-dumpable (which also keeps other processes of the
// user from reading its memory through /proc) and sets the core size limit to
// zero. Both programs call it first thing.
void disableCoreDumps();

} // namespace keyvale
