/*
 * Writes a group tree as CSV in the KeePassXC layout and reads such CSV back into a group tree.
 * Writing walks the groups depth first with an explicit stack, emitting one record per entry under
 * its escaped group path and counting in CsvLoss what the columns drop. Reading splits the bytes
 * into records with parseCsv and maps header names to column positions without regard to ASCII
 * case. It then gathers groups in a flat node list, merging rows that share a path, and assembles
 * the Group tree bottom up. groupPath builds the escaped group path and splitGroupPath takes it
 * apart again.
 */
#include "interchange/csv.h"

#include "interchange/errors.h"

#include <algorithm>
#include <unordered_map>

namespace keyvale::interchange {

namespace {

// Every field is quoted whatever it holds, and each quote inside is doubled, so commas and line
// breaks in a value need no other handling; for example a"b is written "a""b".
void appendField(std::string& out, std::string_view field) {
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Fields are joined by commas and each record ends in CR LF; an empty list still writes the line
// end.
void appendRecord(std::string& out, const std::vector<std::string_view>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
}

// Only A to Z are folded, so the bytes of non-ASCII UTF-8 names pass through unchanged and must
// match exactly.
std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

// A slash or backslash inside a name gets a backslash in front so it cannot be taken for a
// separator; for example {"Root", "a/b"} gives Root/a\/b. An empty list gives an empty string.
std::string groupPath(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += '/';
        for (char c : names[i]) {
            if (c == '/' || c == '\\') out += '\\';
            out += c;
        }
    }
    return out;
}

// A backslash escapes only a following slash or backslash; a lone backslash, or one at the end,
// stays as text. An empty path yields no names, while "/" yields two empty names; "Root/a\/b"
// gives {"Root", "a/b"}.
std::vector<std::string> splitGroupPath(std::string_view path) {
    std::vector<std::string> names;
    if (path.empty()) return names;
    names.emplace_back();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
            names.back() += path[++i];
        } else if (c == '/') {
            names.emplace_back();
        } else {
            names.back() += c;
        }
    }
    return names;
}

std::string writeKeePassCsv(const Group& root, CsvLoss& loss) {
    std::string out;
    appendRecord(out, std::vector<std::string_view>(kCsvColumns.begin(), kCsvColumns.end()));
    struct Work {
        const Group* group;
        std::vector<std::string> path;
    };
    // The stack starts with the root, whose own name opens every path written.
    std::vector<Work> stack{{&root, {root.name}}};
    while (!stack.empty()) {
        // The item is moved out before pop_back so that it outlives its slot in the stack.
        Work w = std::move(stack.back());
        stack.pop_back();
        const std::string path = groupPath(w.path);
        for (const Entry& e : w.group->entries) {
            auto value = [&](const char* key) -> std::string_view {
                const Field* f = e.find(key);
                return f ? std::string_view(f->value) : std::string_view();
            };
            // There is no column for a hidden flag, so a username or URL counts when it is hidden
            // and a password when it is not; every other field has no column at all and counts as
            // a custom row.
            for (const Field& f : e.fields) {
                if (f.key == kUserName || f.key == kUrl)
                    loss.flags += f.protect ? 1 : 0;
                else if (f.key == kPassword)
                    loss.flags += f.protect ? 0 : 1;
                else
                    ++loss.customRows;
            }
            // The values follow kCsvColumns: TOTP, Last Modified and Created stay empty and Icon
            // is "0". A field the entry lacks is written as an empty value.
            appendRecord(out, {path, e.title, value(kUserName), value(kPassword), value(kUrl),
                               e.notes, "", "0", "", ""});
        }
        // Children are pushed in reverse so the first child is popped first; each group is written
        // after its parent's entries, in the order the groups are held.
        for (auto it = w.group->groups.rbegin(); it != w.group->groups.rend(); ++it) {
            std::vector<std::string> sub = w.path;
            sub.push_back(it->name);
            stack.push_back({&*it, std::move(sub)});
        }
    }
    return out;
}

// One pass over the text; the running line number is used only in error messages. A quoted field
// may span lines, while an unquoted one ends at a comma or any line end.
std::vector<std::vector<std::string>> parseCsv(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t line = 1;
    std::size_t i = 0;
    auto endRecord = [&] {
        record.push_back(std::move(field));
        field.clear();
        records.push_back(std::move(record));
        record.clear();
    };
    while (i < text.size()) {
        // At the start of a field.
        if (text[i] == '"') {
            // The opening line is kept because line goes on counting the newlines inside the
            // quoted field.
            const std::size_t openedAt = line;
            ++i;
            for (;;) {
                if (i >= text.size())
                    throw ImportError("CSV: the quote opened on line " + std::to_string(openedAt) +
                                      " is never closed");
                const char c = text[i++];
                if (c == '"') {
                    // Inside quotes a doubled quote is one literal quote; a single one closes the
                    // field.
                    if (i < text.size() && text[i] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        break;
                    }
                } else {
                    if (c == '\n') ++line;
                    field += c;
                }
            }
            // Only a comma, a line end or the end of the text may follow a closing quote; "a"b
            // throws.
            if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                throw ImportError("CSV: text after a closing quote on line " +
                                  std::to_string(line));
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                field += text[i++];
        }
        // At the end of the text the last record is closed by the check after the loop.
        if (i >= text.size()) break;
        if (text[i] == ',') {
            record.push_back(std::move(field));
            field.clear();
            ++i;
            // A comma as the last byte ends the loop here; the check after the loop then adds the
            // empty field that follows it.
            if (i == text.size()) break; // a last empty field
            continue;
        }
        // A line end: CR LF, LF or CR.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        // CR LF is taken as one line end, so it does not make an empty record between the two
        // bytes.
        ++i;
        ++line;
        endRecord();
    }
    // Closes a last record that has no line end after it. Text ending in a line end leaves field
    // and record empty, so no extra record is added.
    if (!field.empty() || !record.empty() || (!text.empty() && text.back() == ',')) endRecord();
    return records;
}

