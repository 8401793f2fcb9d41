// The card file cipher: eight key words from the password, XORed block by block.
// This is the card file's fixed format, kept so existing card files open; it is
// not strong encryption.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keyvale {

using KeyTable = std::array<std::uint64_t, 8>;

// The one-byte shift of the second digest's input. Part of the file format:
// card files open only with the value that wrote them. Never change it.
inline constexpr std::uint8_t kPasswordShift = 0x37;

// Key words 0-3 from MD5(password), 4-7 from MD5(password + shifted copy).
KeyTable deriveKeyTable(std::string_view password);

// Enciphers the text into 8-byte blocks; a final block holding the 0-7 bytes
// left over, padded with zeros, is always added.
std::string encipher(std::string_view text, const KeyTable& key);

// Deciphers whole blocks and drops the trailing zero bytes of the padding.
// The input length must be a multiple of 8.
std::string decipher(std::string_view bytes, const KeyTable& key);

// The same two, in the string itself: no second copy of a large text.
// decipherInPlace throws CardFileError when the length is not whole blocks.
void encipherInPlace(std::string& text, const KeyTable& key);
void decipherInPlace(std::string& bytes, const KeyTable& key);

// The XOR of the key stream itself: `size` bytes from `from` go to `to`, each
// XORed with the key byte of its place `offset + i` in the file. `to` may be
// `from`, or lie before it in the same buffer: the bytes then move down as
// they are deciphered, in one pass.
void xorKeyStream(const char* from, char* to, std::size_t size, std::size_t offset,
                  const KeyTable& key);

} // namespace keyvale
