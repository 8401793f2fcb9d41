#include "cardstore/cardtext.h"

#include "fileutil/lines.h"
#include "fileutil/number.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace keyvale {

namespace {

// Writes lines as the card text has them: each followed by a line feed,
// numbers in plain decimal, one-line fields with their line breaks as spaces.
// Counting mode adds up the sizes only, so that the text is written into one
// buffer of the right size.
class TextOut {
public:
    explicit TextOut(std::string* out) : out_(out) {}

    std::size_t size() const { return size_; }

    void line(std::string_view l) {
        size_ += l.size() + 1;
        if (!out_) return;
        out_->append(l);
        out_->push_back('\n');
    }
    void oneLine(std::string_view l) {
        const std::size_t at = out_ ? out_->size() : 0;
        line(l);
        if (!out_) return;
        for (auto it = out_->begin() + static_cast<std::ptrdiff_t>(at); it != out_->end() - 1; ++it)
            if (*it == '\r' || *it == '\n') *it = ' ';
    }
    template <class N> void number(N n) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, n);
        line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    void idLine(std::int32_t id, std::int32_t parent) {
        // Eleven characters hold any 32-bit number.
        char buf[24];
        const auto colon = static_cast<std::size_t>(std::to_chars(buf, buf + 11, id).ptr - buf);
        buf[colon] = ':';
        const auto r = std::to_chars(buf + colon + 1, buf + sizeof buf, parent);
        line(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }

private:
    std::string* out_;
    std::size_t size_ = 0;
};

void writeCardText(const karts_t& karts, TextOut& out) {
    out.number(karts.size());
    for (const tkart& k : karts) {
        out.oneLine(k.name);
        out.idLine(k.id, k.parent);
        out.number(k.rows.size());
        for (const tzapkart& r : k.rows) {
            out.oneLine(r.field);
            out.oneLine(r.value);
            out.number(r.attr);
        }
        out.number(countLines(k.notes));
        LineCursor notes(k.notes);
        while (const auto l = notes.next())
            out.line(*l);
        out.line(k.expanded ? "1" : "0");
    }
}

} // namespace

void appendCardText(const karts_t& karts, std::string& out) {
    TextOut count(nullptr);
    writeCardText(karts, count);
    // With room for the cipher's padding block or the seal's tag, which come
    // after the text in the same buffer.
    out.reserve(out.size() + count.size() + 16);
    TextOut write(&out);
    writeCardText(karts, write);
}

std::string joinedCardText(const karts_t& karts) {
    std::string out;
    appendCardText(karts, out);
    return out;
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
    CardFileError error;
};

