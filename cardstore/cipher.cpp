#include "cardstore/cipher.h"

#include "cardstore/cardfileerror.h"
#include "cardstore/md5.h"

#include <openssl/crypto.h>

#include <cstring>

namespace keyvale {

namespace {

std::uint64_t bigEndianWord(const Digest& d, std::size_t i) {
    return (std::uint64_t{d[4 * i]} << 24) | (std::uint64_t{d[4 * i + 1]} << 16) |
           (std::uint64_t{d[4 * i + 2]} << 8) | std::uint64_t{d[4 * i + 3]};
}

} // namespace

KeyTable deriveKeyTable(std::string_view password) {
    // One allocation, wiped after use: no copy of the password is left behind.
    std::string second;
    second.reserve(password.size() * 2);
    second.append(password);
    for (unsigned char b : password)
        second.push_back(static_cast<char>(static_cast<std::uint8_t>(b - kPasswordShift)));
    const Digest d1 = md5(password);
    const Digest d2 = md5(second);
    OPENSSL_cleanse(second.data(), second.size());
    KeyTable key{};
    for (std::size_t i = 0; i < 4; ++i) {
        key[i] = bigEndianWord(d1, i);
        key[4 + i] = bigEndianWord(d2, i);
    }
    return key;
}

void xorKeyStream(const char* from, char* to, std::size_t size, std::size_t offset,
                  const KeyTable& key) {
    // Byte j of block n is XORed with little-endian byte j of key word n mod 8:
    // the stream repeats every 64 bytes. Laid out from `offset` on, with eight
    // bytes to spare, every 8-byte step reads its key bytes in one load.
    std::uint8_t stream[64];
    for (std::size_t w = 0; w < 8; ++w)
        for (std::size_t j = 0; j < 8; ++j)
            stream[8 * w + j] = static_cast<std::uint8_t>(key[w] >> (8 * j));
    std::uint8_t shifted[72];
    for (std::size_t i = 0; i < sizeof shifted; ++i)
        shifted[i] = stream[(offset + i) % 64];
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::uint64_t k;
        std::memcpy(&word, from + i, 8);
        std::memcpy(&k, shifted + i % 64, 8);
        word ^= k;
        std::memcpy(to + i, &word, 8);
    }
    for (; i < size; ++i)
        to[i] = static_cast<char>(static_cast<std::uint8_t>(from[i]) ^ shifted[i % 64]);
}

void encipherInPlace(std::string& text, const KeyTable& key) {
    text.resize((text.size() / 8 + 1) * 8, '\0');
    xorKeyStream(text.data(), text.data(), text.size(), 0, key);
}

void decipherInPlace(std::string& bytes, const KeyTable& key) {
    if (bytes.size() % 8 != 0)
        throw CardFileError(
            "the file length is not a multiple of 8 bytes, so it is not a card file");
    xorKeyStream(bytes.data(), bytes.data(), bytes.size(), 0, key);
    const auto last = bytes.find_last_not_of('\0');
    bytes.resize(last == std::string::npos ? 0 : last + 1);
}

std::string encipher(std::string_view text, const KeyTable& key) {
    std::string out(text);
    encipherInPlace(out, key);
    return out;
}

std::string decipher(std::string_view bytes, const KeyTable& key) {
    std::string out(bytes);
    decipherInPlace(out, key);
    return out;
}

} // namespace keyvale
