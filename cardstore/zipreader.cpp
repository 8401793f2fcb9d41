// Reading back the one-entry ZIP archives the ring is made of, so that the
// save can tell its own archives and their content.
#include "cardstore/zip.h"

#include "cardstore/fileio.h"

#include <cstdint>
#include <zlib.h>

namespace keyvale {

namespace {

// Reads the two bytes at `at` as a little-endian 16-bit value; callers make sure both bytes lie
// inside `s`.
std::uint32_t get16(std::string_view s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8;
}

// Reads a little-endian 32-bit value as two 16-bit halves, low half first.
std::uint32_t get32(std::string_view s, std::size_t at) {
    return get16(s, at) | get16(s, at + 2) << 16;
}

// These are the fixed parts of the end-of-central-directory record, the central directory header
// and the local header, before their variable name, extra and comment fields.
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kLocalHeader = 30;

} // namespace

std::optional<ZipSingleEntry> parseZipSingleEntry(std::string_view zip) {
    // The end record stands last, behind a comment of up to 65535 bytes.
    if (zip.size() < kEndRecord) return std::nullopt;
    std::size_t end = zip.size() - kEndRecord;
    const std::size_t lowest =
        zip.size() > kEndRecord + 65535 ? zip.size() - kEndRecord - 65535 : 0;
    // The scan runs backwards from the last place the record could start. A candidate counts only
    // if its signature matches and its comment length reaches exactly to the archive's end, so the
    // same signature bytes inside a body or comment are passed over. For example, in a 100-byte
    // archive with no comment, the scan starts at 78, and 78 + 22 + 0 = 100.
    while (get32(zip, end) != 0x06054b50 || end + kEndRecord + get16(zip, end + 20) != zip.size()) {
        if (end == lowest) return std::nullopt;
        --end;
    }
    // Both entry counts, on this disk and in all, must be 1.
    if (get16(zip, end + 8) != 1 || get16(zip, end + 10) != 1) return std::nullopt;
    const std::size_t central = get32(zip, end + 16);
    // The central directory must start before the end record and leave room for at least one whole
    // header.
    if (central > end || end - central < kCentralHeader || get32(zip, central) != 0x02014b50)
        return std::nullopt;
    ZipSingleEntry e;
    // The central header holds the method at 10, the CRC at 16, the stored size at 20, the
    // unpacked size at 24, the name length at 28 and the local header offset at 42.
    e.method = static_cast<std::uint16_t>(get16(zip, central + 10));
    e.crc = get32(zip, central + 16);
    const std::size_t storedSize = get32(zip, central + 20);
    e.size = get32(zip, central + 24);
    const std::size_t nameLength = get16(zip, central + 28);
    if (central + kCentralHeader + nameLength > end) return std::nullopt;
    e.name = zip.substr(central + kCentralHeader, nameLength);
    const std::size_t local = get32(zip, central + 42);
    if (local > central || central - local < kLocalHeader || get32(zip, local) != 0x04034b50)
        return std::nullopt;
    // The local header's own name and extra lengths, at 26 and 28, decide where the data starts,
    // since they need not match the central header's.
    const std::size_t dataStart =
        local + kLocalHeader + get16(zip, local + 26) + get16(zip, local + 28);
    // The stored body must end at or before the central directory.
    if (dataStart > central || central - dataStart < storedSize) return std::nullopt;
    e.body = zip.substr(dataStart, storedSize);
    return e;
}

std::optional<std::string> zipEntryData(const ZipSingleEntry& e) {
    // The declared size is bounded before any output buffer is sized from it.
    if (e.size > kMaxReadBytes) return std::nullopt;
    std::string out;
    if (e.method == 0) {
        out = e.body;
    } else if (e.method == 8) {
        out.resize(e.size);
        z_stream zs{};
        // Negative window bits select raw deflate with no zlib header, as the writer produces.
        if (inflateInit2(&zs, -15) != Z_OK) return std::nullopt;
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(e.body.data()));
        zs.avail_in = static_cast<uInt>(e.body.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        // A single inflate call gets exactly `e.size` bytes of room. Z_STREAM_END is reached only
        // if the whole stream fits, so a stream that would unpack to more is refused, not cut
        // short.
        const int rc = inflate(&zs, Z_FINISH);
        const uLong produced = zs.total_out;
        inflateEnd(&zs);
        if (rc != Z_STREAM_END || produced != e.size) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Both methods end here, so a stored body whose length differs from the declared size is
    // refused too.
    if (out.size() != e.size ||
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(out.data()),
              static_cast<uInt>(out.size())) != e.crc)
        return std::nullopt;
    return out;
}

} // namespace keyvale
