// Random card tables for round trips and comparisons with literal algorithms.
#pragma once

#include "cardstore/cardtable.h"

#include <random>
#include <string>

namespace keyvale::test {

// A string of random pieces: ASCII, Cyrillic, symbols, emoji, a NUL and a byte
// that is not UTF-8. `lineBreaks` mixes in CR, LF and both orders of them.
inline std::string randomText(std::mt19937& rng, std::size_t maxPieces, bool lineBreaks) {
    static const std::string pieces[] = {"a",    "Z",      "7", ":", " ",  "-",
                                         "ё",    "Пароль", "€", "😀", "\t", std::string(1, '\0'),
                                         "\xff", "1",      "0"};
    static const std::string breaks[] = {"\r", "\n", "\r\n", "\n\r"};
    std::uniform_int_distribution<std::size_t> count(0, maxPieces);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<std::size_t> brk(0, std::size(breaks) - 1);
    std::bernoulli_distribution takeBreak(lineBreaks ? 0.2 : 0.0);
    std::string s;
    for (std::size_t n = count(rng); n > 0; --n)
        s += takeBreak(rng) ? breaks[brk(rng)] : pieces[piece(rng)];
    return s;
}

// A table the program could hold: ids 1..N, every parent 0 or an earlier id.
// Names, fields and values may hold line breaks, which the writer turns into spaces.
inline karts_t randomTable(std::mt19937& rng, std::size_t maxSections) {
    karts_t karts(std::uniform_int_distribution<std::size_t>(0, maxSections)(rng));
    std::bernoulli_distribution rare(0.05);
    std::bernoulli_distribution coin(0.5);
    for (std::size_t i = 0; i < karts.size(); ++i) {
        tkart& k = karts[i];
        k.id = static_cast<std::int32_t>(i + 1);
        k.parent = coin(rng) ? 0 : std::uniform_int_distribution<std::int32_t>(0, k.id - 1)(rng);
        k.name = randomText(rng, 4, rare(rng));
        k.rows.resize(std::uniform_int_distribution<std::size_t>(0, 4)(rng));
        for (tzapkart& r : k.rows) {
            r.field = randomText(rng, 3, rare(rng));
            r.value = randomText(rng, 6, rare(rng));
            r.attr = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng));
        }
        k.notes = randomText(rng, 12, true);
        k.expanded = coin(rng);
    }
    return karts;
}

} // namespace keyvale::test
