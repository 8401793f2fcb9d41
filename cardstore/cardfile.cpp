#include "cardstore/cardfile.h"

#include "cardstore/checklines.h"
#include "fileutil/fileio.h"
#include "fileutil/ioerror.h"
#include "fileutil/lines.h"
#include "fileutil/safefile.h"

#include <stdexcept>

namespace keyvale {

std::optional<std::string> decodeCardFile(std::string bytes, const KeyTable& key) {
    decipherInPlace(bytes, key);
    if (!verifyAndStripCheckLines(bytes)) return std::nullopt;
    return bytes;
}

std::string encodeCardText(std::string_view cardText, const KeyTable& key) {
    std::string text = makeCheckLines();
    // Room for the padding block too: the text is enciphered where it stands.
    text.reserve(text.size() + cardText.size() + 8);
    text += cardText;
    encipherInPlace(text, key);
    return text;
}

std::string encodeCardFile(const std::vector<std::string>& cardText, const KeyTable& key) {
    return encodeCardText(joinLines(cardText), key);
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

void writeCardFile(const std::string& path, const std::vector<std::string>& cardText,
                   const KeyTable& key) {
    replaceFileSafely(path, encodeCardFile(cardText, key));
}

} // namespace keyvale
