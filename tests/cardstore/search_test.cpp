#include "cardstore/search.h"

#include <gtest/gtest.h>

namespace keyvale {
namespace {

using Ids = std::vector<std::int32_t>;

// Mail(Work(Server) Home) Bank: a small tree with something in every place a
// query may look, and a secret in a hidden value.
karts_t table() {
    karts_t karts;
    appendSection(karts, 0); // 1
    karts[0].name = "Почта";
    appendSection(karts, 1); // 2
    karts[1].name = "Work";
    karts[1].rows = {{"Логин", "ivan.petrov", 0}, {"Пароль", "Sekret-Жук", kAttrHidden}};
    appendSection(karts, 2); // 3
    karts[2].name = "Server";
    karts[2].rows = {{"host", "mail.example.org", kAttrHyperlink}};
    karts[2].notes = "Ключ лежит\nв сейфе";
    appendSection(karts, 1); // 4
    karts[3].name = "Home";
    appendSection(karts, 0); // 5
    karts[4].name = "Банк ЁЛКА";
    karts[4].rows = {{"PIN", "1234", kAttrHidden | kAttrHyperlink}};
    return karts;
}

TEST(Search, FoldsLatinAndCyrillicCaseOnly) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"ABC xyz 09", "abc xyz 09"}, {"ПРИВЕТ мир", "привет мир"},
        {"ЁЖИК Ѐ Џ", "ёжик ѐ џ"},     {"ÀÉÖ×Þß", "àéö×þß"}, // the multiplication sign is no letter
        {"日本 €", "日本 €"},         {"\xD0", "\xD0"}, // a cut sequence is copied, not read past
    };
    for (const auto& c : cases) {
        std::string out;
        foldCase(c.text, out);
        EXPECT_EQ(out, c.folded) << c.text;
    }
    EXPECT_EQ(queryWords("  Жук\tWORK  "), (std::vector<std::string>{"жук", "work"}));
    EXPECT_TRUE(queryWords(" \t ").empty());
}

TEST(Search, MatchesEveryWordInNamesCaptionsVisibleValuesAndNotes) {
    const karts_t karts = table();
    const struct {
        const char* query;
        Ids matches;
        Ids shown;
    } cases[] = {
        {"", {}, {}},
        {"work", {2}, {1, 2}},          // name, another case
        {"ЛОГИН", {2}, {1, 2}},         // caption, Cyrillic case
        {"Petrov", {2}, {1, 2}},        // visible value
        {"EXAMPLE", {3}, {1, 2, 3}},    // hyperlink value; both ancestors shown
        {"сейфе", {3}, {1, 2, 3}},      // a later line of the notes
        {"ёлка", {5}, {5}},             // Ё folds too
        {"sekret", {}, {}},             // a hidden value is never searched
        {"жук", {}, {}},                //   not even a part of it
        {"1234", {}, {}},               // hidden wins over hyperlink
        {"пароль", {2}, {1, 2}},        // the caption of a hidden row is searched
        {"o", {2, 3, 4}, {1, 2, 3, 4}}, // Latin o; the Cyrillic о of Почта is another letter
        {"work login", {}, {}},         // every word must be found
        {"work ЛОГ", {2}, {1, 2}},      // words may be found in different places
        {"почта server", {}, {}},       // words of an ancestor do not count for a child
    };
    for (const auto& c : cases) {
        const FindResult r = findSections(karts, c.query);
        EXPECT_EQ(r.matches, c.matches) << c.query;
        EXPECT_EQ(r.shown, c.shown) << c.query;
    }
}

TEST(Search, AnIndexFindsChangedTextsOnceRefreshed) {
    karts_t karts = table();
    SearchIndex index(karts);
    EXPECT_EQ(index.find(karts, "home").matches, Ids{4});
    karts[3].name = "Дача";
    karts[1].rows[0].attr = kAttrHidden;                  // ivan.petrov is a secret now
    EXPECT_EQ(index.find(karts, "home").matches, Ids{4}); // what it was made from
    index.refresh(karts, 4);
    index.refresh(karts, 2);
    index.refresh(karts, 99); // no such section: nothing happens
    EXPECT_TRUE(index.find(karts, "home").matches.empty());
    EXPECT_EQ(index.find(karts, "ДАЧА").matches, Ids{4});
    EXPECT_TRUE(index.find(karts, "petrov").matches.empty());
}

TEST(Search, LooksOnlyAtSectionsTheTreeShows) {
    karts_t karts = table();
    appendSection(karts, 0);
    karts.back().name = "Orphan";
    karts.back().parent = 99; // names no section: the tree shows no node for it
    EXPECT_TRUE(findSections(karts, "orphan").matches.empty());
    // The first section is at the top level whatever its parent says.
    karts[0].parent = 3;
    EXPECT_EQ(findSections(karts, "почта").shown, Ids{1});
}

} // namespace
} // namespace keyvale
