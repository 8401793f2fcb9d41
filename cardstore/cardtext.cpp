#include "cardstore/cardtext.h"

#include "cardstore/lines.h"

#include <charconv>
#include <limits>

namespace keyvale {

std::optional<std::int32_t> parseStrictInt32(std::string_view s) {
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    std::int32_t v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v, 10);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

std::vector<std::string> buildCardText(const karts_t& karts) {
    std::vector<std::string> out;
    out.reserve(1 + karts.size() * 8);
    out.push_back(std::to_string(karts.size()));
    for (const tkart& k : karts) {
        out.push_back(oneLine(k.name));
        out.push_back(std::to_string(k.id) + ":" + std::to_string(k.parent));
        out.push_back(std::to_string(k.rows.size()));
        for (const tzapkart& r : k.rows) {
            out.push_back(oneLine(r.field));
            out.push_back(oneLine(r.value));
            out.push_back(std::to_string(r.attr));
        }
        auto notes = splitLines(k.notes);
        out.push_back(std::to_string(notes.size()));
        for (auto& n : notes)
            out.push_back(std::move(n));
        out.push_back(k.expanded ? "1" : "0");
    }
    return out;
}

namespace {

// Walks the lines; every take checks that a line is left.
class Cursor {
public:
    // With `mayMove` the lines are a vector the caller gave up, never const
    // objects, so their text may be moved into the table instead of copied.
    Cursor(std::span<const std::string> lines, bool mayMove) : lines_(lines), mayMove_(mayMove) {}

    std::size_t lineNo() const { return pos_ + 1; }
    std::size_t remaining() const { return lines_.size() - pos_; }

    const std::string* take() { return pos_ < lines_.size() ? &lines_[pos_++] : nullptr; }

    std::string text(const std::string& line) const {
        if (mayMove_) return std::move(const_cast<std::string&>(line));
        return line;
    }

private:
    std::span<const std::string> lines_;
    bool mayMove_;
    std::size_t pos_ = 0;
};

struct Failure {
    CardTextError error;
};

[[noreturn]] void fail(std::size_t line, std::string reason) {
    throw Failure{CardTextError{line, std::move(reason)}};
}

const std::string& takeLine(Cursor& c) {
    const std::size_t at = c.lineNo();
    const std::string* l = c.take();
    if (!l) fail(at, "the text ends before the last section is complete");
    return *l;
}

std::string takeText(Cursor& c) {
    return c.text(takeLine(c));
}

std::int32_t takeNumber(Cursor& c, const char* what) {
    const std::size_t at = c.lineNo();
    auto v = parseStrictInt32(takeLine(c));
    if (!v) fail(at, std::string(what) + " is not a whole number");
    return *v;
}

// A count that claims more entries than the remaining lines could hold is
// damage: refuse it before allocating anything for it.
void checkCount(const Cursor& c, std::int64_t count, std::int64_t linesEach,
                std::int64_t linesAfter, std::size_t at, const char* what) {
    if (count < 0) fail(at, std::string(what) + " is negative");
    if (count * linesEach + linesAfter > static_cast<std::int64_t>(c.remaining()))
        fail(at, std::string(what) + " is larger than the text can hold");
}

void readSection(Cursor& c, tkart& k, std::int32_t expectedId) {
    k.name = takeText(c);

    const std::size_t idAt = c.lineNo();
    const std::string& idLine = takeLine(c);
    const auto colon = idLine.find(':');
    if (colon == std::string::npos) fail(idAt, "the id line has no colon");
    auto id = parseStrictInt32(std::string_view(idLine).substr(0, colon));
    auto parent = parseStrictInt32(std::string_view(idLine).substr(colon + 1));
    if (!id || !parent) fail(idAt, "the id line is not two whole numbers");
    if (*id != expectedId) fail(idAt, "the section ids do not run from 1 in table order");
    k.id = *id;
    k.parent = *parent;

    const std::size_t rowsAt = c.lineNo();
    const std::int32_t rowCount = takeNumber(c, "the row count");
    checkCount(c, rowCount, 3, 2, rowsAt, "the row count");
    k.rows.resize(static_cast<std::size_t>(rowCount));
    for (tzapkart& r : k.rows) {
        r.field = takeText(c);
        r.value = takeText(c);
        r.attr = static_cast<std::uint8_t>(
            static_cast<std::uint32_t>(takeNumber(c, "an attribute")) & 0xFFu);
    }

    const std::size_t notesAt = c.lineNo();
    const std::int32_t noteCount = takeNumber(c, "the notes line count");
    // A count of 0 or less means no notes lines.
    if (noteCount > 0) {
        checkCount(c, noteCount, 1, 1, notesAt, "the notes line count");
        for (std::int32_t i = 0; i < noteCount; ++i) {
            k.notes += takeLine(c);
            k.notes += '\n';
        }
    }

    k.expanded = takeLine(c) == "1";
}

std::optional<CardTextError> read(Cursor c, karts_t& karts) {
    karts.clear();
    try {
        const std::size_t countAt = c.lineNo();
        // The section count alone is read leniently: anything but a number counts as 0.
        const std::string* first = c.take();
        const std::int32_t n = first ? parseStrictInt32(*first).value_or(0) : 0;
        checkCount(c, n, 5, 0, countAt, "the section count");
        karts.resize(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i)
            readSection(c, karts[static_cast<std::size_t>(i)], i + 1);
    } catch (Failure& f) {
        karts.clear();
        return std::move(f.error);
    }
    return std::nullopt;
}

} // namespace

std::optional<CardTextError> readCardText(std::span<const std::string> lines, karts_t& karts) {
    return read(Cursor(lines, false), karts);
}

std::optional<CardTextError> readCardText(std::vector<std::string>&& lines, karts_t& karts) {
    return read(Cursor(lines, true), karts);
}

} // namespace keyvale
