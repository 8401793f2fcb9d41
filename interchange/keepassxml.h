// KeePass 2 XML: the unencrypted export of KeePass, KeePassXC and their kin.
#pragma once

#include "interchange/model.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keyvale::interchange {

// The file for the root group. Characters XML cannot hold (control
// characters, bytes that are not UTF-8) become U+FFFD; `replaced` counts them.
std::string writeKeePassXml(const Group& root, std::size_t& replaced);

// The root group of a KeePass XML file, without its recycle bin. History,
// attachments, icons and expiry dates are left out and counted in `skipped`.
// Throws ImportError for what is not KeePass XML or is hostile: a document
// type declaration (and so every entity), groups nested deeper than
// kMaxGroupDepth, more than kMaxImportItems entries and groups, a file over
// kMaxImportBytes, or a document whose parse would need more memory than
// kMaxXmlParseMemory.
Group readKeePassXml(std::string_view bytes, Skipped& skipped);

inline constexpr std::size_t kMaxXmlParseMemory = 256u << 20;

} // namespace keyvale::interchange
