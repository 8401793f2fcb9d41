// The card table onto KeePass entries and back: which row becomes which field,
// the keys of custom fields, and what a round trip keeps.
#include "interchange/mapping.h"
#include "tests/interchange/shown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace keyvale::interchange {

// Lets gtest print a Field in failure messages, with its protection as a suffix.
void PrintTo(const Field& f, std::ostream* os) {
    *os << f.key << "=" << f.value << (f.protect ? " (protected)" : "");
}
// EXPECT_EQ on vectors of Field needs this; it lives in Field's namespace, so argument-dependent
// lookup finds it.
bool operator==(const Field& a, const Field& b) {
    return a.key == b.key && a.value == b.value && a.protect == b.protect;
}

namespace {

using test::Shown;

// A top-level card with parent 0 and id 1, titled Почта, as every entryOf case below expects.
tkart card(std::vector<tzapkart> rows, std::string notes = "") {
    return {0, 1, "Почта", std::move(rows), std::move(notes), false};
}

TEST(Mapping, RowsBecomeStandardAndCustomFields) {
    // Standard fields come first, as UserName, Password, URL, and custom fields follow in row
    // order. An empty caption becomes Поле, and repeats get (2), (3) and so on, skipping a suffix
    // already taken, so the third Телефон becomes Телефон (3). Captions equal to KeePass's own
    // keys get a suffix too. A second hyperlink row loses its flag and is counted. Attributes 5
    // and 128 each hold a bit beyond hidden (1) and hyperlink (2), giving otherBits 2.
    const struct {
        const char* what;
        std::vector<tzapkart> rows;
        std::vector<Field> fields;
        ExportLoss loss;
    } cases[] = {
        {"the worked example",
         {{"Логин", "ivan", 0}, {"Телефон", "123-45-67", 1}},
         {{"UserName", "ivan", false}, {"Password", "123-45-67", true}},
         {}},
        {"caption words in any case, with blanks around",
         {{" LOGIN ", "x", 0}, {"pin", "1234", 0}, {"Ссылка", "http://a", 0}},
         {{"UserName", "x", false}, {"Password", "1234", false}, {"URL", "http://a", false}},
         {}},
        {"the other login and password words",
         {{"e-mail", "a@b", 0}, {"ПАРОЛЬ", "p", 0}, {"Сайт", "s", 0}, {"пользователь", "u", 0}},
         {{"UserName", "a@b", false},
          {"Password", "p", false},
          {"URL", "s", false},
          {"пользователь", "u", false}},
         {}},
        {"the first hidden row or password word, whichever stands first",
         {{"Секрет", "s", 1}, {"Пароль", "p", 0}},
         {{"Password", "s", true}, {"Пароль", "p", false}},
         {}},
        {"a hidden login stays the login, protected",
         {{"User", "u", 1}, {"PIN", "1", 1}},
         {{"UserName", "u", true}, {"Password", "1", true}},
         {}},
        {"the first hyperlink is the URL; a second loses its flag",
         {{"Домашняя", "http://1", 2}, {"Вторая", "http://2", 2}, {"URL", "http://3", 0}},
         {{"URL", "http://1", false},
          {"Вторая", "http://2", false},
          {"URL (2)", "http://3", false}},
         {.hyperlinkFlags = 1}},
        {"rows without a value never become standard fields",
         {{"Логин", "", 0}, {"Login", "ivan", 0}, {"Пароль", "", 1}},
         {{"UserName", "ivan", false}, {"Логин", "", false}, {"Пароль", "", true}},
         {}},
        {"empty and repeated captions, KeePass's own keys",
         {{"", "a", 0},
          {"", "b", 1},
          {"Телефон", "1", 0},
          {"Телефон (2)", "2", 0},
          {"Телефон", "3", 0},
          {"Title", "t", 0},
          {"Notes", "n", 0},
          {"UserName", "u", 0}},
         {{"Password", "b", true},
          {"Поле", "a", false},
          {"Телефон", "1", false},
          {"Телефон (2)", "2", false},
          {"Телефон (3)", "3", false},
          {"Title (2)", "t", false},
          {"Notes (2)", "n", false},
          {"UserName (2)", "u", false}},
         {}},
        {"a repeated password word after the password is a custom field",
         {{"PIN", "1", 1}, {"PIN", "2", 1}},
         {{"Password", "1", true}, {"PIN", "2", true}},
         {}},
        {"a new section's single empty row is no field", {{"", "", 0}}, {}, {}},
        {"two empty rows are two fields",
         {{"", "", 0}, {"", "", 0}},
         {{"Поле", "", false}, {"Поле (2)", "", false}},
         {}},
        {"attribute bits beyond the two flags are counted",
         {{"Код", "1", 1 | 4}, {"Код", "2", 128}},
         {{"Password", "1", true}, {"Код", "2", false}},
         {.otherBits = 2}},
    };
    // Each case builds a fresh loss, so counts from one case cannot leak into the next.
    for (const auto& c : cases) {
        ExportLoss loss;
        const Entry e = entryOf(card(c.rows), loss);
        EXPECT_EQ(e.title, "Почта");
        EXPECT_EQ(e.fields, c.fields) << c.what;
        EXPECT_EQ(loss, c.loss) << c.what;
    }
}

TEST(Mapping, NotesLeaveWithoutTheirLastLineFeed) {
    ExportLoss loss;
    // CRLF becomes LF and one final line feed is dropped; leading line feeds stay, and empty notes
    // stay empty.
    EXPECT_EQ(entryOf(card({}, "one\r\ntwo\n"), loss).notes, "one\ntwo");
    EXPECT_EQ(entryOf(card({}, "\n\nthree"), loss).notes, "\n\nthree");
    EXPECT_EQ(entryOf(card({}, ""), loss).notes, "");
}

TEST(Mapping, EntriesComeBackStandardRowsFirst) {
    // Standard fields come back first as Логин, Пароль, Сайт whatever their order in the entry.
    // The Сайт row has the hyperlink bit, plus the hidden bit when protected, hence 3. joined
    // counts each key or value that held a break: "Ключ\nSSH", "a\r\nb" and "x\ny" make 3. CR and
    // LF each become a space, so "a\r\nb" gives "a  b".
    const struct {
        const char* what;
        std::vector<Field> fields;
        std::vector<tzapkart> rows;
        std::size_t joined;
    } cases[] = {
        {"standard fields in the order login, password, site, then the rest",
         {{"Код", "1", true},
          {"URL", "http://a", false},
          {"Password", "p", true},
          {"UserName", "u", false},
          {"Заметка", "z", false}},
         {{"Логин", "u", 0},
          {"Пароль", "p", 1},
          {"Сайт", "http://a", 2},
          {"Код", "1", 1},
          {"Заметка", "z", 0}},
         0},
        {"empty standard fields give no row, empty custom ones do",
         {{"UserName", "", false}, {"Password", "", true}, {"Пусто", "", false}},
         {{"Пусто", "", 0}},
         0},
        {"protection is the hidden flag, on every row",
         {{"UserName", "u", true}, {"Password", "p", false}, {"URL", "s", true}},
         {{"Логин", "u", 1}, {"Пароль", "p", 0}, {"Сайт", "s", 3}},
         0},
        {"nothing at all is one empty row", {}, {{"", "", 0}}, 0},
        {"line breaks in keys and values become spaces",
         {{"Ключ\nSSH", "a\r\nb", true}, {"UserName", "x\ny", false}},
         {{"Логин", "x y", 0}, {"Ключ SSH", "a  b", 1}},
         3},
    };
    for (const auto& c : cases) {
        Entry e;
        e.fields = c.fields;
        Skipped skipped;
        EXPECT_EQ(rowsOf(e, skipped), c.rows) << c.what;
        EXPECT_EQ(skipped.joinedLines, c.joined) << c.what;
    }
}

TEST(Mapping, FoldCaptionLowersLatinAndCyrillic) {
    // Blanks and tabs at both ends are trimmed, and Latin and Cyrillic letters are lowercased, Ё
    // included.
    EXPECT_EQ(foldCaption("  ЁЛКА Ёж АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ\t"),
              "ёлка ёж абвгдежзийклмнопрстуфхцчшщъыьэюя");
    EXPECT_EQ(foldCaption("E-Mail"), "e-mail");
    // \xD0 alone opens a two-byte UTF-8 sequence with nothing after it.
    EXPECT_EQ(foldCaption("\xD0"), "\xD0") << "a cut sequence stays as it is";
}

// The tree, as the card file would give it back, of a small table with every
// hard case: names that repeat among siblings (one with subsections, one
// without), characters XML and CSV escape, "/" in names, empty sections.
karts_t hardTable() {
    // The helper takes id before parent, the reverse of tkart's order.
    auto s = [](std::int32_t id, std::int32_t parent, std::string name, std::vector<tzapkart> rows,
                std::string notes = "") {
        return tkart{parent, id, std::move(name), std::move(rows), std::move(notes), false};
    };
    // Card 9 is a child of card 1 but stands last, so tree order differs from table order.
    return {
        s(1, 0, "Почта", {{"Логин", "ivan", 0}, {"Телефон", "123-45-67", 1}},
          "первая строка\nвторая\n"),
        s(2, 1, "Работа", {{"Офис", "", 0}}),
        s(3, 0, "Дубль", {{"Пароль", "one", 1}}),
        s(4, 0, "Дубль", {{"Пароль", "two", 1}}),
        s(5, 4, "a/b \\ c", {{"URL", "https://x.org/?a=1&b=<2>", 2}}, "\"quoted\", comma\n"),
        s(6, 0, "Дубль", {{"", "", 0}}),
        s(7, 6, "Дубль", {{"", "", 0}}),
        s(8, 7, "&amp; <tag> ]]> \"'", {{"<", ">", 1}, {"&", "&amp;", 0}}, "\n\n"),
        s(9, 1, "Пустой", {}),
    };
}

TEST(Mapping, XmlRoundTripKeepsTheHardTable) {
    const karts_t table = hardTable();
    const std::vector<Shown> back =
        test::importedPart(test::shown(test::roundTrip(table, Format::KeePassXml)));
    // The expected cards are in tree order, so Пустой follows Работа under Почта, and its empty
    // row list comes back as one empty row. Телефон and the hidden "<" row become Пароль, and URL
    // becomes Сайт. The notes keep their final line feed, and "\n\n" survives.
    const std::vector<Shown> expected = {
        {0, "Почта", {{"Логин", "ivan", 0}, {"Пароль", "123-45-67", 1}}, "первая строка\nвторая\n"},
        {1, "Работа", {{"Офис", "", 0}}, ""},
        {1, "Пустой", {{"", "", 0}}, ""},
        {0, "Дубль", {{"Пароль", "one", 1}}, ""},
        {0, "Дубль", {{"Пароль", "two", 1}}, ""},
        {1, "a/b \\ c", {{"Сайт", "https://x.org/?a=1&b=<2>", 2}}, "\"quoted\", comma\n"},
        {0, "Дубль", {{"", "", 0}}, ""},
        {1, "Дубль", {{"", "", 0}}, ""},
        {2, "&amp; <tag> ]]> \"'", {{"Пароль", ">", 1}, {"&", "&amp;", 0}}, "\n\n"},
    };
    EXPECT_EQ(back, expected);
}

TEST(Mapping, ImportGoesUnderANewTopSectionAndTouchesNothingElse) {
    karts_t table = hardTable();
    const karts_t before = table;
    const Exported e = exportTable(table, Format::KeePassXml, "cards.kvn");
    Parsed p = parseImport(e.bytes, Format::KeePassXml);
    const std::size_t added = importInto(table, p, "Из KeePassXC.xml", p.skipped);

    // Import only appends; the original cards compare equal in place.
    ASSERT_EQ(table.size(), before.size() + added);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), table.begin()));
    const tkart& top = table[before.size()];
    EXPECT_EQ(top.parent, 0);
    EXPECT_EQ(top.name, "Из KeePassXC.xml");
    // The new top section gets one default row, as a fresh section would.
    EXPECT_EQ(top.rows, std::vector<tzapkart>{tzapkart{}});
    // Ids run 1, 2, 3 and on with no gap, and each parent has a smaller id than its child.
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].id, static_cast<std::int32_t>(i + 1));
        EXPECT_LT(table[i].parent, table[i].id) << "parents stand first";
    }
}

