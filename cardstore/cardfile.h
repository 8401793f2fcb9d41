// The card file on disk: the enciphered card text with its two check lines.
#pragma once

#include "cardstore/cipher.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace keyvale {

// Where the card text starts in deciphered card file bytes: just after the
// second line, when line 1 is the hex MD5 of line 2 under this key. Only the
// blocks up to the end of the second line are deciphered, into a copy; the
// bytes are left as they are. nullopt when the check fails (wrong password or
// damaged file). Throws CardFileError when the length is not whole blocks.
std::optional<std::size_t> checkCardFile(std::string_view bytes, const KeyTable& key);

// Deciphers card file bytes and verifies the check lines, in one pass over
// the bytes where they stand: the card text from the section count on moves
// to the front as it is deciphered. nullopt when the check fails. Throws
// CardFileError when the length is not whole blocks.
std::optional<std::string> decodeCardFile(std::string bytes, const KeyTable& key);

// The room the check lines take in front of the card text.
inline constexpr std::size_t kCheckLinesSize = 32 + 1 + 96 + 1;

// The card file bytes for a card text that stands in `buffer` from
// kCheckLinesSize on (every line followed by a line feed): fresh check lines
// go into the room in front, then the whole is enciphered where it stands.
std::string encodeCardBuffer(std::string buffer, const KeyTable& key);

// The file bytes for a card text (every line followed by a line feed):
// fresh check lines in front, enciphered.
std::string encodeCardText(std::string_view cardText, const KeyTable& key);

// Reads the card file at `path`: a regular file, read without blocking and
// within the size limit of readRegularFile. Throws IoError when it cannot be
// read or its length is not a multiple of 8; nullopt when the check fails.
std::optional<std::string> readCardFile(const std::string& path, const KeyTable& key);

// Throws IoError naming the path when the bytes are not whole 8-byte blocks.
void requireWholeBlocks(const std::string& path, std::string_view bytes);

} // namespace keyvale
