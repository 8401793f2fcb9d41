// The one-entry ZIP archives of the backup ring: writing one, and reading one
// back.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace keyvale {

// An archive that cannot be made: too large for ZIP without ZIP64, or zlib
// refusing to start.
struct ZipError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A ZIP archive with one entry: raw deflate (zlib default level, window bits
// 15, memory level 8, default strategy), or stored when deflate is not
// smaller; `mtime` goes into the MS-DOS date and time fields as local time.
// A name that is not ASCII is marked as UTF-8, and the entry carries the Unix
// mode 0600 so that an unpacked card file is again its owner's alone. Throws
// ZipError.
std::string zipSingleEntry(std::string_view entryName, std::string_view data, std::time_t mtime);

// One entry of a ZIP archive as parseZipSingleEntry finds it; the views
// point into the archive's bytes.
struct ZipSingleEntry {
    std::string_view name;
    std::string_view body; // as stored: deflated or not, per `method`
    std::uint16_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t size = 0;
};

// The entry of an archive that holds exactly one, or nullopt for anything
// else (not a ZIP archive, damaged, several entries).
std::optional<ZipSingleEntry> parseZipSingleEntry(std::string_view zip);

// The entry's bytes, unpacked and checked against its size and CRC-32, or
// nullopt when they do not unpack.
std::optional<std::string> zipEntryData(const ZipSingleEntry& entry);

} // namespace keyvale
