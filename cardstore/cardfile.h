// The card file on disk: the enciphered card text with its two check lines.
#pragma once

#include "cardstore/cipher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// Deciphers card file bytes in place and verifies the check lines. Returns
// the card text from the section count on, or nullopt when the check fails
// (wrong password or damaged file). Throws std::invalid_argument when the
// length is not a multiple of 8.
std::optional<std::string> decodeCardFile(std::string bytes, const KeyTable& key);

// The file bytes for a card text (every line followed by a line feed):
// fresh check lines in front, enciphered.
std::string encodeCardText(std::string_view cardText, const KeyTable& key);

// The same for the card text as lines.
std::string encodeCardFile(const std::vector<std::string>& cardText, const KeyTable& key);

// Reads the card file at `path`: a regular file, read without blocking and
// within the size limit of readRegularFile. Throws IoError when it cannot be
// read or its length is not a multiple of 8; nullopt when the check fails.
std::optional<std::string> readCardFile(const std::string& path, const KeyTable& key);

// Throws IoError naming the path when the bytes are not whole 8-byte blocks.
void requireWholeBlocks(const std::string& path, std::string_view bytes);

// Writes the card file at `path` in place of the old one, safely. Throws IoError.
void writeCardFile(const std::string& path, const std::vector<std::string>& cardText,
                   const KeyTable& key);

} // namespace keyvale
