// The card file on disk: the enciphered card text with its two check lines.
#pragma once

#include "cardstore/cipher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale {

// Deciphers card file bytes and verifies the check lines. Returns the card
// text from the section count on, or nullopt when the check fails (wrong
// password or damaged file). Throws std::invalid_argument when the length is
// not a multiple of 8.
std::optional<std::vector<std::string>> decodeCardFile(std::string_view bytes, const KeyTable& key);

// The file bytes for the card text lines: fresh check lines in front, joined, enciphered.
std::string encodeCardFile(std::vector<std::string> cardText, const KeyTable& key);

// Reads the card file at `path`. Throws IoError when it cannot be read or
// its length is not a multiple of 8; nullopt when the check fails.
std::optional<std::vector<std::string>> readCardFile(const std::string& path, const KeyTable& key);

// Throws IoError naming the path when the bytes are not whole 8-byte blocks.
void requireWholeBlocks(const std::string& path, std::string_view bytes);

// Writes the card file at `path` in place of the old one, safely. Throws IoError.
void writeCardFile(const std::string& path, std::vector<std::string> cardText, const KeyTable& key);

} // namespace keyvale
