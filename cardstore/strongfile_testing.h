// A seam for tests: how many times Argon2id has run in this process, so that
// a test can prove a file was refused before any key was derived.
#pragma once

#include <cstdint>

namespace keyvale {

std::uint64_t strongKeyDerivationsForTesting();

} // namespace keyvale
