/*
 * Turns the shared Group model into KeePass 2 XML text and parses such text back into a Group,
 * both through pugixml. Writing walks the groups with an explicit stack and passes every string
 * through xmlText, which swaps anything XML cannot hold for U+FFFD and counts it in the caller's
 * counter. Reading refuses oversized, blank or DOCTYPE-bearing input and parses under a per-thread
 * memory budget enforced by counting allocator hooks. Reader then walks the groups iteratively
 * under depth and item limits, drops the recycle bin and tallies unread parts in Skipped.
 * countParserMemory runs before each document is built, because countedDeallocate expects the size
 * header that countedAllocate writes.
 */
#include "interchange/keepassxml.h"

#include "interchange/errors.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace keyvale::interchange {

namespace {

// The parser's memory is counted so that a small hostile file cannot make it
// allocate without end; every pugixml document goes through these two.
thread_local std::size_t memoryBudget = std::numeric_limits<std::size_t>::max();
// Bytes handed to pugixml on this thread, headers excluded; a budget of the maximum size_t means
// no limit outside a MemoryBudget scope.
thread_local std::size_t memoryUsed = 0;
// The block's size is kept in these leading bytes, and the caller gets the address just after
// them.
constexpr std::size_t kHeader = 16; // keeps malloc's alignment

void* countedAllocate(std::size_t size) {
    // Subtracting avoids the overflow that memoryUsed + size could hit; with budget 256 MiB and
    // 255 MiB used, a 2 MiB request returns null and pugixml reports out of memory.
    if (size > memoryBudget - memoryUsed) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<std::size_t*>(block) = size;
    memoryUsed += size;
    return block + kHeader;
}

void countedDeallocate(void* p) {
    if (!p) return;
    auto* block = static_cast<unsigned char*>(p) - kHeader;
    // Reads the size stored at allocation, so the counter drops by exactly what was added.
    memoryUsed -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void countParserMemory() {
    // A function-local static is initialised once, so the hooks are installed once per process
    // while the counters stay per thread.
    static const bool installed = [] {
        pugi::set_memory_management_functions(countedAllocate, countedDeallocate);
        return true;
    }();
    (void)installed;
}

// Limits the parser's memory while one document is loaded.
class MemoryBudget {
public:
    // The budget is relative to current use, so memory still held by other live documents on this
    // thread does not eat into the allowance; the destructor lifts the limit again.
    explicit MemoryBudget(std::size_t bytes) { memoryBudget = memoryUsed + bytes; }
    ~MemoryBudget() { memoryBudget = std::numeric_limits<std::size_t>::max(); }
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;
};

// ---- writing ----

// Decodes one UTF-8 sequence at `i`; returns its code point and length, or
// length 0 when the bytes there are not UTF-8.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view s, std::size_t i) {
    // Precondition: i < s.size().
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t len;
    char32_t cp, min;
    // `min` rejects overlong forms: C0 80 decodes to 0, below 0x80, and fails.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return {0, 0};
    }
    // A sequence cut off by the end of the string is invalid.
    if (i + len > s.size()) return {0, 0};
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return {0, 0};
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogate halves and values past U+10FFFF are not characters.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
    return {cp, len};
}

// XML 1.0's Char set: most C0 controls and U+FFFE/U+FFFF are excluded.
bool xmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

std::string xmlText(std::string_view s, std::size_t& replaced) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto [cp, len] = decodeUtf8(s, i);
        if (len == 0 || !xmlChar(cp)) {
            out += "\xEF\xBF\xBD";
            ++replaced;
            // A bad byte is skipped alone so decoding resyncs at the next byte, while a valid but
            // disallowed character skips its whole sequence; "a\x01b" becomes "a", U+FFFD, "b"
            // with replaced 1.
            i += len == 0 ? 1 : len;
        } else {
            out.append(s.substr(i, len));
            i += len;
        }
    }
    return out;
}

class Writer {
public:
    explicit Writer(std::size_t& replaced) : replaced_(replaced) {}

    // replaced_ refers to the caller's counter, so replacements add up across the whole export.
    void text(pugi::xml_node parent, const char* name, std::string_view value) {
        parent.append_child(name).text().set(xmlText(value, replaced_).c_str());
    }

    // `sayUnprotected` matters only when `protect` is false; otherwise no attribute is written.
    void string(pugi::xml_node entry, std::string_view key, std::string_view value, bool protect,
                bool sayUnprotected) {
        pugi::xml_node s = entry.append_child("String");
        text(s, "Key", key);
        pugi::xml_node v = s.append_child("Value");
        v.text().set(xmlText(value, replaced_).c_str());
        if (protect)
            v.append_attribute("ProtectInMemory") = "True";
        else if (sayUnprotected)
            v.append_attribute("ProtectInMemory") = "False";
    }

