#include "interchange/mapping.h"

#include "cardstore/tree.h"
#include "fileutil/lines.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <unordered_map>

namespace keyvale::interchange {

const Field* Entry::find(const std::string& key) const {
    for (const Field& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

Group::~Group() {
    std::vector<Group> pending = std::move(groups);
    while (!pending.empty()) {
        Group g = std::move(pending.back());
        pending.pop_back();
        for (Group& sub : g.groups)
            pending.push_back(std::move(sub));
        g.groups.clear();
    }
}

namespace {

constexpr const char* kEmptyCaptionKey = "Поле";
constexpr const char* kLoginCaption = "Логин";
constexpr const char* kPasswordCaption = "Пароль";
constexpr const char* kUrlCaption = "Сайт";

bool isReservedKey(std::string_view key) {
    for (const char* k : {kTitle, kUserName, kPassword, kUrl, kNotes})
        if (key == k) return true;
    return false;
}

bool captionIs(const tzapkart& row, std::initializer_list<std::string_view> words) {
    const std::string folded = foldCaption(row.field);
    return std::find(words.begin(), words.end(), folded) != words.end();
}

// A fresh KeePass uuid: 16 random bytes in base64.
std::string newUuid() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw std::runtime_error("no random bytes for an entry's uuid");
    std::array<unsigned char, 25> text{};
    EVP_EncodeBlock(text.data(), bytes.data(), static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(text.data()), 24);
}

// Notes as KeePass holds them: single line feeds, none after the last line.
std::string exportedNotes(const std::string& notes) {
    std::string out = joinLines(splitLines(notes));
    if (!out.empty()) out.pop_back();
    return out;
}

} // namespace

std::string foldCaption(std::string_view caption) {
    while (!caption.empty() && (caption.front() == ' ' || caption.front() == '\t'))
        caption.remove_prefix(1);
    while (!caption.empty() && (caption.back() == ' ' || caption.back() == '\t'))
        caption.remove_suffix(1);
    std::string out(caption);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& c = reinterpret_cast<unsigned char&>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c + 32);
        } else if (c == 0xD0 && i + 1 < out.size()) {
            auto& d = reinterpret_cast<unsigned char&>(out[i + 1]);
            if (d >= 0x90 && d <= 0x9F) { // А..П -> а..п
                d = static_cast<unsigned char>(d + 0x20);
            } else if (d >= 0xA0 && d <= 0xAF) { // Р..Я -> р..я
                c = 0xD1;
                d = static_cast<unsigned char>(d - 0x20);
            } else if (d == 0x81) { // Ё -> ё
                c = 0xD1;
                d = 0x91;
            }
            ++i;
        }
    }
    return out;
}

std::string customKey(std::string_view caption, const std::vector<Field>& taken) {
    const std::string base = caption.empty() ? kEmptyCaptionKey : std::string(caption);
    auto free = [&](const std::string& key) {
        return !isReservedKey(key) && std::none_of(taken.begin(), taken.end(),
                                                   [&](const Field& f) { return f.key == key; });
    };
    if (free(base)) return base;
    for (std::size_t n = 2;; ++n) {
        std::string key = base + " (" + std::to_string(n) + ")";
        if (free(key)) return key;
    }
}

