/*
 * Turns off core dumps through the dumpable flag and a zero core-size limit.
 */
#include "cardstore/coredump.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace keyvale {

void disableCoreDumps() {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const struct rlimit none { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &none);
}

} // namespace keyvale