[[noreturn]] void fail(std::size_t line, std::string reason) {
    throw Failure{CardFileError(std::move(reason), line)};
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

std::size_t reserveFor(std::int32_t count) {
    return std::min(static_cast<std::size_t>(count), kReserveAhead);
}

// The reader walks the text once and hands what it reads, checked, to a
// sink: the table, an outline of the tree, or the text written again.
template <class Sink> void readSection(Cursor& c, Sink& sink, std::int32_t expectedId) {
    const std::string_view name = takeLine(c);

    const std::size_t idAt = c.lineNo();
    const std::string_view idLine = takeLine(c);
    const auto colon = idLine.find(':');
    if (colon == std::string_view::npos) fail(idAt, "the id line has no colon");
    auto id = parseStrictInt32(idLine.substr(0, colon));
    auto parent = parseStrictInt32(idLine.substr(colon + 1));
    if (!id || !parent) fail(idAt, "the id line is not two whole numbers");
    if (*id != expectedId) fail(idAt, "the section ids do not run from 1 in table order");
    sink.section(name, *id, *parent);

    const std::size_t rowsAt = c.lineNo();
    const std::int32_t rowCount = takeNumber(c, "the row count");
    checkCount(c, rowCount, 3, 2, rowsAt, "the row count");
    sink.rows(rowCount);
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::string_view field = takeLine(c);
        const std::string_view value = takeLine(c);
        sink.row(field, value,
                 static_cast<std::uint8_t>(
                     static_cast<std::uint32_t>(takeNumber(c, "an attribute")) & 0xFFu));
    }

    const std::size_t notesAt = c.lineNo();
    const std::int32_t noteCount = takeNumber(c, "the notes line count");
    // A count of 0 or less means no notes lines.
    if (noteCount > 0) {
        checkCount(c, noteCount, 1, 1, notesAt, "the notes line count");
        sink.notes(noteCount, c.bytesOf(static_cast<std::size_t>(noteCount)));
        for (std::int32_t i = 0; i < noteCount; ++i)
            sink.notesLine(takeLine(c));
    } else {
        sink.notes(0, 0);
    }

    sink.expanded(takeLine(c) == "1");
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

template <class Sink>
std::optional<CardFileError> read(std::string_view text, Sink& sink, CardTextFrom from) {
    try {
        Cursor c(text);
        const std::size_t countAt = c.lineNo();
        const std::int32_t n = sectionCount(c, from);
        checkCount(c, n, 5, 0, countAt, "the section count");
        sink.sections(n);
        for (std::int32_t i = 0; i < n; ++i)
            readSection(c, sink, i + 1);
        if (from == CardTextFrom::kUser && !c.atEnd())
            fail(c.lineNo(), "text follows the last section");
    } catch (Failure& f) {
        sink.drop();
        return std::move(f.error);
    }
    return std::nullopt;
}

class TableSink {
public:
    explicit TableSink(karts_t& karts) : karts_(karts) { karts_.clear(); }

    void sections(std::int32_t n) { karts_.reserve(reserveFor(n)); }
    void section(std::string_view name, std::int32_t id, std::int32_t parent) {
        tkart& k = karts_.emplace_back();
        k.name = name;
        k.id = id;
        k.parent = parent;
    }
    void rows(std::int32_t n) { karts_.back().rows.reserve(reserveFor(n)); }
    void row(std::string_view field, std::string_view value, std::uint8_t attr) {
        tzapkart& r = karts_.back().rows.emplace_back();
        r.field = field;
        r.value = value;
        r.attr = attr;
    }
    void notes(std::int32_t, std::size_t bytes) { karts_.back().notes.reserve(bytes); }
    void notesLine(std::string_view l) {
        std::string& notes = karts_.back().notes;
        notes += l;
        notes += '\n';
    }
    void expanded(bool e) { karts_.back().expanded = e; }
    void drop() {
        karts_.clear();
        karts_.shrink_to_fit();
    }

private:
    karts_t& karts_;
};

class OutlineSink {
public:
    explicit OutlineSink(CardOutline& outline) : o_(outline) { drop(); }

    void sections(std::int32_t n) {
        o_.names.reserve(reserveFor(n));
        o_.parents.reserve(reserveFor(n));
    }
    void section(std::string_view name, std::int32_t, std::int32_t parent) {
        o_.names.push_back(name);
        o_.parents.push_back(parent);
    }
    void rows(std::int32_t) {}
    void row(std::string_view, std::string_view, std::uint8_t) {}
    void notes(std::int32_t, std::size_t) {}
    void notesLine(std::string_view) {}
    void expanded(bool) {}
    void drop() { o_ = CardOutline{}; }

private:
    CardOutline& o_;
};

// Writes what it is handed as writeCardText writes the table it would make:
// the same numbers, the same notes lines, the same expanded flag.
class RewriteSink {
public:
    explicit RewriteSink(std::string& out) : text_(out), start_(out.size()), out_(&out) {}

    void sections(std::int32_t n) { out_.number(n); }
    void section(std::string_view name, std::int32_t id, std::int32_t parent) {
        out_.line(name);
        out_.idLine(id, parent);
    }
    void rows(std::int32_t n) { out_.number(n); }
    void row(std::string_view field, std::string_view value, std::uint8_t attr) {
        out_.line(field);
        out_.line(value);
        out_.number(attr);
    }
    void notes(std::int32_t n, std::size_t) { out_.number(n); }
    void notesLine(std::string_view l) { out_.line(l); }
    void expanded(bool e) { out_.line(e ? "1" : "0"); }
    void drop() { text_.resize(start_); }

private:
    std::string& text_;
    std::size_t start_;
    TextOut out_;
};

} // namespace

std::optional<CardFileError> readCardText(std::string_view text, karts_t& karts,
                                          CardTextFrom from) {
    TableSink sink(karts);
    return read(text, sink, from);
}

std::optional<CardFileError> readCardOutline(std::string_view text, CardOutline& outline) {
    OutlineSink sink(outline);
    return read(text, sink, CardTextFrom::kCardFile);
}

std::optional<CardFileError> rewriteCardText(std::string_view text, std::string& out) {
    // Written again, the text is about as long as it was.
    out.reserve(out.size() + text.size() + 16);
    RewriteSink sink(out);
    return read(text, sink, CardTextFrom::kUser);
}

} // namespace keyvale
