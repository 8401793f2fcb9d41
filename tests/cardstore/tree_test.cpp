/*
 * Checks treePlacement and treeOrder on tables built from lists of parent ids. A table of
 * hand-picked cases fixes the expected placement and the depth-first order, with depths. A
 * randomized test then compares treeOrder with LiteralTree over 500 seeded random tables.
 * LiteralTree is a direct rebuild that attaches each section by searching the tree built so far.
 * Because withParents gives section i the id i + 1, a parent value k names the section at position
 * k - 1, and orderOf reduces treeOrder's lines to (position, depth) pairs that both sides can be
 * compared by.
 */
#include "cardstore/tree.h"

#include <gtest/gtest.h>

#include <random>

namespace keyvale {
namespace {

// Ids run from 1 to n in table order. A parent of 0 means the top level, and negative values or
// values above n match no section.
karts_t withParents(const std::vector<std::int32_t>& parents) {
    karts_t karts(parents.size());
    for (std::size_t i = 0; i < karts.size(); ++i) {
        karts[i].id = static_cast<std::int32_t>(i + 1);
        karts[i].parent = parents[i];
    }
    return karts;
}

using Order = std::vector<std::pair<std::size_t, int>>; // position, depth

// Only the index and the depth of each TreeLine are kept, so a test compares the shape of the tree
// and not the section contents.
Order orderOf(const karts_t& karts) {
    Order out;
    for (const TreeLine& t : treeOrder(karts))
        out.emplace_back(t.index, t.depth);
    return out;
}

// A placement holds the parent's position, not its id. In the third case, position 2 has parent 2,
// which is position 1, so it is placed at 1. Position 4 has parent 1 and follows position 0 at
// depth 1, ahead of position 1. Position 3 hangs under 2 under 1 at depth 2. A section whose
// parent stands later, is missing, is negative or is itself is hidden, and so is everything below
// it.
TEST(Tree, PlacesSectionsUnderEarlierParentsAndHidesTheRest) {
    const struct {
        const char* what;
        std::vector<std::int32_t> parents;
        std::vector<std::ptrdiff_t> placement;
        Order order;
    } cases[] = {
        {"empty", {}, {}, {}},
        {"first at the top whatever its parent", {5, 1}, {kTopLevel, 0}, {{0, 0}, {1, 1}}},
        {"children in table order, depth first",
         {0, 0, 2, 3, 1, 2},
         {kTopLevel, kTopLevel, 1, 2, 0, 1},
         {{0, 0}, {4, 1}, {1, 0}, {2, 1}, {3, 2}, {5, 1}}},
        {"parent standing later hides the section and its descendants",
         {0, 4, 2, 0, 3},
         {kTopLevel, kHidden, kHidden, kTopLevel, kHidden},
         {{0, 0}, {3, 0}}},
        {"missing parent", {0, 99, 2, 1}, {kTopLevel, kHidden, kHidden, 0}, {{0, 0}, {3, 1}}},
        {"negative parent", {0, -1}, {kTopLevel, kHidden}, {{0, 0}}},
        {"own id as parent", {0, 2}, {kTopLevel, kHidden}, {{0, 0}}},
    };
    // Each case checks both functions, so placement and order cannot drift apart on the same
    // input.
    for (const auto& c : cases) {
        const karts_t karts = withParents(c.parents);
        EXPECT_EQ(treePlacement(karts), c.placement) << c.what;
        EXPECT_EQ(orderOf(karts), c.order) << c.what;
    }
}

// The tree built as the rebuild describes it: nodes carry ids, and each section
// goes under the first node, depth first, whose id is its parent.
class LiteralTree {
public:
    // Position 0 and sections with parent 0 become roots. Any other section is searched for among
    // the nodes added so far. If no node carries its parent id, the section is never added, so a
    // parent that stands later, is missing, or was itself dropped leaves it out of the order.
    // Since a section's own node does not exist yet during its search, an own-id parent is also
    // dropped.
    explicit LiteralTree(const karts_t& karts) {
        for (std::size_t i = 0; i < karts.size(); ++i) {
            if (i == 0 || karts[i].parent == 0) {
                roots_.push_back(add(karts[i].id));
                continue;
            }
            // depthFirst returns a fresh vector, so adding a node inside the loop cannot disturb
            // the iteration. The loop breaks at the first match, which gives the first node in
            // depth-first order.
            for (const auto& [node, depth] : depthFirst()) {
                if (nodes_[node].data == karts[i].parent) {
                    const std::size_t child = add(karts[i].id);
                    nodes_[node].children.push_back(child);
                    break;
                }
            }
        }
    }

    Order order() const {
        Order out;
        for (const auto& [node, depth] : depthFirst())
            out.emplace_back(static_cast<std::size_t>(nodes_[node].data - 1), depth);
        return out;
    }

private:
    // Children are stored as indices into nodes_ rather than references, because push_back in add
    // may reallocate the vector.
    struct Node {
        std::int32_t data;
        std::vector<std::size_t> children;
    };

    // Returns the new node's index, which stays valid as nodes_ grows.
    std::size_t add(std::int32_t data) {
        nodes_.push_back({data, {}});
        return nodes_.size() - 1;
    }

    std::vector<std::pair<std::size_t, int>> depthFirst() const {
        std::vector<std::pair<std::size_t, int>> out;
        for (std::size_t root : roots_)
            visit(root, 0, out);
        return out;
    }

    void visit(std::size_t node, int depth, std::vector<std::pair<std::size_t, int>>& out) const {
        out.emplace_back(node, depth);
        for (std::size_t child : nodes_[node].children)
            visit(child, depth + 1, out);
    }

    std::vector<Node> nodes_;
    std::vector<std::size_t> roots_;
};

// The fixed seed makes a failing round repeat exactly. Parents drawn from -1 to n + 1 cover
// negative values, the top level, ids that stand earlier, later or equal to the section's own, and
// up to two ids beyond the table. Table sizes run from 0 to 15, so the empty table occurs too.
TEST(Tree, OrderMatchesTheLiteralRebuildOnRandomParents) {
    std::mt19937 rng(11);
    for (int round = 0; round < 500; ++round) {
        const int n = std::uniform_int_distribution<int>(0, 15)(rng);
        std::vector<std::int32_t> parents(static_cast<std::size_t>(n));
        for (auto& p : parents)
            p = std::uniform_int_distribution<std::int32_t>(-1, n + 1)(rng);
        const karts_t karts = withParents(parents);
        ASSERT_EQ(orderOf(karts), LiteralTree(karts).order()) << "round " << round;
    }
}

} // namespace
} // namespace keyvale