Entry entryOf(const tkart& section, ExportLoss& loss) {
    Entry e;
    e.title = section.name;
    e.notes = exportedNotes(section.notes);

    const std::vector<tzapkart>& rows = section.rows;
    // A new section's single empty row is no field: an entry without fields
    // comes back as exactly that row.
    if (rows.size() == 1 && rows[0] == tzapkart{}) return e;

    // Only rows with a value can become standard fields, which come back only
    // when they are not empty.
    std::vector<bool> used(rows.size(), false);
    auto pick = [&](auto&& matches) -> std::ptrdiff_t {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!used[i] && !rows[i].value.empty() && matches(rows[i])) {
                used[i] = true;
                return static_cast<std::ptrdiff_t>(i);
            }
        return -1;
    };
    const auto user = pick([](const tzapkart& r) {
        return captionIs(r, {"логин", "login", "user", "пользователь", "e-mail"});
    });
    const auto password = pick([](const tzapkart& r) {
        return (r.attr & kAttrHidden) || captionIs(r, {"пароль", "password", "pin"});
    });
    const auto url = pick([](const tzapkart& r) {
        return (r.attr & kAttrHyperlink) || captionIs(r, {"сайт", "url", "ссылка"});
    });

    auto standard = [&](std::ptrdiff_t i, const char* key) {
        if (i < 0) return;
        const tzapkart& r = rows[static_cast<std::size_t>(i)];
        e.fields.push_back({key, r.value, (r.attr & kAttrHidden) != 0});
    };
    standard(user, kUserName);
    standard(password, kPassword);
    standard(url, kUrl);

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const tzapkart& r = rows[i];
        if (r.attr & ~(kAttrHidden | kAttrHyperlink)) ++loss.otherBits;
        if ((r.attr & kAttrHyperlink) && static_cast<std::ptrdiff_t>(i) != url)
            ++loss.hyperlinkFlags;
        if (used[i]) continue;
        e.fields.push_back({customKey(r.field, e.fields), r.value, (r.attr & kAttrHidden) != 0});
    }
    return e;
}

Group groupsOf(const karts_t& karts, const std::string& rootName, ExportLoss& loss) {
    const std::vector<std::ptrdiff_t> place = treePlacement(karts);
    std::vector<std::vector<std::size_t>> children(karts.size());
    std::vector<std::size_t> top;
    for (std::size_t i = 0; i < karts.size(); ++i) {
        if (place[i] == kHidden)
            ++loss.unshownSections;
        else if (place[i] == kTopLevel)
            top.push_back(i);
        else
            children[static_cast<std::size_t>(place[i])].push_back(i);
    }

    Group root;
    root.uuid = newUuid();
    root.name = rootName;
    // An explicit stack: a card file may hold a chain of sections far deeper
    // than the call stack allows.
    struct Work {
        Group* group;
        const std::vector<std::size_t>* sections;
    };
    std::vector<Work> stack{{&root, &top}};
    while (!stack.empty()) {
        const Work w = stack.back();
        stack.pop_back();
        // Groups are created first so that pointers into the vector stay valid.
        std::size_t withChildren = 0;
        for (std::size_t s : *w.sections)
            withChildren += children[s].empty() ? 0 : 1;
        w.group->groups.reserve(withChildren);
        for (std::size_t s : *w.sections) {
            Entry e = entryOf(karts[s], loss);
            e.uuid = newUuid();
            if (!children[s].empty()) {
                Group& g = w.group->groups.emplace_back();
                g.uuid = e.uuid;
                g.name = karts[s].name;
                stack.push_back({&g, &children[s]});
            }
            w.group->entries.push_back(std::move(e));
        }
    }
    return root;
}

namespace {

// One-line fields cannot hold line breaks: they become spaces, and are counted.
std::string oneLineCounted(const std::string& text, Skipped& skipped) {
    if (text.find_first_of("\r\n") == std::string::npos) return text;
    ++skipped.joinedLines;
    return oneLine(text);
}

} // namespace

std::vector<tzapkart> rowsOf(const Entry& entry, Skipped& skipped) {
    std::vector<tzapkart> rows;
    auto hidden = [](const Field& f) -> std::uint8_t { return f.protect ? kAttrHidden : 0; };
    struct Standard {
        const char* key;
        const char* caption;
        std::uint8_t attr;
    };
    for (const Standard& s :
         {Standard{kUserName, kLoginCaption, 0}, Standard{kPassword, kPasswordCaption, 0},
          Standard{kUrl, kUrlCaption, kAttrHyperlink}}) {
        const Field* f = entry.find(s.key);
        if (f && !f->value.empty())
            rows.push_back({s.caption, oneLineCounted(f->value, skipped),
                            static_cast<std::uint8_t>(s.attr | hidden(*f))});
    }
    for (const Field& f : entry.fields) {
        if (f.key == kUserName || f.key == kPassword || f.key == kUrl) continue;
        rows.push_back(
            {oneLineCounted(f.key, skipped), oneLineCounted(f.value, skipped), hidden(f)});
    }
    if (rows.empty()) rows.emplace_back();
    return rows;
}