Group readKeePassCsv(std::string_view bytes) {
    if (bytes.size() > kMaxImportBytes)
        throw ImportError("the file is larger than " + std::to_string(kMaxImportBytes >> 20) +
                          " MiB");
    // The UTF-8 byte-order mark is dropped so the first header name can match.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const std::vector<std::vector<std::string>> records = parseCsv(bytes);
    if (records.empty()) throw ImportError("CSV: the file is empty");

    enum Column { kGroupCol, kTitleCol, kUserCol, kPasswordCol, kUrlCol, kNotesCol, kColumns };
    const char* const names[kColumns] = {"group", "title", "username", "password", "url", "notes"};
    // Each known column's position, or -1 when the header lacks it; with duplicate names the first
    // column wins.
    std::ptrdiff_t at[kColumns];
    std::fill(std::begin(at), std::end(at), -1);
    const std::vector<std::string>& header = records[0];
    for (std::size_t c = 0; c < header.size(); ++c)
        for (int k = 0; k < kColumns; ++k)
            if (at[k] < 0 && lowerAscii(header[c]) == names[k])
                at[k] = static_cast<std::ptrdiff_t>(c);
    // Only Title is required; any other column that is missing reads as empty through get.
    if (at[kTitleCol] < 0)
        throw ImportError("CSV: the first line names no \"Title\" column; KeePassXC's CSV "
                          "starts with \"Group\",\"Title\",\"Username\",...");

    // Groups are gathered in a flat list first: pointers into a growing tree
    // would not stay valid.
    struct Node {
        std::string name;
        std::vector<std::size_t> children;
        // Finds an existing child by name, so rows with the same path share one group, and equal
        // names under one parent merge.
        std::unordered_map<std::string, std::size_t> byName;
        std::vector<Entry> entries;
        std::size_t depth = 0;
    };
    // Node 0 is the root, at depth 0 with an empty name.
    std::vector<Node> nodes(1);
    std::size_t items = 0;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& rec = records[r];
        // An empty line parses as a record of one empty field.
        if (rec.size() == 1 && rec[0].empty()) continue; // an empty line
        auto get = [&](Column k) -> std::string {
            // A column that a short record does not reach reads as empty.
            return at[k] >= 0 && static_cast<std::size_t>(at[k]) < rec.size()
                       ? rec[static_cast<std::size_t>(at[k])]
                       : std::string();
        };
        std::vector<std::string> path = splitGroupPath(get(kGroupCol));
        // The first name is the root group's: the file's own name takes its place.
        std::size_t node = 0;
        // An empty or single-name Group column leaves the entry in the root.
        for (std::size_t p = 1; p < path.size(); ++p) {
            const auto found = nodes[node].byName.find(path[p]);
            if (found != nodes[node].byName.end()) {
                node = found->second;
                continue;
            }
            if (nodes[node].depth + 1 >= kMaxGroupDepth)
                throw ImportError("groups are nested more than " + std::to_string(kMaxGroupDepth) +
                                  " deep (line " + std::to_string(r + 1) + ")");
            // items counts new groups and entries together; breaking here leaves the count past
            // the limit, so the check below throws.
            if (++items > kMaxImportItems) break;
            const std::size_t added = nodes.size();
            // A new node's index is larger than its parent's, which the bottom-up build relies on.
            nodes.push_back({path[p], {}, {}, {}, nodes[node].depth + 1});
            nodes[node].byName.emplace(path[p], added);
            nodes[node].children.push_back(added);
            node = added;
        }
        if (++items > kMaxImportItems)
            throw ImportError("the file holds more than " + std::to_string(kMaxImportItems) +
                              " entries and groups");
        Entry e;
        e.title = get(kTitleCol);
        e.notes = get(kNotesCol);
        // Empty values add no field; the password is marked protected, the username and URL are
        // not.
        if (std::string v = get(kUserCol); !v.empty()) e.fields.push_back({kUserName, v, false});
        if (std::string v = get(kPasswordCol); !v.empty()) e.fields.push_back({kPassword, v, true});
        if (std::string v = get(kUrlCol); !v.empty()) e.fields.push_back({kUrl, v, false});
        nodes[node].entries.push_back(std::move(e));
    }

    // Nodes are numbered parents first, so building from the last one up
    // finds every child complete.
    std::vector<Group> built(nodes.size());
    for (std::size_t n = nodes.size(); n-- > 0;) {
        Group& g = built[n];
        g.name = std::move(nodes[n].name);
        g.entries = std::move(nodes[n].entries);
        // Children keep the order in which their rows first named them.
        for (std::size_t c : nodes[n].children)
            g.groups.push_back(std::move(built[c]));
    }
    return std::move(built[0]);
}

} // namespace keyvale::interchange
