// KeePassXC's CSV: one line per entry under a header line, RFC 4180 quoting,
// UTF-8. The group is one column holding the path of group names from the
// root, "/" between them; a "/" or "\" inside a name is written "\/" or "\\".
#pragma once

#include "interchange/model.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale::interchange {

// What the columns cannot hold of the entries written.
struct CsvLoss {
    std::size_t customRows = 0; // custom fields: there is no column for them
    std::size_t flags = 0;      // hidden flags of the login and site, an unhidden password

    bool operator==(const CsvLoss&) const = default;
};

// The columns KeePassXC writes, in its order.
inline const std::vector<std::string> kCsvColumns = {
    "Group", "Title", "Username", "Password",      "URL",
    "Notes", "TOTP",  "Icon",     "Last Modified", "Created"};

std::string writeKeePassCsv(const Group& root, CsvLoss& loss);

// The entries of a CSV file with a header line naming its columns (in any
// order; "Title" must be among them, columns it does not know are ignored).
// Throws ImportError.
Group readKeePassCsv(std::string_view bytes);

// The group path of the column, and its parts back.
std::string groupPath(const std::vector<std::string>& names);
std::vector<std::string> splitGroupPath(std::string_view path);

// RFC 4180: the fields of every record. Throws ImportError on a quote left open
// or text after a closing quote.
std::vector<std::vector<std::string>> parseCsv(std::string_view text);

} // namespace keyvale::interchange
