// KeePassXC's CSV: RFC 4180 records, the group path column, the columns found
// by name, and what a round trip through CSV keeps.
#include "interchange/csv.h"
#include "interchange/errors.h"
#include "tests/interchange/shown.h"

#include <gtest/gtest.h>

namespace keyvale::interchange {
namespace {

using Records = std::vector<std::vector<std::string>>;

// LF, CR and CRLF all end records. Quoted fields keep commas, doubled quotes and line breaks
// unchanged. A trailing comma gives an empty last field, and an empty line is a record with one
// empty field. A quote inside an unquoted field is kept literally, and empty text gives no
// records.
TEST(Csv, ParsesRfc4180) {
    const struct {
        std::string text;
        Records records;
    } cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"a\rb\r", {{"a"}, {"b"}}},
        {"\"a,b\",\"say \"\"hi\"\"\"\n", {{"a,b", "say \"hi\""}}},
        {"\"line\r\nbreak\",\"\"\n", {{"line\r\nbreak", ""}}},
        {"a,\n,b\n", {{"a", ""}, {"", "b"}}},
        {"a,", {{"a", ""}}},
        {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"x\"y,z\n", {{"x\"y", "z"}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCsv(c.text), c.records) << testing::PrintToString(c.text);
}

TEST(Csv, BrokenQuotingIsRefusedWithItsLine) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"a\n\"open\nstill open", "CSV: the quote opened on line 2 is never closed"},
        {"a\n\"closed\"x,b\n", "CSV: text after a closing quote on line 2"},
    };
    for (const auto& c : cases) {
        try {
            parseCsv(c.text);
            ADD_FAILURE() << c.text;
        } catch (const ImportError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// groupPath joins names with "/", putting a backslash before each "/" and "\\" inside a name.
// splitGroupPath reverses this, so "a/b" becomes "a\\/b". An empty last name leaves a trailing
// slash, and no names give "".
TEST(Csv, GroupPathsEscapeSlashAndBackslash) {
    const struct {
        std::vector<std::string> names;
        std::string path;
    } cases[] = {
        {{"Root", "a/b", "c"}, "Root/a\\/b/c"},
        {{"Root", "back\\slash", ""}, "Root/back\\\\slash/"},
        {{"\\/"}, "\\\\\\/"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupPath(c.names), c.path);
        EXPECT_EQ(splitGroupPath(c.path), c.names) << c.path;
    }
    // KeePassXC escapes nothing: a lone backslash before other characters is its own.
    EXPECT_EQ(splitGroupPath("Root/C:\\dir"), (std::vector<std::string>{"Root", "C:\\dir"}));
}

// The export root group is the file name "my.kvn", and the second row is nested under the first,
// so its group is "my.kvn/Почта".
TEST(Csv, ExportWritesKeePassXcsColumnsAndCountsWhatTheyCannotHold) {
    const karts_t table = {
        {0,
         1,
         "Почта",
         {{"Логин", "ivan", 1}, {"Телефон", "1", 1}, {"Сайт", "x", 0}},
         "a\n\"b\"\n",
         false},
        {1, 2, "Работа/дом", {{"PIN", "1", 0}}, "", false},
    };
    const Exported e = exportTable(table, Format::Csv, "my.kvn");
    // Every field is quoted and records end in CRLF. Line breaks inside notes stay LF and quotes
    // are doubled. Icon is "0" and the timestamps are empty.
    EXPECT_EQ(e.bytes,
              "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\","
              "\"Icon\",\"Last Modified\",\"Created\"\r\n"
              "\"my.kvn\",\"Почта\",\"ivan\",\"1\",\"x\",\"a\n\"\"b\"\"\",\"\",\"0\",\"\",\"\"\r\n"
              "\"my.kvn/Почта\",\"Работа/дом\",\"\",\"1\",\"\",\"\",\"\",\"0\",\"\",\"\"\r\n");
    // Hidden login; PIN not hidden comes back hidden; no custom rows.
    EXPECT_EQ(e.csv, (CsvLoss{.customRows = 0, .flags = 2}));
    EXPECT_EQ(describeLoss(e, Format::Csv),
              "the CSV columns cannot carry 2 hidden flags; they are left out.");
}

TEST(Csv, ColumnsAreFoundByNameInAnyOrder) {
    // Headers are matched without regard to case and in any order, and the unknown Extra column is
    // ignored. The blank line yields no entry. "Root/G" places the entry in G, directly under the
    // root.
    const std::string text = "notes,Extra,PASSWORD,title,Group,Username,URL\n"
                             "\"n1\",e,p1,t1,Root/G,u1,http://1\n"
                             "\n"
                             ",,,t2,,,\n"
                             "short,row\n";
    const Group root = readKeePassCsv(text);
    ASSERT_EQ(root.groups.size(), 1u);
    EXPECT_EQ(root.groups[0].name, "G");
    ASSERT_EQ(root.groups[0].entries.size(), 1u);
    const Entry& e = root.groups[0].entries[0];
    EXPECT_EQ(e.title, "t1");
    EXPECT_EQ(e.notes, "n1");
    // Title and notes are not fields, so only username, password and URL count.
    ASSERT_EQ(e.fields.size(), 3u);
    EXPECT_EQ(e.find("UserName")->value, "u1");
    EXPECT_EQ(e.find("Password")->value, "p1");
    EXPECT_TRUE(e.find("Password")->protect);
    EXPECT_EQ(e.find("URL")->value, "http://1");
    ASSERT_EQ(root.entries.size(), 2u) << "an empty group column is the root";
    EXPECT_EQ(root.entries[0].title, "t2");
    EXPECT_EQ(root.entries[1].title, "") << "a short row has its missing columns empty";
    EXPECT_EQ(root.entries[1].notes, "short");
}

TEST(Csv, AFileWithoutATitleColumnIsRefused) {
    // The third text shows that a byte-order mark before the header does not hide the missing
    // Title.
    for (const std::string text : {"", "a,b,c\n1,2,3\n", "\xEF\xBB\xBFGroup,Name\n"}) {
        EXPECT_THROW(readKeePassCsv(text), ImportError) << text;
    }
    EXPECT_NO_THROW(readKeePassCsv("\xEF\xBB\xBFTitle\nx\n")) << "a byte-order mark is skipped";
}

TEST(Csv, RoundTripKeepsTheTreeNamesNotesAndStandardFields) {
    const karts_t table = {
        {0, 1, "a/b", {{"Логин", "u,1", 0}, {"Пароль", "\"p\"", 1}}, "x\r\ny\n", false},
        {1, 2, "c\\d", {{"URL", "https://e/f?g=h", 2}}, "", false},
        {2, 3, "Дубль", {{"", "", 0}}, "", false},
        {3, 4, "Дубль", {{"", "", 0}}, "", false},
        {0, 5, "Дубль", {{"PIN", "1", 1}}, "", false},
    };
    const std::vector<test::Shown> back =
        test::importedPart(test::shown(test::roundTrip(table, Format::Csv)));
    const std::vector<test::Shown> expected = {
        {0, "a/b", {{"Логин", "u,1", 0}, {"Пароль", "\"p\"", 1}}, "x\ny\n"},
        {1, "c\\d", {{"Сайт", "https://e/f?g=h", 2}}, ""},
        {2, "Дубль", {{"", "", 0}}, ""},
        {3, "Дубль", {{"", "", 0}}, ""},
        {0, "Дубль", {{"Пароль", "1", 1}}, ""},
    };
    EXPECT_EQ(back, expected);
}

TEST(Csv, GroupsNestedTooDeepAreRefused) {
    std::string path = "Root";
    // One group more than the limit below Root.
    for (std::size_t i = 0; i < kMaxGroupDepth + 1; ++i)
        path += "/g";
    try {
        readKeePassCsv("Group,Title\n" + path + ",t\n");
        ADD_FAILURE();
    } catch (const ImportError& e) {
        EXPECT_EQ(std::string(e.what()), "groups are nested more than " +
                                             std::to_string(kMaxGroupDepth) + " deep (line 2)");
    }
}

} // namespace
} // namespace keyvale::interchange
