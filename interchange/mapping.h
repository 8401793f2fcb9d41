// The card table mapped onto KeePass's groups and entries, and back.
#pragma once

#include "cardstore/cardtable.h"
#include "interchange/model.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale::interchange {

// What an export could not put into the file whatever the format.
struct ExportLoss {
    std::size_t unshownSections = 0; // not in the tree: their parent is missing
    std::size_t hyperlinkFlags = 0;  // on rows that do not become the URL
    std::size_t otherBits = 0;       // rows with attribute bits beyond hidden and hyperlink

    bool operator==(const ExportLoss&) const = default;
};

// The key a row's caption becomes as a custom field: the caption itself, or
// "Поле" when it is empty; when that is one of KeePass's own keys or a key the
// entry already holds, the first of "key (2)", "key (3)"... that is free.
std::string customKey(std::string_view caption, const std::vector<Field>& taken);

// The caption in the form the caption words are compared in: spaces trimmed,
// Latin and Cyrillic letters in lower case.
std::string foldCaption(std::string_view caption);

// The section as a KeePass entry: title, notes, the three standard fields
// picked from its rows, the rest as custom fields.
Entry entryOf(const tkart& section, ExportLoss& loss);

// The whole tree as one root group named `rootName`: every section an entry
// in its parent's group, and a section with subsections also a group of the
// same name (uuid shared with its entry) holding them.
Group groupsOf(const karts_t& karts, const std::string& rootName, ExportLoss& loss);

// The card rows an entry comes back as: "Логин", "Пароль", "Сайт" for the
// non-empty standard fields, then the custom fields; one empty row when
// there is nothing else.
std::vector<tzapkart> rowsOf(const Entry& entry, Skipped& skipped);

// Appends the root group's content under a new top-level section named
// `topName`, keeping everything already in the table. A group and an entry
// of its parent that share its uuid, or else its name, become one section.
// Line breaks in titles, keys and values become spaces, counted in `skipped`.
// Returns the number of sections added.
std::size_t appendImported(karts_t& karts, const Group& root, const std::string& topName,
                           Skipped& skipped);

} // namespace keyvale::interchange
