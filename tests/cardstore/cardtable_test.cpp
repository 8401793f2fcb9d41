/*
 * Tests the edits on a section table, a vector of tkart whose ids run 1, 2, 3 in position order
 * and whose parent fields name another id or 0 for the top level. Deleting renumbers the later
 * sections and every parent that named them; adding appends a section with the next id and one
 * empty row; lookups take 64-bit ids and give null for any id with no section. Row edits delete,
 * append, pad rows and place a password in a card, each checked against small tables built by the
 * helpers here, and deleteSection also against a step-by-step delete on random tables.
 */
#include "cardstore/cardtable.h"
#include "randomtable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <tuple>

namespace keyvale {
namespace {

using Entry = std::tuple<std::int32_t, std::string, std::int32_t>; // id, name, parent

// Builds sections holding only id, name and parent; rows stay empty and the other fields keep
// their defaults.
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

// Reduces a table to id, name and parent so whole results compare as vectors of tuples.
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
        // In the first case, deleting position 0 moves Beta, Gamma and Delta up one place with ids
        // one lower, and Gamma's parent 2 and Delta's parent 3 follow their parents to 1 and 2.
        deleteSection(karts, c.pos);
        EXPECT_EQ(entriesOf(karts), c.after)
            << "deleting position " << c.pos << " of " << c.before.size();
    }
}

// The delete exactly as the user's command describes it, one step at a time.
void deleteStepByStep(karts_t& karts, std::size_t p) {
    // Needs p below karts.size(): it writes karts[p] before checking anything, and an empty table
    // would make length - 1 wrap.
    const std::size_t length = karts.size();
    karts[p].rows.clear();
    // Each pass moves the next section down into place i; i + 2 <= length keeps i + 1 a valid
    // index.
    for (std::size_t i = p; i + 2 <= length; ++i) {
        karts[i] = karts[i + 1];
        // Runs before the id is lowered, comparing against the moved section's old id, so every
        // later section naming it drops by one with it. Deleting 0 in the first case: Beta moves
        // to 0 and Gamma's parent 2 becomes 1; Gamma moves to 1 and Delta's parent 3 becomes 2;
        // Delta moves to 2.
        for (std::size_t k = i + 2; k < length; ++k)
            if (karts[k].parent == karts[i].id) --karts[k].parent;
        --karts[i].id;
    }
    // Drops the last place, which now holds a copy of the section moved before it, or the deleted
    // section itself when p was last.
    karts.resize(length - 1);
}

TEST(DeleteSection, MatchesTheStepByStepDeleteOnRandomTables) {
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        const karts_t table = test::randomTable(rng, 12);
        // Each position is deleted from fresh copies of the same table, so every comparison starts
        // from the unedited table.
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
    // appendSection returns the new section's id, which equals the table's size after the push,
    // and uses its second argument as the parent.
    EXPECT_EQ(appendSection(karts, 0), 1);
    EXPECT_EQ(appendSection(karts, 1), 2);
    ASSERT_EQ(karts.size(), 2u);
    const tkart expected{.parent = 1,
                         .id = 2,
                         .name = "Новый",
                         .rows = {tzapkart{}},
                         .notes = "",
                         .expanded = false};
    // The whole section is compared, so the fixed name, the single default row, empty notes and
    // the collapsed state are all pinned here.
    EXPECT_EQ(karts[1], expected);
}

