// The card tables the core benchmarks share: sections of 10 rows each, with a
// few notes lines, in groups of ten under a top-level section.
#pragma once

#include "cardstore/cardtable.h"

#include <cstddef>
#include <string>

namespace keyvale {

inline karts_t makeBigTable(std::size_t sections) {
    karts_t k(sections);
    for (std::size_t i = 0; i < k.size(); ++i) {
        k[i].id = static_cast<std::int32_t>(i + 1);
        k[i].parent = static_cast<std::int32_t>(i % 10 == 0 ? 0 : i - i % 10 + 1);
        k[i].name = "Раздел " + std::to_string(i);
        for (int r = 0; r < 10; ++r)
            k[i].rows.push_back({"Поле " + std::to_string(r),
                                 "value-" + std::to_string(i * 10 + r) + "-Ж7q",
                                 static_cast<std::uint8_t>(r % 4)});
        k[i].notes = "first line of notes\nвторая строка\n";
        k[i].expanded = i % 2 == 0;
    }
    return k;
}

// 10,000 sections, made once.
inline const karts_t& bigTable() {
    static const karts_t karts = makeBigTable(10000);
    return karts;
}

} // namespace keyvale
