#include "cardstore/cardfile.h"

#include "cardstore/checklines.h"
#include "cardstore/fileio.h"
#include "cardstore/ioerror.h"
#include "cardstore/lines.h"
#include "cardstore/safefile.h"

#include <stdexcept>

namespace keyvale {

std::optional<std::vector<std::string>> decodeCardFile(std::string_view bytes, const KeyTable& key) {
    std::vector<std::string> lines = splitLines(decipher(bytes, key));
    if (!verifyAndStripCheckLines(lines)) return std::nullopt;
    return lines;
}

std::string encodeCardFile(std::vector<std::string> cardText, const KeyTable& key) {
    prependCheckLines(cardText);
    return encipher(joinLines(cardText), key);
}

std::optional<std::vector<std::string>> readCardFile(const std::string& path, const KeyTable& key) {
    const std::string bytes = readWholeFile(path);
    requireWholeBlocks(path, bytes);
    return decodeCardFile(bytes, key);
}

void requireWholeBlocks(const std::string& path, std::string_view bytes) {
    if (bytes.size() % 8 != 0)
        throw IoError(path, "the file length is not a multiple of 8 bytes, so it is not a card file");
}

void writeCardFile(const std::string& path, std::vector<std::string> cardText, const KeyTable& key) {
    replaceFileSafely(path, encodeCardFile(std::move(cardText), key));
}

} // namespace keyvale