// A random table of the hard kinds of text: the round trip keeps the tree,
// names, notes and every row's value and hidden flag; the standard rows come
// first under their own captions; only the site row is a hyperlink.
TEST(Mapping, XmlRoundTripKeepsRandomTables) {
    // The fixed seed 15 keeps all 40 rounds reproducible.
    std::mt19937 rng(15);
    const std::vector<std::string> names = {"Почта", "a/b", "&<>\"'", "Дубль", "", " x "};
    const std::vector<std::string> texts = {"",    "ivan", "p@ss;,\"", "Логин", "PIN",
                                            "URL", "]]>",  "\\/",      "ё"};
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
    };
    for (int round = 0; round < 40; ++round) {
        karts_t table;
        const int n = std::uniform_int_distribution<int>(1, 30)(rng);
        for (int i = 1; i <= n; ++i) {
            tkart k{
                std::uniform_int_distribution<int>(0, i - 1)(rng), i, pick(names), {}, "", false};
            // A card with zero rows comes back with one empty row; valuesAndHidden ignores a lone
            // empty row, so that case still compares equal.
            const int rows = std::uniform_int_distribution<int>(0, 5)(rng);
            for (int r = 0; r < rows; ++r)
                k.rows.push_back(
                    {pick(texts), pick(texts),
                     static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 3)(rng))});
            // Notes are added only when the row count is odd.
            if (rows % 2) k.notes = pick(texts) + "\n" + pick(texts) + "\n";
            table.push_back(std::move(k));
        }
        const std::vector<Shown> before = test::shown(table);
        const std::vector<Shown> after =
            test::importedPart(test::shown(test::roundTrip(table, Format::KeePassXml)));
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(testing::PrintToString(before[i]) + " came back as " +
                         testing::PrintToString(after[i]));
            EXPECT_EQ(after[i].depth, before[i].depth);
            EXPECT_EQ(after[i].name, before[i].name);
            EXPECT_EQ(after[i].notes, before[i].notes);
            auto valuesAndHidden = [](const std::vector<tzapkart>& rows) {
                std::vector<std::pair<std::string, bool>> v;
                for (const tzapkart& r : rows)
                    if (rows.size() > 1 || !(r == tzapkart{}))
                        v.push_back({r.value, (r.attr & kAttrHidden) != 0});
                // Sorted because rows come back reordered, standard rows first.
                std::sort(v.begin(), v.end());
                return v;
            };
            EXPECT_EQ(valuesAndHidden(after[i].rows), valuesAndHidden(before[i].rows));
            // standard counts the leading rows that are Логин, Пароль and Сайт in that order, each
            // optional: rows Пароль, Сайт, Код give 2.
            std::size_t standard = 0;
            const char* const order[] = {"Логин", "Пароль", "Сайт"};
            for (const char* caption : order)
                if (standard < after[i].rows.size() && after[i].rows[standard].field == caption)
                    ++standard;
            for (std::size_t r = 0; r < after[i].rows.size(); ++r) {
                const bool link = after[i].rows[r].attr & kAttrHyperlink;
                // The hyperlink bit must be set exactly on a leading Сайт row and on no custom
                // row.
                EXPECT_EQ(link, r < standard && after[i].rows[r].field == "Сайт");
            }
        }
    }
}

