#include "cardstore/cardfile.h"

#include "cardstore/cardfileerror.h"
#include "cardstore/checklines.h"
#include "cardstore/lockedmemory.h"
#include "cardstore/md5.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/lines.h"

#include <algorithm>
#include <cstring>

namespace keyvale {

namespace {

void requireBlocks(std::string_view bytes) {
    if (bytes.size() % 8 != 0)
        throw CardFileError(
            "the file length is not a multiple of 8 bytes, so it is not a card file");
}

// The length of the text once the padding's zero bytes are dropped from its
// end; the text is the deciphered `bytes` from `from` on, looked at from the end.
std::size_t withoutTrailingZeros(const char* text, std::size_t size) {
    while (size > 0 && text[size - 1] == '\0')
        --size;
    return size;
}

} // namespace

std::optional<std::size_t> checkCardFile(std::string_view bytes, const KeyTable& key) {
    requireBlocks(bytes);
    // The check lines of a file we wrote take 130 bytes; a longer second line
    // only makes the deciphered head grow until both lines are whole.
    std::string head;
    std::size_t want = 256;
    for (;;) {
        const std::size_t n = std::min(want, bytes.size());
        head.resize(n);
        xorKeyStream(bytes.data(), head.data(), n, 0, key);
        const bool whole = n == bytes.size();
        // The padding belongs to the end of the text only.
        const std::size_t size = whole ? withoutTrailingZeros(head.data(), n) : n;
        LineCursor c(std::string_view(head.data(), size));
        const auto digest = c.next();
        const auto check = c.next();
        const std::size_t used = size - c.rest().size();
        // A line end at the very edge of the head may be the CR of a CR LF.
        const bool complete = digest && check && (whole || used < n);
        if (complete || whole) {
            const bool pass = digest && check && *digest == md5Hex(*check);
            wipeMemory(head.data(), head.size());
            if (!pass) return std::nullopt;
            return used;
        }
        want *= 2;
    }
}

std::optional<std::string> decodeCardFile(std::string bytes, const KeyTable& key) {
    const auto start = checkCardFile(bytes, key);
    if (!start) return std::nullopt;
    const std::size_t size = bytes.size() - *start;
    xorKeyStream(bytes.data() + *start, bytes.data(), size, *start, key);
    bytes.resize(withoutTrailingZeros(bytes.data(), size));
    return bytes;
}

std::string encodeCardBuffer(std::string buffer, const KeyTable& key) {
    const std::string check = makeCheckLines();
    std::memcpy(buffer.data(), check.data(), kCheckLinesSize);
    encipherInPlace(buffer, key);
    return buffer;
}

std::string encodeCardText(std::string_view cardText, const KeyTable& key) {
    std::string buffer;
    // Room for the padding block too: the text is enciphered where it stands.
    buffer.reserve(kCheckLinesSize + cardText.size() + 8);
    buffer.resize(kCheckLinesSize);
    buffer += cardText;
    return encodeCardBuffer(std::move(buffer), key);
}

std::optional<std::string> readCardFile(const std::string& path, const KeyTable& key) {
    std::string bytes = readWholeFile(path);
    requireWholeBlocks(path, bytes);
    return decodeCardFile(std::move(bytes), key);
}

void requireWholeBlocks(const std::string& path, std::string_view bytes) {
    if (bytes.size() % 8 != 0)
        throw IoError(path,
                      "the file length is not a multiple of 8 bytes, so it is not a card file");
}

} // namespace keyvale