    // IconID 0 is the entry default, which countIcon does not count on reading.
    void entry(pugi::xml_node parent, const Entry& e) {
        pugi::xml_node n = parent.append_child("Entry");
        text(n, "UUID", e.uuid);
        text(n, "IconID", "0");
        string(n, kTitle, e.title, false, false);
        for (const Field& f : e.fields)
            // A password in the clear is said so: without a word, the password
            // of an entry reads as hidden.
            string(n, f.key, f.value, f.protect, f.key == kPassword);
        string(n, kNotes, e.notes, false, false);
    }

    void group(pugi::xml_node parent, const Group& root) {
        struct Work {
            pugi::xml_node parent;
            const Group* group;
        };
        // Pre-order walk: subgroups are pushed in reverse so they are popped, and appended under
        // their parent, in their original order.
        std::vector<Work> stack{{parent, &root}};
        while (!stack.empty()) {
            Work w = stack.back();
            stack.pop_back();
            pugi::xml_node n = w.parent.append_child("Group");
            text(n, "UUID", w.group->uuid);
            text(n, "Name", w.group->name);
            text(n, "Notes", w.group->notes);
            // 48 is the group icon that countIcon accepts without counting.
            text(n, "IconID", "48");
            for (const Entry& e : w.group->entries)
                entry(n, e);
            for (auto it = w.group->groups.rbegin(); it != w.group->groups.rend(); ++it)
                stack.push_back({n, &*it});
        }
    }

private:
    std::size_t& replaced_;
};

// Collects pugixml's serialised output into one string.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, std::size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// ---- reading ----

bool isTrue(const pugi::char_t* s) {
    // Only these exact spellings count as true; "TRUE" or "1" read as false.
    return std::string_view(s) == "True" || std::string_view(s) == "true";
}

class Reader {
public:
    Reader(Skipped& skipped, std::string recycleBin)
        : skipped_(skipped), recycleBin_(std::move(recycleBin)) {}

    Group root(pugi::xml_node node) {
        Group root;
        struct Work {
            pugi::xml_node node;
            Group* group;
            std::size_t depth;
        };
        // The root is at depth 1, so a group at depth 1001 throws.
        std::vector<Work> stack{{node, &root, 1}};
        while (!stack.empty()) {
            const Work w = stack.back();
            stack.pop_back();
            if (w.depth > kMaxGroupDepth)
                throw ImportError("groups are nested more than " + std::to_string(kMaxGroupDepth) +
                                  " deep");
            Group& g = *w.group;
            g.uuid = w.node.child_value("UUID");
            g.name = w.node.child_value("Name");
            g.notes = w.node.child_value("Notes");
            // Groups and entries share one counter against kMaxImportItems.
            countItem();
            countIcon(w.node, 48);
            for (pugi::xml_node e : w.node.children("Entry"))
                g.entries.push_back(entry(e));
            std::size_t groups = 0;
            // This pass also tallies the recycle bin's entries; the second pass uses isRecycleBin,
            // so they are counted once and both passes skip the same groups.
            for (pugi::xml_node sub : w.node.children("Group"))
                if (!skipRecycleBin(sub)) ++groups;
            // Reserved up front: the stack holds pointers into this vector.
            g.groups.reserve(groups);
            std::vector<Work> next;
            for (pugi::xml_node sub : w.node.children("Group"))
                if (!isRecycleBin(sub))
                    next.push_back({sub, &g.groups.emplace_back(), w.depth + 1});
            // Reversed so the first subgroup is popped first, keeping file order.
            stack.insert(stack.end(), next.rbegin(), next.rend());
        }
        return root;
    }

private:
    void countItem() {
        if (++items_ > kMaxImportItems)
            throw ImportError("the file holds more than " + std::to_string(kMaxImportItems) +
                              " entries and groups");
    }

    void countIcon(pugi::xml_node n, int defaultIcon) {
        // A missing IconID yields the default; an entry with IconID 5 is counted, while a group
        // with 0 or 49 is not.
        const int icon = n.child("IconID").text().as_int(defaultIcon);
        const bool own = !std::string_view(n.child_value("CustomIconUUID")).empty();
        if (own || (icon != defaultIcon && icon != 0 && !(defaultIcon == 48 && icon == 49)))
            ++skipped_.icons;
    }

    bool isRecycleBin(pugi::xml_node g) const {
        // The UUID text is compared as written; an empty recycleBin_ matches nothing.
        return !recycleBin_.empty() && g.child_value("UUID") == recycleBin_;
    }

    // Counts the entries of the recycle bin once, when it is met.
    bool skipRecycleBin(pugi::xml_node g) {
        if (!isRecycleBin(g)) return false;
        std::vector<pugi::xml_node> stack{g};
        std::size_t depth = 0;
        while (!stack.empty()) {
            const pugi::xml_node n = stack.back();
            stack.pop_back();
            for (pugi::xml_node e : n.children("Entry")) {
                (void)e;
                ++skipped_.recycleBin;
            }
            for (pugi::xml_node sub : n.children("Group"))
                stack.push_back(sub);
            // `depth` counts groups visited, not nesting, capping the walk at kMaxImportItems + 1
            // groups.
            if (++depth > kMaxImportItems) break;
        }
        return true;
    }

