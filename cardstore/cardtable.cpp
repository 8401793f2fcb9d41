#include "cardstore/cardtable.h"

namespace keyvale {

std::int32_t appendSection(karts_t& karts, std::int32_t parent) {
    tkart k;
    k.id = static_cast<std::int32_t>(karts.size() + 1);
    k.parent = parent;
    k.name = kNewSectionName;
    k.rows.resize(1);
    karts.push_back(std::move(k));
    return karts.back().id;
}

void deleteSection(karts_t& karts, std::size_t pos) {
    if (pos >= karts.size()) return;
    const auto removedId = static_cast<std::int64_t>(pos) + 1;
    karts.erase(karts.begin() + static_cast<std::ptrdiff_t>(pos));
    // A parent that named a moved section moves with it. Only parents that
    // stand before their child are followed, as a forward scan would find them.
    for (std::size_t i = pos; i < karts.size(); ++i) {
        tkart& k = karts[i];
        if (k.parent > removedId && k.parent < k.id) --k.parent;
        --k.id;
    }
}

} // namespace keyvale
