// The one-entry ZIP writer behind the backup archives. Our own, over zlib, so
// that the deflate parameters are exactly the ones the archives are made with.
#include "cardstore/zip.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <zlib.h>

namespace keyvale {

namespace {

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kFlagUtf8Name = 1u << 11;
constexpr std::uint16_t kMadeByUnix = 3u << 8;
// A restored card file should again be readable by its owner only.
constexpr std::uint32_t kUnixRegularFile0600 = 0100600;

void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

struct DosTime {
    std::uint16_t time = 0;
    std::uint16_t date = 0;
};

// MS-DOS fields hold local time from 1980 to 2107 in 2-second steps; times
// outside that range are clamped to its ends.
DosTime dosTime(std::time_t t) {
    std::tm tm{};
    if (::localtime_r(&t, &tm) == nullptr || tm.tm_year < 80) return {0, (1 << 5) | 1};
    if (tm.tm_year > 207) return {(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};
    DosTime d;
    d.time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    d.date =
        static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    return d;
}

// The raw deflate stream of `data` when it is smaller than `data`, else
// nullopt. The output room is capped at the input's size: a stream that does
// not fit is not worth keeping.
std::optional<std::string> deflateIfSmaller(std::string_view data) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipError("zlib could not start deflate");
    // Left uninitialised: only the pages the stream fills are ever touched.
    const std::unique_ptr<char[]> out(new char[data.size()]);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.get());
    zs.avail_out = static_cast<uInt>(data.size());
    const int rc = deflate(&zs, Z_FINISH);
    const uLong produced = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END || produced >= data.size()) return std::nullopt;
    return std::string(out.get(), produced);
}

// The fields that the local header and the central directory header share,
// from "version needed to extract" to the extra field's length.
struct EntryFields {
    std::uint16_t versionNeeded;
    std::uint16_t flags;
    std::uint16_t method;
    DosTime when;
    std::uint32_t crc;
    std::uint32_t storedSize;
    std::uint32_t size;
    std::uint16_t nameLength;
};

void putEntryFields(std::string& out, const EntryFields& f) {
    put16(out, f.versionNeeded);
    put16(out, f.flags);
    put16(out, f.method);
    put16(out, f.when.time);
    put16(out, f.when.date);
    put32(out, f.crc);
    put32(out, f.storedSize);
    put32(out, f.size);
    put16(out, f.nameLength);
    put16(out, 0); // no extra field
}

bool isAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

} // namespace

std::string zipSingleEntry(std::string_view entryName, std::string_view data, std::time_t mtime) {
    // No ZIP64: sizes and offsets must fit the 32-bit fields, with room for
    // the headers in front of the central directory.
    constexpr std::size_t kMaxData = std::numeric_limits<std::uint32_t>::max() - (1u << 20);
    if (data.size() > kMaxData) throw ZipError("the file is too large for a ZIP archive");
    if (entryName.size() > std::numeric_limits<std::uint16_t>::max())
        throw ZipError("the file name is too long for a ZIP archive");

    const auto crc = static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0),
                                                      reinterpret_cast<const Bytef*>(data.data()),
                                                      static_cast<uInt>(data.size())));
    const std::optional<std::string> deflated = deflateIfSmaller(data);
    const bool stored = !deflated;
    const std::string_view body = stored ? data : std::string_view(*deflated);
    const EntryFields fields{
        .versionNeeded = static_cast<std::uint16_t>(stored ? 10 : 20),
        .flags = isAscii(entryName) ? std::uint16_t{0} : kFlagUtf8Name,
        .method = stored ? kMethodStored : kMethodDeflate,
        .when = dosTime(mtime),
        .crc = crc,
        .storedSize = static_cast<std::uint32_t>(body.size()),
        .size = static_cast<std::uint32_t>(data.size()),
        .nameLength = static_cast<std::uint16_t>(entryName.size()),
    };

    std::string out;
    out.reserve(30 + 46 + 22 + 2 * entryName.size() + body.size());

    put32(out, 0x04034b50); // local file header
    putEntryFields(out, fields);
    out += entryName;
    out += body;

    const auto centralStart = static_cast<std::uint32_t>(out.size());
    put32(out, 0x02014b50); // central directory header
    put16(out, kMadeByUnix | 20);
    putEntryFields(out, fields);
    put16(out, 0); // comment length
    put16(out, 0); // disk number start
    put16(out, 0); // internal attributes
    put32(out, kUnixRegularFile0600 << 16);
    put32(out, 0); // offset of the local header
    out += entryName;
    const auto centralSize = static_cast<std::uint32_t>(out.size()) - centralStart;

    put32(out, 0x06054b50); // end of central directory
    put16(out, 0);          // this disk
    put16(out, 0);          // disk with the central directory
    put16(out, 1);          // entries on this disk
    put16(out, 1);          // entries in all
    put32(out, centralSize);
    put32(out, centralStart);
    put16(out, 0); // comment length
    return out;
}

} // namespace keyvale
