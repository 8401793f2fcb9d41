// Backup archives: before the card file is replaced, its previous bytes are
// packed into one of the ring lb1.zip, lb2.zip, lb3.zip in its directory.
#pragma once

#include "cardstore/paths.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace keyvale {

// A ZIP archive with one entry: raw deflate (zlib default level, window bits
// 15, memory level 8, default strategy), or stored when deflate is not
// smaller; `mtime` goes into the MS-DOS date and time fields as local time.
// A name that is not ASCII is marked as UTF-8, and the entry carries the Unix
// mode 0600 so that an unpacked card file is again its owner's alone. Throws
// std::length_error for data or a name too large for a ZIP archive without
// ZIP64.
std::string zipSingleEntry(std::string_view entryName, std::string_view data, std::time_t mtime);

// The archive name for n = 1, 2, 3: dbDir + "lb" + n + ".zip".
std::string archivePath(const CardPaths& paths, int n);

// Packs the file dbPath into the next free archive of the ring and frees the
// one after it. Returns the archive written, or nullopt when all three names
// are taken (then nothing is written or deleted). Throws IoError when the
// card file cannot be read or the archive cannot be written.
std::optional<std::string> makeBackup(const CardPaths& paths);

} // namespace keyvale
