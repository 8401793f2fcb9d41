#include "cardstore/cardtext.h"
#include "fileutil/lines.h"
#include "fileutil/number.h"
#include "tests/support/cardlines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace keyvale {
namespace {

using Lines = std::vector<std::string>;

// A top-level section with two rows and two notes lines, expanded, and a
// collapsed child with one row whose value is empty, without notes.
karts_t workedExample() {
    karts_t karts(2);
    karts[0] = {.parent = 0,
                .id = 1,
                .name = "Почта",
                .rows = {{"Логин", "ivan", 0}, {"Телефон", "123-45-67", kAttrHidden}},
                .notes = "первая строка\nвторая\n",
                .expanded = true};
    karts[1] = {.parent = 1,
                .id = 2,
                .name = "Работа",
                .rows = {{"Офис", "", 0}},
                .notes = "",
                .expanded = false};
    return karts;
}

// Lines 3 to 24 of the card text; the two check lines come first in the file.
// clang-format off
const Lines kWorkedExampleText = {
    "2",             // 3: two sections
    "Почта",         // 4: name
    "1:0",           // 5: id 1, top level
    "2",             // 6: two rows
    "Логин",         // 7: field
    "ivan",          // 8: value
    "0",             // 9: attr, none
    "Телефон",       // 10
    "123-45-67",     // 11
    "1",             // 12: attr, hidden
    "2",             // 13: two notes lines
    "первая строка", // 14
    "вторая",        // 15
    "1",             // 16: expanded
    "Работа",        // 17
    "2:1",           // 18: id 2, child of id 1
    "1",             // 19: one row
    "Офис",          // 20
    "",              // 21: empty value
    "0",             // 22
    "0",             // 23: no notes lines
    "0",             // 24: collapsed
};
// clang-format on

TEST(CardText, BuildsTheWorkedExampleLineByLine) {
    const Lines built = buildCardText(workedExample());
    ASSERT_EQ(built.size(), kWorkedExampleText.size());
    for (std::size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(built[i], kWorkedExampleText[i]) << "line " << i + 3;
}

TEST(CardText, ReadsTheWorkedExample) {
    karts_t karts;
    EXPECT_FALSE(readCardText(joinLines(kWorkedExampleText), karts));
    EXPECT_EQ(karts, workedExample());
}

TEST(CardText, EveryCutThroughTheWorkedExampleFails) {
    for (std::size_t n = 1; n < kWorkedExampleText.size(); ++n) {
        const Lines cut(kWorkedExampleText.begin(),
                        kWorkedExampleText.begin() + static_cast<std::ptrdiff_t>(n));
        karts_t karts = workedExample();
        EXPECT_TRUE(readCardText(joinLines(cut), karts)) << n << " lines";
        EXPECT_TRUE(karts.empty()) << n << " lines";
    }
}

TEST(CardText, LineBreaksInOneLineFieldsAreWrittenAsSpaces) {
    karts_t karts(1);
    karts[0] = {.parent = 0,
                .id = 1,
                .name = "a\r\nb",
                .rows = {{"f\rg", "v\nw", 0}},
                .notes = "",
                .expanded = false};
    const Lines built = buildCardText(karts);
    EXPECT_EQ(built, (Lines{"1", "a  b", "1:0", "1", "f g", "v w", "0", "0", "0"}));
}

TEST(CardText, NotesComeBackWithSingleLineFeeds) {
    karts_t karts(1);
    karts[0] = {
        .parent = 0, .id = 1, .name = "n", .rows = {}, .notes = "one\r\ntwo", .expanded = false};
    karts_t back;
    ASSERT_FALSE(readCardText(joinedCardText(karts), back));
    EXPECT_EQ(back.at(0).notes, "one\ntwo\n");
}

// One section "s" (id 1, top level) whose lines after the id line are given.
Lines oneSection(const Lines& rest) {
    Lines l{"1", "s", "1:0"};
    l.insert(l.end(), rest.begin(), rest.end());
    return l;
}

tkart section(std::vector<tzapkart> rows, std::string notes, bool expanded) {
    return {.parent = 0,
            .id = 1,
            .name = "s",
            .rows = std::move(rows),
            .notes = std::move(notes),
            .expanded = expanded};
}

struct ReadCase {
    const char* what;
    Lines lines;
    std::optional<karts_t> table; // the table read, or nothing when the read fails
    std::size_t failLine = 0;     // where it fails, when that matters
};

const ReadCase kReadCases[] = {
    {"empty table", {"0"}, karts_t{}},
    {"no lines at all", {}, karts_t{}},
    {"count that is not a number", {"abc", "s", "1:0"}, karts_t{}},
    {"count with a trailing blank", {"1 ", "s", "1:0", "0", "0", "0"}, karts_t{}},
    {"lines after the last section", {"0", "junk", "1:0"}, karts_t{}},
    {"negative section count", {"-1", "s", "1:0", "0", "0", "0"}, std::nullopt, 1},
    {"id line without a colon", {"1", "s", "7", "0", "0", "0"}, std::nullopt, 3},
    {"id line with an empty id", {"1", "s", ":0", "0", "0", "0"}, std::nullopt, 3},
    {"id line with an empty parent", {"1", "s", "1:", "0", "0", "0"}, std::nullopt, 3},
    {"id line with two colons", {"1", "s", "1:0:0", "0", "0", "0"}, std::nullopt, 3},
    {"negative row count", oneSection({"-1", "0", "0"}), std::nullopt, 4},
    {"row count with a letter", oneSection({"1a", "0", "0"}), std::nullopt, 4},
    {"row count with a leading blank", oneSection({" 1", "f", "v", "0", "0", "0"}), std::nullopt,
     4},
    {"hexadecimal row count", oneSection({"0x1", "f", "v", "0", "0", "0"}), std::nullopt, 4},
    {"empty attr line", oneSection({"1", "f", "v", "", "0", "0"}), std::nullopt, 7},
    {"attr beyond 32 bits", oneSection({"1", "f", "v", "2147483648", "0", "0"}), std::nullopt, 7},
    {"empty notes count", oneSection({"0", "", "0"}), std::nullopt, 5},
    {"text ends at the expansion line", oneSection({"0", "0"}), std::nullopt},
    {"row count 0", oneSection({"0", "0", "0"}), karts_t{section({}, "", false)}},
    {"attr 258 keeps the low byte", oneSection({"1", "f", "v", "258", "0", "0"}),
     karts_t{section({{"f", "v", 2}}, "", false)}},
    {"attr -1 keeps the low byte", oneSection({"1", "f", "v", "-1", "0", "0"}),
     karts_t{section({{"f", "v", 255}}, "", false)}},
    {"plus sign accepted", oneSection({"+1", "f", "v", "+3", "+0", "1"}),
     karts_t{section({{"f", "v", 3}}, "", true)}},
    {"expansion 01 is false", oneSection({"0", "0", "01"}), karts_t{section({}, "", false)}},
    {"expansion true is false", oneSection({"0", "0", "true"}), karts_t{section({}, "", false)}},
    {"notes count 0 then expansion", oneSection({"0", "0", "1"}), karts_t{section({}, "", true)}},
    {"negative notes count means no notes", oneSection({"0", "-5", "1"}),
     karts_t{section({}, "", true)}},
    {"empty notes lines are kept", oneSection({"0", "2", "", "", "0"}),
     karts_t{section({}, "\n\n", false)}},
    {"colon and digits in a name",
     {"1", "1:0", "1:0", "0", "0", "0"},
     karts_t{{.parent = 0, .id = 1, .name = "1:0", .rows = {}, .notes = "", .expanded = false}}},
    {"parent is taken as it stands",
     {"1", "s", "1:-7", "0", "0", "0"},
     karts_t{{.parent = -7, .id = 1, .name = "s", .rows = {}, .notes = "", .expanded = false}}},
    // Every lookup finds a section by its id, so ids must be the positions.
    {"first id is not 1", {"1", "s", "2:0", "0", "0", "0"}, std::nullopt, 3},
    {"ids out of order",
     {"2", "a", "2:0", "0", "0", "0", "b", "1:0", "0", "0", "0"},
     std::nullopt,
     3},
    {"repeated id", {"2", "a", "1:0", "0", "0", "0", "b", "1:0", "0", "0", "0"}, std::nullopt, 8},
    // Counts that claim more than the text holds fail on their own line, before
    // anything is made for them.
    {"30 bytes claiming two billion sections",
     {"2000000000", "Почта", "1:0", "0", "0"},
     std::nullopt,
     1},
    {"huge row count", oneSection({"2147483647", "f", "v", "0", "0", "0"}), std::nullopt, 4},
    {"huge notes count", oneSection({"0", "2147483647", "x", "0"}), std::nullopt, 5},
    {"notes count one too many", oneSection({"0", "2", "x", "0"}), std::nullopt, 5},
};

class ReadCardText : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadCardText, GivesTheExpectedOutcome) {
    const ReadCase& c = GetParam();
    karts_t karts = workedExample(); // whatever was there before is replaced
    const auto error = readCardText(joinLines(c.lines), karts);
    if (c.table) {
        EXPECT_FALSE(error) << error->line << ": " << error->reason;
        EXPECT_EQ(karts, *c.table);
    } else {
        ASSERT_TRUE(error);
        EXPECT_FALSE(error->reason.empty());
        if (c.failLine) {
            EXPECT_EQ(error->line, c.failLine) << error->reason;
        }
        EXPECT_TRUE(karts.empty()) << "nothing of a damaged text is kept";
    }

