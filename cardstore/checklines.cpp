#include "cardstore/checklines.h"

#include "cardstore/md5.h"

#include <chrono>
#include <random>

namespace keyvale {

std::string makeCheckText() {
    // Seeded from the system's entropy and the clock, once per process.
    static std::mt19937_64 rng = [] {
        std::random_device rd;
        const auto now = static_cast<std::uint64_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count());
        std::seed_seq seq{rd(), rd(), rd(), rd(), static_cast<unsigned>(now),
                          static_cast<unsigned>(now >> 32)};
        return std::mt19937_64(seq);
    }();
    std::uniform_int_distribution<int> below(0, 999998);
    std::string text;
    text.reserve(96);
    for (int i = 0; i < 3; ++i) text += md5Hex(std::to_string(below(rng)));
    return text;
}

void prependCheckLines(std::vector<std::string>& lines) {
    std::string text = makeCheckText();
    std::string digest = md5Hex(text);
    lines.insert(lines.begin(), {std::move(digest), std::move(text)});
}

bool verifyAndStripCheckLines(std::vector<std::string>& lines) {
    if (lines.size() < 2) return false;
    if (lines[0] != md5Hex(lines[1])) return false;
    lines.erase(lines.begin(), lines.begin() + 2);
    return true;
}

} // namespace keyvale
