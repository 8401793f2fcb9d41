/*
 * Checks one line rule shared by splitLines, countLines, normaliseLineEnds and LineCursor: LF, CR
 * and CRLF each end a line, and a final line end adds no empty line. Every case in the first table
 * is run through all four, so they must agree. The other tests pin joinLines, which writes LF
 * after each line, so joining split text normalises its line ends. oneLine is also checked.
 */
#include "fileutil/lines.h"

#include <gtest/gtest.h>

namespace keyvale {
namespace {

using Lines = std::vector<std::string>;

TEST(Lines, SplitByTheLineRule) {
    // A CR ends a line alone unless LF follows, so "a\r\r\nb" is "a", then an empty line ended by
    // CRLF, then "b". The NUL case is built with an explicit length so the string keeps its bytes
    // after the NUL.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(splitLines(c.text), c.lines);
        EXPECT_EQ(countLines(c.text), c.lines.size());
        // Normalising must equal joining the split lines, e.g. "a\r" becomes "a\n" and "" stays
        // "".
        EXPECT_EQ(normaliseLineEnds(c.text), joinLines(c.lines));
        // The cursor numbers its lines and leaves the rest of the text untouched.
        LineCursor cursor(c.text);
        for (std::size_t i = 0; i < c.lines.size(); ++i) {
            // lineNo is 1-based and names the line the next call to next() returns.
            EXPECT_EQ(cursor.lineNo(), i + 1);
            EXPECT_EQ(cursor.next(), c.lines[i]);
        }
        EXPECT_TRUE(cursor.atEnd());
        EXPECT_EQ(cursor.next(), std::nullopt);
    }
}

TEST(Lines, JoinEndsEveryLineWithLineFeed) {
    EXPECT_EQ(joinLines({}), "");
    // A single empty line still gets its LF, so joining {""} and joining {} differ.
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
    // CRLF becomes two spaces, one per character, although splitLines counts it as one line end.
    EXPECT_EQ(oneLine("a\r\nb\nc\r"), "a  b c ");
    EXPECT_EQ(oneLine("plain"), "plain");
}

} // namespace
} // namespace keyvale