TEST(FindSection, FindsTheSectionOfAnIdAndNothingElse) {
    karts_t karts = tableOf({{1, "A", 0}, {2, "B", 1}, {3, "C", 0}});
    const karts_t& view = karts;
    const struct {
        std::int64_t id;
        const char* name; // nullptr: no section
    } cases[] = {
        {1, "A"},
        {2, "B"},
        {3, "C"},
        {0, nullptr},
        {-1, nullptr},
        {4, nullptr},
        {std::int64_t{1} << 40, nullptr},
        {INT64_MIN, nullptr},
    };
    for (const auto& c : cases) {
        // Ids of 0, negative, one past the last or far beyond the 32-bit id field all find
        // nothing.
        const tkart* found = findSection(karts, c.id);
        // The overload taking a const table must point at the same section as the mutable one.
        EXPECT_EQ(found, findSection(view, c.id)) << c.id;
        if (!c.name) {
            EXPECT_EQ(found, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.id;
        EXPECT_EQ(found->name, c.name);
        EXPECT_EQ(found->id, c.id);
    }
}

TEST(AddSection, PutsTheNewSectionBesideOrUnderTheChosenOne) {
    const std::vector<Entry> table = {{1, "A", 0}, {2, "B", 1}, {3, "C", 2}, {4, "D", 0}};
    const struct {
        std::int64_t chosen;
        SectionPlace place;
        std::int32_t parent; // of the new section
    } cases[] = {
        {0, SectionPlace::Beside, 0}, // nothing chosen: top level
        {0, SectionPlace::Under, 0},  {1, SectionPlace::Beside, 0}, {1, SectionPlace::Under, 1},
        {2, SectionPlace::Beside, 1}, {2, SectionPlace::Under, 2},  {3, SectionPlace::Beside, 2},
        {3, SectionPlace::Under, 3},  {4, SectionPlace::Beside, 0}, {4, SectionPlace::Under, 4},
    };
    for (const auto& c : cases) {
        karts_t karts = tableOf(table);
        // The new section always gets id 5, one past the four, and goes at the end: Beside copies
        // the chosen section's parent, Under takes the chosen id, and 0 means the top level either
        // way. For chosen 3, C under B, Beside gives parent 2 and Under gives 3.
        EXPECT_EQ(addSection(karts, c.chosen, c.place), 5) << c.chosen;
        ASSERT_EQ(karts.size(), 5u);
        EXPECT_EQ(karts[4].parent, c.parent) << "chosen " << c.chosen;
        EXPECT_EQ(karts[4].id, 5);
        EXPECT_EQ(karts[4].name, "Новый");
        EXPECT_EQ(karts[4].rows, std::vector<tzapkart>{tzapkart{}});
        // With the new section removed the first four must equal the original entries, so adding
        // never touches them.
        karts.pop_back();
        EXPECT_EQ(entriesOf(karts), table) << "the sections before stay as they were";
    }
}

TEST(AddSection, TheFirstSectionStandsAtTheTopLevelWhateverItsParent) {
    // Only a file can give the first section a parent; the tree shows it at the top.
    karts_t karts = tableOf({{1, "A", 7}});
    // Beside section 1 gives parent 0 rather than A's 7; Under still takes the chosen id 1.
    EXPECT_EQ(addSection(karts, 1, SectionPlace::Beside), 2);
    EXPECT_EQ(karts[1].parent, 0);
    EXPECT_EQ(addSection(karts, 1, SectionPlace::Under), 3);
    EXPECT_EQ(karts[2].parent, 1);
}

TEST(AddSection, AddsNothingForAnIdThatNamesNoSection) {
    for (std::int64_t chosen : {std::int64_t{-1}, std::int64_t{3}, INT64_MAX}) {
        for (SectionPlace place : {SectionPlace::Beside, SectionPlace::Under}) {
            karts_t karts = tableOf({{1, "A", 0}, {2, "B", 1}});
            // A return of 0 means nothing was added: -1, 3 (one past the last id) and INT64_MAX
            // name no section, while 0 chooses the top level and adds even to an empty table.
            EXPECT_EQ(addSection(karts, chosen, place), 0) << chosen;
            EXPECT_EQ(entriesOf(karts), (std::vector<Entry>{{1, "A", 0}, {2, "B", 1}}));
        }
    }
    karts_t empty;
    EXPECT_EQ(addSection(empty, 0, SectionPlace::Under), 1);
    EXPECT_EQ(entriesOf(empty), (std::vector<Entry>{{1, "Новый", 0}}));
}

TEST(DeleteBranch, DeletesOnlyASectionWithoutSubsections) {
    // A, B under A, C under B, D; E stands first but names the later C, so the
    // tree shows it at the top level and C shows no child.
    const std::vector<Entry> table = {
        {1, "E", 4}, {2, "A", 0}, {3, "B", 2}, {4, "C", 3}, {5, "D", 0}};
    const struct {
        std::int64_t id;
        bool subsections;
        std::vector<Entry> after; // empty: nothing deleted
    } cases[] = {
        {2, true, {}},
        {3, true, {}},
        {4, false, {{1, "E", 4}, {2, "A", 0}, {3, "B", 2}, {4, "D", 0}}},
        {5, false, {{1, "E", 4}, {2, "A", 0}, {3, "B", 2}, {4, "C", 3}}},
        {1, false, {{1, "A", 0}, {2, "B", 1}, {3, "C", 2}, {4, "D", 0}}},
        {0, false, {}},
        {6, false, {}},
        {-3, false, {}},
    };
    // A section with children reports true and is left in place. Deleting E (id 1) renumbers the
    // rest, so A becomes 1 and B's and C's parents follow; deleting C leaves E's parent at 4, now
    // D's id, since E is not counted as C's child.
    for (const auto& c : cases) {
        karts_t karts = tableOf(table);
        EXPECT_EQ(hasSubsections(karts, c.id), c.subsections) << c.id;
        EXPECT_EQ(deleteBranch(karts, c.id), !c.after.empty()) << c.id;
        EXPECT_EQ(entriesOf(karts), c.after.empty() ? table : c.after) << "deleting " << c.id;
    }
}

TEST(DeleteBranch, DeletingTheOnlySectionLeavesAnEmptyTable) {
    karts_t karts = tableOf({{1, "A", 0}});
    EXPECT_TRUE(deleteBranch(karts, 1));
    EXPECT_TRUE(karts.empty());
    // A second delete on the now empty table finds no id 1 and returns false.
    EXPECT_FALSE(deleteBranch(karts, 1));
}

// A card of rows captioned by letter, each with its own flags.
tkart cardOf(const std::string& captions) {
    tkart k;
    k.id = 1;
    k.name = "card";
    // Flags start at 1 and rise by one per row, so row i carries i + 1 and no two rows are equal.
    std::uint8_t attr = 1;
    for (char c : captions)
        k.rows.push_back(
            {.field = std::string(1, c), .value = std::string(1, c) + "v", .attr = attr++});
    return k;
}

std::string captionsOf(const tkart& k) {
    std::string out;
    for (const tzapkart& r : k.rows)
        out += r.field.empty() ? "_" : r.field;
    return out;
}

TEST(DeleteRow, RemovesTheRowOrEmptiesTheLastOne) {
    const struct {
        std::string card;
        std::int64_t index;
        RowDeletion done;
        std::string after;
    } cases[] = {
        {"abc", 0, RowDeletion::Removed, "bc"}, {"abc", 1, RowDeletion::Removed, "ac"},
        {"abc", 2, RowDeletion::Removed, "ab"}, {"ab", 1, RowDeletion::Removed, "a"},
        {"a", 0, RowDeletion::Emptied, "_"},    {"abc", 3, RowDeletion::None, "abc"},
        {"abc", -1, RowDeletion::None, "abc"},  {"", 0, RowDeletion::None, ""},
        {"a", 1, RowDeletion::None, "a"},
    };
    for (const auto& c : cases) {
        tkart k = cardOf(c.card);
        const tkart before = k;
        // Removal shifts later rows up; a card's only row is emptied in place instead; an index
        // outside the rows, or any index into a card without rows, gives None and no change.
        EXPECT_EQ(deleteRow(k, c.index), c.done) << c.card << " at " << c.index;
        EXPECT_EQ(captionsOf(k), c.after) << c.card << " at " << c.index;
        // Rows keep their values and flags as they move.
        for (const tzapkart& r : k.rows) {
            if (r.field.empty()) continue;
            // Captions run from a, so a caption's letter gives the row's index before the delete.
            const auto from = static_cast<std::size_t>(r.field[0] - 'a');
            EXPECT_EQ(r, before.rows[from]);
        }
    }
}

TEST(DeleteRow, TheLastRowKeepsItsFlags) {
    tkart k = cardOf("a");
    k.rows[0].attr = 0xFD;
    // Emptying clears caption and value but keeps the flags 0xFD.
    EXPECT_EQ(deleteRow(k, 0), RowDeletion::Emptied);
    ASSERT_EQ(k.rows.size(), 1u);
    EXPECT_EQ(k.rows[0], (tzapkart{.field = "", .value = "", .attr = 0xFD}));
}

TEST(Rows, FindAppendAndGrow) {
    tkart k = cardOf("ab");
    const tkart& view = k;
    EXPECT_EQ(findRow(k, 1), &k.rows[1]);
    EXPECT_EQ(findRow(view, 1), &k.rows[1]);
    // Indexes below 0, at the size or far past it give null.
    for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{2}, INT64_MAX})
        EXPECT_EQ(findRow(k, bad), nullptr) << bad;

    // appendRow returns the index of the new default row.
    EXPECT_EQ(appendRow(k), 2u);
    EXPECT_EQ(k.rows[2], tzapkart{});
    // growRows pads with default rows up to the given count.
    growRows(k, 5);
    EXPECT_EQ(k.rows.size(), 5u);
    EXPECT_EQ(k.rows[4], tzapkart{});
    growRows(k, 1); // never shrinks
    EXPECT_EQ(captionsOf(k), "ab___");
}

