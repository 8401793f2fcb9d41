/*
 * Builds the check lines: a text of three hex MD5 digests of random numbers, preceded by the
 * digest of that text, so a reader can recompute the first line from the second.
 */
#include "cardstore/checklines.h"

#include "cardstore/md5.h"
#include "fileutil/lines.h"

#include <chrono>
#include <random>

namespace keyvale {

std::string makeCheckText() {
    // Seeded from the system's entropy and the clock, once per process.
    static std::mt19937_64 rng = [] {
        std::random_device rd;
        const auto now = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
        std::seed_seq seq{
            rd(), rd(), rd(), rd(), static_cast<unsigned>(now), static_cast<unsigned>(now >> 32)};
        return std::mt19937_64(seq);
    }();
    // Both bounds are inclusive: 0 to 999998.
    std::uniform_int_distribution<int> below(0, 999998);
    std::string text;
    text.reserve(96);
    // Each hex digest is 32 characters, so the text is 96 long, as reserved.
    for (int i = 0; i < 3; ++i)
        text += md5Hex(std::to_string(below(rng)));
    return text;
}

std::string makeCheckLines() {
    const std::string text = makeCheckText();
    return md5Hex(text) + "\n" + text + "\n";
}

} // namespace keyvale