    Entry entry(pugi::xml_node n) {
        countItem();
        countIcon(n, 0);
        Entry e;
        e.uuid = n.child_value("UUID");
        bool password = false;
        for (pugi::xml_node s : n.children("String")) {
            std::string key = s.child_value("Key");
            const pugi::xml_node v = s.child("Value");
            // Protected="True" means the value is enciphered by the inner stream, which plain XML
            // cannot carry.
            if (isTrue(v.attribute("Protected").value()))
                throw ImportError("the value of \"" + key +
                                  "\" is enciphered with the database's inner stream: "
                                  "export the database as plain XML");
            std::string value = v.text().get();
            if (key == kTitle) {
                e.title = std::move(value);
            } else if (key == kNotes) {
                e.notes = std::move(value);
            } else if (key == kPassword && !password) {
                password = true;
                // A password is hidden unless the file says otherwise.
                const pugi::xml_attribute a = v.attribute("ProtectInMemory");
                e.fields.push_back({key, std::move(value), !a || isTrue(a.value())});
            } else {
                const bool protect = isTrue(v.attribute("ProtectInMemory").value());
                e.fields.push_back({std::move(key), std::move(value), protect});
            }
        }
        for (pugi::xml_node b : n.children("Binary")) {
            (void)b;
            ++skipped_.attachments;
        }
        // History entries are only counted, not read, so they do not count toward kMaxImportItems.
        for (pugi::xml_node h : n.child("History").children("Entry")) {
            (void)h;
            ++skipped_.history;
        }
        if (isTrue(n.child("Times").child_value("Expires"))) ++skipped_.expiry;
        return e;
    }

    Skipped& skipped_;
    std::string recycleBin_;
    std::size_t items_ = 0;
};

std::string describe(const pugi::xml_parse_result& r) {
    if (r.status == pugi::status_out_of_memory)
        return "the XML would need more than " + std::to_string(kMaxXmlParseMemory >> 20) +
               " MiB of memory to read";
    return std::string("not well-formed XML at byte ") + std::to_string(r.offset) + ": " +
           r.description();
}

} // namespace

std::string writeKeePassXml(const Group& root, std::size_t& replaced) {
    countParserMemory();
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node file = doc.append_child("KeePassFile");
    Writer w(replaced);
    pugi::xml_node meta = file.append_child("Meta");
    w.text(meta, "Generator", "Keyvale");
    w.text(meta, "DatabaseName", root.name);
    w.group(file.append_child("Root"), root);
    StringWriter out;
    // The declaration node built above is written out, with tabs for indentation.
    doc.save(out, "\t", pugi::format_default, pugi::encoding_utf8);
    return std::move(out.out);
}

Group readKeePassXml(std::string_view bytes, Skipped& skipped) {
    // Checked before any parsing: 64 << 20 bytes is 64 MiB.
    if (bytes.size() > kMaxImportBytes)
        throw ImportError("the file is larger than " + std::to_string(kMaxImportBytes >> 20) +
                          " MiB");
    // Both an empty string and one of blanks alone give npos.
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw ImportError("the file is empty");
    countParserMemory();
    pugi::xml_document doc;
    {
        // The budget covers only parsing; the document's memory stays counted in memoryUsed until
        // `doc` is destroyed.
        const MemoryBudget budget(kMaxXmlParseMemory);
        // The document type is parsed only to be refused: KeePass files have
        // none, and its entities are how hostile files blow up. A value of
        // blanks alone is a value.
        const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(),
                                                         pugi::parse_default | pugi::parse_doctype |
                                                             pugi::parse_ws_pcdata_single);
        if (!r) throw ImportError(describe(r));
    }
    for (pugi::xml_node n : doc.children())
        if (n.type() == pugi::node_doctype)
            throw ImportError("the XML declares a document type (<!DOCTYPE>): entities are "
                              "not accepted in KeePass XML");
    const pugi::xml_node file = doc.child("KeePassFile");
    // A missing element gives a null node and chained child() calls stay null, so one check covers
    // the whole path.
    const pugi::xml_node rootGroup = file.child("Root").child("Group");
    if (!rootGroup) throw ImportError("not KeePass XML: no KeePassFile/Root/Group element");
    const pugi::xml_node meta = file.child("Meta");
    std::string recycleBin;
    // With no RecycleBinUUID, no group is treated as the recycle bin.
    if (!std::string_view(meta.child_value("RecycleBinUUID")).empty())
        recycleBin = meta.child_value("RecycleBinUUID");
    Reader reader(skipped, recycleBin);
    return reader.root(rootGroup);
}

} // namespace keyvale::interchange
