/*
 * Wraps libsodium's start-up, locked allocation, release and wipe; allocateLocked starts the
 * library itself before its first allocation.
 */
#include "cardstore/lockedmemory.h"

#include <sodium.h>

#include <stdexcept>

namespace keyvale {

void initSodium() {
    // The static is set only on the first call. A failed start is remembered, so every later call
    // throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

void* allocateLocked(std::size_t size) {
    initSodium();
    void* p = sodium_malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void freeLocked(void* p) noexcept {
    sodium_free(p);
}

void wipeMemory(void* p, std::size_t size) noexcept {
    sodium_memzero(p, size);
}

} // namespace keyvale
