/*
 * Checks that CR, LF and CR LF each end one line and a last line end adds no empty line, that
 * joinLines puts LF after every line including the last, so splitting then joining turns any line
 * ends into LF, and that oneLine turns each CR and each LF into a space.
 */
#include "cardstore/lines.h"

#include <gtest/gtest.h>

namespace keyvale {
namespace {

using Lines = std::vector<std::string>;

TEST(Lines, SplitByTheLineRule) {
    const struct {
        std::string text;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r\nc\nd", {"a", "b", "c", "d"}},
        {"a\n\rb", {"a", "", "b"}}, // LF then CR: two line ends
        {"a\r\r\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"\n\n\n", {"", "", ""}},
        {"a\n\n", {"a", ""}},
        {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"строка\r\nещё", {"строка", "ещё"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitLines(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(Lines, JoinEndsEveryLineWithLineFeed) {
    EXPECT_EQ(joinLines({}), "");
    EXPECT_EQ(joinLines({""}), "\n");
    EXPECT_EQ(joinLines({"a", "", "b"}), "a\n\nb\n");
}

TEST(Lines, JoiningWhatWasSplitNormalisesLineEnds) {
    EXPECT_EQ(joinLines(splitLines("one\r\ntwo")), "one\ntwo\n");
    EXPECT_EQ(joinLines(splitLines("a\rb\n\rc")), "a\nb\n\nc\n");
    const Lines lines{"x", "", "y"};
    EXPECT_EQ(splitLines(joinLines(lines)), lines);
}

TEST(Lines, OneLineTurnsEveryLineBreakIntoASpace) {
    // CR LF counts as two breaks, so it becomes two spaces, and a trailing CR leaves a trailing
    // space.
    EXPECT_EQ(oneLine("a\r\nb\nc\r"), "a  b c ");
    EXPECT_EQ(oneLine("plain"), "plain");
}

} // namespace
} // namespace keyvale
