#include "cardstore/cardtext.h"

#include "fileutil/lines.h"
#include "fileutil/number.h"

#include <algorithm>
#include <limits>

namespace keyvale {

std::string joinedCardText(const karts_t& karts) {
    std::string out;
    auto line = [&out](std::string_view l) {
        out += l;
        out += '\n';
    };
    auto number = [&line](auto n) { line(std::to_string(n)); };
    number(karts.size());
    for (const tkart& k : karts) {
        line(oneLine(k.name));
        line(std::to_string(k.id) + ":" + std::to_string(k.parent));
        number(k.rows.size());
        for (const tzapkart& r : k.rows) {
            line(oneLine(r.field));
            line(oneLine(r.value));
            number(r.attr);
        }
        number(countLines(k.notes));
        LineCursor notes(k.notes);
        while (const auto l = notes.next())
            line(*l);
        line(k.expanded ? "1" : "0");
    }
    return out;
}

std::vector<std::string> buildCardText(const karts_t& karts) {
    return splitLines(joinedCardText(karts));
}

namespace {

// Walks the lines; every take checks that a line is left.
class Cursor {
public:
    explicit Cursor(std::string_view text) : lines_(text), total_(countLines(text)) {}

    std::size_t lineNo() const { return lines_.lineNo(); }
    std::size_t remaining() const { return total_ - (lines_.lineNo() - 1); }
    bool atEnd() const { return lines_.atEnd(); }

    std::optional<std::string_view> take() { return lines_.next(); }
    // The bytes the next n lines take, line ends included, without taking them.
    std::size_t bytesOf(std::size_t n) const {
        LineCursor ahead = lines_;
        for (std::size_t i = 0; i < n && ahead.next(); ++i) {
        }
        return lines_.rest().size() - ahead.rest().size();
    }

private:
    LineCursor lines_;
    std::size_t total_;
};

struct Failure {
    CardTextError error;
};

[[noreturn]] void fail(std::size_t line, std::string reason) {
    throw Failure{CardTextError{line, std::move(reason)}};
}

std::string_view takeLine(Cursor& c) {
    const std::size_t at = c.lineNo();
    const auto l = c.take();
    if (!l) fail(at, "the text ends before the last section is complete");
    return *l;
}

std::int32_t takeNumber(Cursor& c, const char* what) {
    const std::size_t at = c.lineNo();
    auto v = parseStrictInt32(takeLine(c));
    if (!v) fail(at, std::string(what) + " is not a whole number");
    return *v;
}

// A count that claims more entries than the remaining lines could hold is
// damage: refuse it before making anything for it.
void checkCount(const Cursor& c, std::int64_t count, std::int64_t linesEach,
                std::int64_t linesAfter, std::size_t at, const char* what) {
    if (count < 0) fail(at, std::string(what) + " is negative");
    if (count * linesEach + linesAfter > static_cast<std::int64_t>(c.remaining()))
        fail(at, std::string(what) + " is larger than the text can hold");
}

// Room for at most this many entries is made ahead; beyond it the table grows
// as entries are read, so a count the text cannot back costs nothing.
constexpr std::size_t kReserveAhead = 4096;

void readSection(Cursor& c, tkart& k, std::int32_t expectedId) {
    k.name = takeLine(c);

    const std::size_t idAt = c.lineNo();
    const std::string_view idLine = takeLine(c);
    const auto colon = idLine.find(':');
    if (colon == std::string_view::npos) fail(idAt, "the id line has no colon");
    auto id = parseStrictInt32(idLine.substr(0, colon));
    auto parent = parseStrictInt32(idLine.substr(colon + 1));
    if (!id || !parent) fail(idAt, "the id line is not two whole numbers");
    if (*id != expectedId) fail(idAt, "the section ids do not run from 1 in table order");
    k.id = *id;
    k.parent = *parent;

    const std::size_t rowsAt = c.lineNo();
    const std::int32_t rowCount = takeNumber(c, "the row count");
    checkCount(c, rowCount, 3, 2, rowsAt, "the row count");
    k.rows.reserve(std::min(static_cast<std::size_t>(rowCount), kReserveAhead));
    for (std::int32_t i = 0; i < rowCount; ++i) {
        tzapkart& r = k.rows.emplace_back();
        r.field = takeLine(c);
        r.value = takeLine(c);
        r.attr = static_cast<std::uint8_t>(
            static_cast<std::uint32_t>(takeNumber(c, "an attribute")) & 0xFFu);
    }

    const std::size_t notesAt = c.lineNo();
    const std::int32_t noteCount = takeNumber(c, "the notes line count");
    // A count of 0 or less means no notes lines.
    if (noteCount > 0) {
        checkCount(c, noteCount, 1, 1, notesAt, "the notes line count");
        k.notes.reserve(c.bytesOf(static_cast<std::size_t>(noteCount)));
        for (std::int32_t i = 0; i < noteCount; ++i) {
            k.notes += takeLine(c);
            k.notes += '\n';
        }
    }

    k.expanded = takeLine(c) == "1";
}

std::int32_t sectionCount(Cursor& c, CardTextFrom from) {
    const std::size_t at = c.lineNo();
    const auto first = c.take();
    if (from == CardTextFrom::kCardFile) {
        // The section count alone is read leniently: anything but a number counts as 0.
        return first ? parseStrictInt32(*first).value_or(0) : 0;
    }
    const auto n = first ? parseStrictInt32(*first) : std::nullopt;
    if (!n || std::to_string(*n) != *first)
        fail(at, "the section count is not a whole number written as the program writes it");
    return *n;
}

std::optional<CardTextError> read(Cursor c, karts_t& karts, CardTextFrom from) {
    karts.clear();
    try {
        const std::size_t countAt = c.lineNo();
        const std::int32_t n = sectionCount(c, from);
        checkCount(c, n, 5, 0, countAt, "the section count");
        karts.reserve(std::min(static_cast<std::size_t>(n), kReserveAhead));
        for (std::int32_t i = 0; i < n; ++i)
            readSection(c, karts.emplace_back(), i + 1);
        if (from == CardTextFrom::kUser && !c.atEnd())
            fail(c.lineNo(), "text follows the last section");
    } catch (Failure& f) {
        karts.clear();
        karts.shrink_to_fit();
        return std::move(f.error);
    }
    return std::nullopt;
}

} // namespace

std::optional<CardTextError> readCardText(std::string_view text, karts_t& karts,
                                          CardTextFrom from) {
    return read(Cursor(text), karts, from);
}

std::optional<CardTextError> readCardText(std::span<const std::string> lines, karts_t& karts,
                                          CardTextFrom from) {
    std::string text;
    for (const std::string& l : lines) {
        text += l;
        text += '\n';
    }
    return read(Cursor(text), karts, from);
}

} // namespace keyvale