    // The outline a listing reads is the table's tree, or the same failure.
    CardOutline outline;
    outline.names = {"left over"};
    const std::string text = joinLines(c.lines); // the names are views into it
    const auto outlineError = readCardOutline(text, outline);
    EXPECT_EQ(outlineError.has_value(), error.has_value());
    if (outlineError && error) {
        EXPECT_EQ(outlineError->line, error->line);
    }
    ASSERT_EQ(outline.names.size(), karts.size());
    ASSERT_EQ(outline.parents.size(), karts.size());
    for (std::size_t i = 0; i < karts.size(); ++i) {
        EXPECT_EQ(outline.names[i], karts[i].name);
        EXPECT_EQ(outline.parents[i], karts[i].parent);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadCardText, testing::ValuesIn(kReadCases), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

// Text a user hands in must be what the writer could have written; the same
// text from a card file is read as the program always read it.
TEST(CardTextFromAUser, OnlyTheWritersOwnTextIsTaken) {
    const std::string example = joinLines(kWorkedExampleText);
    karts_t karts;
    ASSERT_FALSE(readCardText(example, karts, CardTextFrom::kUser));
    EXPECT_EQ(karts, workedExample());
    ASSERT_FALSE(readCardText("0\n", karts, CardTextFrom::kUser));
    EXPECT_TRUE(karts.empty());

    const struct {
        const char* what;
        std::string text;
        std::size_t failLine;
    } cases[] = {
        {"a word", "hello\n", 1},
        {"a password file", "root:x:0:0:root:/root:/bin/bash\n", 1},
        {"a byte-order mark", "\xEF\xBB\xBF" + example, 1},
        {"a leading blank", " " + example, 1},
        {"a trailing blank", "2 " + example.substr(1), 1},
        {"a plus sign", "+" + example, 1},
        {"a leading zero", "0" + example, 1},
        {"beyond 32 bits", "2147483648\n", 1},
        {"an empty first line", "\n0\n", 1},
        {"random bytes", std::string("\x93\x01\xfe\n\x7f", 5), 1},
        {"a line after the last section", example + "more\n", 23},
        {"an empty line after the last section", example + "\n", 23},
        {"notes cut short", joinLines({"1", "s", "1:0", "0", "2", "x"}), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        karts = workedExample();
        const auto error = readCardText(c.text, karts, CardTextFrom::kUser);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->line, c.failLine) << error->reason;
        EXPECT_TRUE(karts.empty());
    }
    // The card file reader keeps its lenient first line and its tolerance of
    // what follows the last section.
    EXPECT_FALSE(readCardText("hello\n", karts));
    EXPECT_FALSE(readCardText(example + "more\n", karts));
    EXPECT_EQ(karts, workedExample());
}

TEST(CardText, JoinedTextIsTheLinesEachEndedByALineFeed) {
    EXPECT_EQ(joinedCardText(workedExample()), joinLines(kWorkedExampleText));
    EXPECT_EQ(joinedCardText({}), "0\n");
}

} // namespace
} // namespace keyvale