namespace {

// One section to come out of a group: an entry, a group, or both.
struct Item {
    const Entry* entry = nullptr;
    const Group* group = nullptr;
};

// The sections of a group in order: its entries, each with the subgroup it
// heads, then the subgroups no entry heads.
std::vector<Item> itemsOf(const Group& g) {
    std::vector<Item> items;
    items.reserve(g.entries.size() + g.groups.size());
    std::unordered_map<std::string_view, std::size_t> byUuid;
    std::unordered_map<std::string_view, std::deque<std::size_t>> byTitle;
    for (const Entry& e : g.entries) {
        if (!e.uuid.empty()) byUuid.emplace(e.uuid, items.size());
        byTitle[e.title].push_back(items.size());
        items.push_back({&e, nullptr});
    }
    // First by uuid, which our own files share between a group and its entry.
    std::vector<const Group*> unpaired;
    for (const Group& sub : g.groups) {
        const auto it = sub.uuid.empty() ? byUuid.end() : byUuid.find(sub.uuid);
        if (it != byUuid.end() && !items[it->second].group)
            items[it->second].group = &sub;
        else
            unpaired.push_back(&sub);
    }
    // Then by name, for files that keep no uuids (CSV) or made new ones: the
    // first entry of that title that heads no group yet.
    std::vector<const Group*> rest;
    for (const Group* sub : unpaired) {
        std::deque<std::size_t>* queue = nullptr;
        if (const auto it = byTitle.find(sub->name); it != byTitle.end()) queue = &it->second;
        while (queue && !queue->empty() && items[queue->front()].group)
            queue->pop_front();
        if (queue && !queue->empty()) {
            items[queue->front()].group = sub;
            queue->pop_front();
        } else {
            rest.push_back(sub);
        }
    }
    for (const Group* sub : rest)
        items.push_back({nullptr, sub});
    return items;
}

std::string joinedNotes(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "\n\n" + b;
}

// KeePass notes are lines with a line feed between them; ours end every line
// with one. So one line feed is added, and empty last lines survive.
std::string importedNotes(const std::string& notes) {
    std::string out;
    out.reserve(notes.size() + 1);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] == '\r') {
            out += '\n';
            if (i + 1 < notes.size() && notes[i + 1] == '\n') ++i;
        } else {
            out += notes[i];
        }
    }
    if (!out.empty()) out += '\n';
    return out;
}

} // namespace

std::size_t appendImported(karts_t& karts, const Group& root, const std::string& topName,
                           Skipped& skipped) {
    const std::size_t before = karts.size();
    auto add = [&](std::int32_t parent, const std::string& name, std::vector<tzapkart> rows,
                   const std::string& notes) {
        const std::int32_t id = appendSection(karts, parent);
        tkart& s = karts.back();
        s.name = oneLineCounted(name, skipped);
        s.rows = std::move(rows);
        s.notes = importedNotes(notes);
        return id;
    };
    const std::int32_t topId = add(0, topName, {tzapkart{}}, root.notes);

    // Depth-first in table order, so that every parent stands before its children.
    struct Work {
        const Group* group;
        std::int32_t parent;
    };
    std::vector<Work> stack{{&root, topId}};
    while (!stack.empty()) {
        const Work w = stack.back();
        stack.pop_back();
        const std::vector<Item> items = itemsOf(*w.group);
        std::vector<Work> next;
        for (const Item& item : items) {
            std::int32_t id;
            if (item.entry) {
                const std::string notes =
                    joinedNotes(item.entry->notes, item.group ? item.group->notes : "");
                id = add(w.parent, item.entry->title, rowsOf(*item.entry, skipped), notes);
            } else {
                id = add(w.parent, item.group->name, {tzapkart{}}, item.group->notes);
            }
            if (item.group) next.push_back({item.group, id});
        }
        // Sections come out in order already; the subgroups' content follows
        // them in any order that keeps parents first.
        stack.insert(stack.end(), next.rbegin(), next.rend());
    }
    return karts.size() - before;
}

} // namespace keyvale::interchange
