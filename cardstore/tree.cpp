#include "cardstore/tree.h"

namespace keyvale {

namespace {

// Where a section at position `i` with this parent goes, given the placement
// of every section before it.
std::ptrdiff_t placeUnder(std::int64_t parent, std::size_t i,
                          const std::vector<std::ptrdiff_t>& place) {
    if (i == 0 || parent == 0) return kTopLevel;
    // Ids are positions plus one, so the node showing id `parent` is the
    // section at parent - 1, if it was placed before this one.
    const std::int64_t p = parent - 1;
    if (p >= 0 && static_cast<std::size_t>(p) < i && place[static_cast<std::size_t>(p)] != kHidden)
        return static_cast<std::ptrdiff_t>(p);
    return kHidden;
}

std::vector<std::int32_t> parentsOf(const karts_t& karts) {
    std::vector<std::int32_t> parents(karts.size());
    for (std::size_t i = 0; i < karts.size(); ++i)
        parents[i] = karts[i].parent;
    return parents;
}

} // namespace

std::ptrdiff_t placeSection(const karts_t& karts, std::size_t i,
                            const std::vector<std::ptrdiff_t>& place) {
    return placeUnder(karts[i].parent, i, place);
}

std::vector<std::ptrdiff_t> treePlacement(const karts_t& karts) {
    std::vector<std::ptrdiff_t> place(karts.size(), kHidden);
    for (std::size_t i = 0; i < karts.size(); ++i)
        place[i] = placeSection(karts, i, place);
    return place;
}

std::vector<std::ptrdiff_t> treePlacement(std::span<const std::int32_t> parents) {
    std::vector<std::ptrdiff_t> place(parents.size(), kHidden);
    for (std::size_t i = 0; i < parents.size(); ++i)
        place[i] = placeUnder(parents[i], i, place);
    return place;
}

std::vector<TreeLine> treeOrder(const karts_t& karts) {
    return treeOrder(parentsOf(karts));
}

std::vector<TreeLine> treeOrder(std::span<const std::int32_t> parents) {
    const auto place = treePlacement(parents);
    // Children in table order, then an explicit depth-first walk.
    std::vector<std::vector<std::size_t>> children(parents.size());
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        if (place[i] == kTopLevel)
            roots.push_back(i);
        else if (place[i] >= 0)
            children[static_cast<std::size_t>(place[i])].push_back(i);
    }
    std::vector<TreeLine> out;
    out.reserve(parents.size());
    std::vector<TreeLine> stack;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back({*it, 0});
    while (!stack.empty()) {
        const TreeLine t = stack.back();
        stack.pop_back();
        out.push_back(t);
        const auto& ch = children[t.index];
        for (auto it = ch.rbegin(); it != ch.rend(); ++it)
            stack.push_back({*it, t.depth + 1});
    }
    return out;
}

} // namespace keyvale
