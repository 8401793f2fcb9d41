#include "cardstore/cardtable.h"
#include "randomtable.h"

#include <gtest/gtest.h>

#include <tuple>

namespace keyvale {
namespace {

using Entry = std::tuple<std::int32_t, std::string, std::int32_t>; // id, name, parent

karts_t tableOf(const std::vector<Entry>& entries) {
    karts_t karts;
    for (const auto& [id, name, parent] : entries) {
        tkart k;
        k.id = id;
        k.name = name;
        k.parent = parent;
        karts.push_back(std::move(k));
    }
    return karts;
}

std::vector<Entry> entriesOf(const karts_t& karts) {
    std::vector<Entry> out;
    for (const tkart& k : karts)
        out.emplace_back(k.id, k.name, k.parent);
    return out;
}

TEST(DeleteSection, RenumbersLaterSectionsAndTheirParents) {
    const struct {
        std::vector<Entry> before;
        std::size_t pos;
        std::vector<Entry> after;
    } cases[] = {
        {{{1, "Alpha", 0}, {2, "Beta", 0}, {3, "Gamma", 2}, {4, "Delta", 3}},
         0,
         {{1, "Beta", 0}, {2, "Gamma", 1}, {3, "Delta", 2}}},
        {{{1, "A", 0}, {2, "B", 0}, {3, "C", 2}}, 0, {{1, "B", 0}, {2, "C", 1}}},
        {{{1, "A", 0}, {2, "B", 1}, {3, "C", 0}, {4, "D", 1}, {5, "E", 3}},
         1,
         {{1, "A", 0}, {2, "C", 0}, {3, "D", 1}, {4, "E", 2}}},
        {{{1, "A", 0}, {2, "B", 1}}, 1, {{1, "A", 0}}},
        {{{1, "A", 0}}, 0, {}},
        {{{1, "A", 0}, {2, "B", 1}}, 2, {{1, "A", 0}, {2, "B", 1}}}, // out of range: nothing
    };
    for (const auto& c : cases) {
        karts_t karts = tableOf(c.before);
        deleteSection(karts, c.pos);
        EXPECT_EQ(entriesOf(karts), c.after)
            << "deleting position " << c.pos << " of " << c.before.size();
    }
}

// The delete exactly as the user's command describes it, one step at a time.
void deleteStepByStep(karts_t& karts, std::size_t p) {
    const std::size_t length = karts.size();
    karts[p].rows.clear();
    for (std::size_t i = p; i + 2 <= length; ++i) {
        karts[i] = karts[i + 1];
        for (std::size_t k = i + 2; k < length; ++k)
            if (karts[k].parent == karts[i].id) --karts[k].parent;
        --karts[i].id;
    }
    karts.resize(length - 1);
}

TEST(DeleteSection, MatchesTheStepByStepDeleteOnRandomTables) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        const karts_t table = test::randomTable(rng, 12);
        for (std::size_t p = 0; p < table.size(); ++p) {
            karts_t fast = table;
            karts_t slow = table;
            deleteSection(fast, p);
            deleteStepByStep(slow, p);
            ASSERT_EQ(fast, slow) << "round " << round << ", position " << p;
        }
    }
}

TEST(AppendSection, AddsANewSectionWithOneEmptyRow) {
    karts_t karts;
    EXPECT_EQ(appendSection(karts, 0), 1);
    EXPECT_EQ(appendSection(karts, 1), 2);
    ASSERT_EQ(karts.size(), 2u);
    const tkart expected{.parent = 1,
                         .id = 2,
                         .name = "Новый",
                         .rows = {tzapkart{}},
                         .notes = "",
                         .expanded = false};
    EXPECT_EQ(karts[1], expected);
}

} // namespace
} // namespace keyvale
