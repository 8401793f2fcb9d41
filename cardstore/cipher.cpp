#include "cardstore/cipher.h"

#include "cardstore/md5.h"

#include <openssl/crypto.h>

#include <stdexcept>

namespace keyvale {

namespace {

// Byte j of a block is XORed with little-endian byte j of its key word.
using KeyBytes = std::array<std::array<std::uint8_t, 8>, 8>;

KeyBytes keyBytes(const KeyTable& key) {
    KeyBytes b{};
    for (std::size_t w = 0; w < 8; ++w)
        for (std::size_t j = 0; j < 8; ++j)
            b[w][j] = static_cast<std::uint8_t>(key[w] >> (8 * j));
    return b;
}

std::uint64_t bigEndianWord(const Digest& d, std::size_t i) {
    return (std::uint64_t{d[4 * i]} << 24) | (std::uint64_t{d[4 * i + 1]} << 16) |
           (std::uint64_t{d[4 * i + 2]} << 8) | std::uint64_t{d[4 * i + 3]};
}

void xorBlocks(char* data, std::size_t size, const KeyTable& key) {
    const KeyBytes kb = keyBytes(key);
    for (std::size_t off = 0, block = 0; off < size; off += 8, ++block) {
        const auto& k = kb[block % 8];
        for (std::size_t j = 0; j < 8; ++j)
            data[off + j] = static_cast<char>(static_cast<std::uint8_t>(data[off + j]) ^ k[j]);
    }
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

void encipherInPlace(std::string& text, const KeyTable& key) {
    text.resize((text.size() / 8 + 1) * 8, '\0');
    xorBlocks(text.data(), text.size(), key);
}

void decipherInPlace(std::string& bytes, const KeyTable& key) {
    if (bytes.size() % 8 != 0) throw std::invalid_argument("length is not a multiple of 8");
    xorBlocks(bytes.data(), bytes.size(), key);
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
