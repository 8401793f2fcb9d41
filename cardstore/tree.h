// Where each section stands in the section tree, computed from the table alone.
#pragma once

#include "cardstore/cardtable.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace keyvale {

// Placement of a section: at the top level, hidden, or under the section at
// that position.
inline constexpr std::ptrdiff_t kTopLevel = -1;
inline constexpr std::ptrdiff_t kHidden = -2;

// For each position of the table, where its node goes. The first section is
// at the top level whatever its parent; a section whose parent has no node
// yet (the parent stands later, or no section has that id) gets none, and so
// do its descendants. Linear in the number of sections.
std::vector<std::ptrdiff_t> treePlacement(const karts_t& karts);
// The same from the sections' parents alone, in table order.
std::vector<std::ptrdiff_t> treePlacement(std::span<const std::int32_t> parents);

// Where the section at position `i` goes, given the placement of every
// section before it (`place` holds at least `i` entries).
std::ptrdiff_t placeSection(const karts_t& karts, std::size_t i,
                            const std::vector<std::ptrdiff_t>& place);

// The shown sections in the tree's depth-first order, with their depth.
struct TreeLine {
    std::size_t index;
    int depth;
};
std::vector<TreeLine> treeOrder(const karts_t& karts);
std::vector<TreeLine> treeOrder(std::span<const std::int32_t> parents);

} // namespace keyvale