TEST(PutPassword, FillsAnEmptyCurrentValueOrAddsARow) {
    const struct {
        std::int64_t current;
        std::size_t index; // where the password goes
        const char* field; // that row's caption afterwards
        std::size_t rows;  // the card's rows afterwards
    } cases[] = {
        {1, 1, "b", 3},      // the current value is empty: it takes the password
        {0, 3, "Пароль", 4}, // a value is never overwritten
        {2, 3, "Пароль", 4}, {-1, 3, "Пароль", 4}, // no current row
        {7, 3, "Пароль", 4},
    };
    for (const auto& c : cases) {
        tkart k = cardOf("abc");
        k.rows[1].value.clear();
        k.rows[1].attr = 6;
        const tkart before = k;
        // Row 1 has an empty value and flags 6, so with it current the password fills it and gains
        // the hidden bit; for row 0, whose value is av, or any index naming no row, a row
        // captioned Пароль is appended at index 3.
        EXPECT_EQ(putPassword(k, c.current, "s3cr3t"), c.index) << c.current;
        ASSERT_EQ(k.rows.size(), c.rows);
        const tzapkart& row = k.rows[c.index];
        EXPECT_EQ(row.field, c.field);
        EXPECT_EQ(row.value, "s3cr3t");
        EXPECT_EQ(row.attr & kAttrHidden, kAttrHidden);
        if (c.index < before.rows.size()) {
            EXPECT_EQ(row.attr, before.rows[c.index].attr | kAttrHidden) << "other flags kept";
        }
        // Every other row must be left exactly as it was.
        for (std::size_t i = 0; i < before.rows.size(); ++i) {
            if (i == c.index) continue;
            EXPECT_EQ(k.rows[i], before.rows[i]) << i;
        }
    }
    tkart empty = cardOf("");
    // A card without rows gets the new row at index 0, with flags 1.
    EXPECT_EQ(putPassword(empty, 0, "x"), 0u);
    EXPECT_EQ(empty.rows, (std::vector<tzapkart>{{.field = "Пароль", .value = "x", .attr = 1}}));
}

} // namespace
} // namespace keyvale