TEST(Mapping, UnshownSectionsAreCountedNotExported) {
    // B's parent is 3 and C's parent is 2, a loop never reached from the top level 0. Both are
    // counted as unshown, and only A is exported.
    karts_t table = {{0, 1, "A", {{"", "", 0}}, "", false},
                     {3, 2, "B", {{"", "", 0}}, "", false},
                     {2, 3, "C", {{"", "", 0}}, "", false}};
    ExportLoss loss;
    const Group root = groupsOf(table, "x", loss);
    EXPECT_EQ(loss.unshownSections, 2u);
    ASSERT_EQ(root.entries.size(), 1u);
    EXPECT_EQ(root.entries[0].title, "A");
}

TEST(Mapping, ADeepChainLeavesAndComesBackWithoutRecursion) {
    karts_t table;
    // Card i has parent i - 1, a chain 200000 deep.
    for (int i = 1; i <= 200000; ++i)
        table.push_back({i - 1, i, "s", {{"", "", 0}}, "", false});
    ExportLoss loss;
    const Group root = groupsOf(table, "x", loss);
    karts_t back;
    Skipped skipped;
    // The 200000 cards plus the new top section make 200001. The top takes id 1, so card i comes
    // back as id i + 1 with parent i, and the last has parent 200000.
    EXPECT_EQ(appendImported(back, root, "top", skipped), 200001u);
    EXPECT_EQ(back.back().parent, 200000);
}

} // namespace
} // namespace keyvale::interchange
