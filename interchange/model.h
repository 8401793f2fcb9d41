// The shape both exchange formats share: KeePass's groups of entries, each
// entry a set of named strings. The card table is mapped onto it and back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace keyvale::interchange {

// KeePass's own string keys; a custom field never takes one of these.
inline constexpr const char* kTitle = "Title";
inline constexpr const char* kUserName = "UserName";
inline constexpr const char* kPassword = "Password";
inline constexpr const char* kUrl = "URL";
inline constexpr const char* kNotes = "Notes";

struct Field {
    std::string key;
    std::string value;
    bool protect = false;
};

struct Entry {
    std::string uuid; // as the XML spells it; empty when the format has none
    std::string title;
    std::string notes;
    // UserName, Password and URL when present, then the custom fields, in order.
    std::vector<Field> fields;

    const Field* find(const std::string& key) const;
};

struct Group {
    std::string uuid;
    std::string name;
    std::string notes;
    std::vector<Entry> entries;
    std::vector<Group> groups;

    Group() = default;
    Group(const Group&) = default;
    Group(Group&&) noexcept = default;
    Group& operator=(const Group&) = default;
    Group& operator=(Group&&) noexcept = default;
    // Frees the subgroups without recursion: a card file may hold a chain of
    // sections deeper than the call stack.
    ~Group();
};

// What an import read but did not carry into the card table.
struct Skipped {
    std::size_t history = 0;     // older versions of entries
    std::size_t attachments = 0; // files attached to entries
    std::size_t icons = 0;       // entries and groups with an icon of their own
    std::size_t recycleBin = 0;  // entries in the recycle bin
    std::size_t expiry = 0;      // entries whose expiry date was dropped
    std::size_t joinedLines = 0; // multi-line titles and values made one line

    bool operator==(const Skipped&) const = default;
};

// How deep groups may nest in an imported file. Real databases stay far
// below; the limit keeps a hostile file from building a tree nothing can walk.
inline constexpr std::size_t kMaxGroupDepth = 1000;

// How many entries and groups one import may bring.
inline constexpr std::size_t kMaxImportItems = 200000;

// Files larger than this are refused before they are parsed.
inline constexpr std::size_t kMaxImportBytes = 64u << 20;

} // namespace keyvale::interchange
