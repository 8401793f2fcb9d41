/*
 * Pins the card cipher down byte by byte: MD5 against the RFC 1321 suite, the eight-word key table
 * built from two MD5 digests, and encipher's 8-byte blocks whose first four bytes are XORed with
 * key bytes. The text is zero-padded past the next multiple of eight, and decipher must invert
 * encipher, drop that padding and refuse input that is not whole blocks.
 */
#include "cardstore/cardfileerror.h"
#include "cardstore/cipher.h"
#include "cardstore/md5.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace keyvale {
namespace {

// Test vectors of RFC 1321, appendix A.5 ("Test suite").
TEST(Md5, MatchesTheRfc1321TestSuite) {
    const struct {
        const char* input;
        const char* hex;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(md5Hex(v.input), v.hex) << v.input;
    // Besides the hex form, md5 returns the raw bytes in digest order: the hex for "abc" starts
    // with 90 and ends with 72.
    EXPECT_EQ(md5("abc")[0], 0x90);
    EXPECT_EQ(md5("abc")[15], 0x72);
}

// Reads digest bytes 4i to 4i + 3 as one word, first byte most significant; for md5("abc"), word 0
// is 0x90015098.
std::uint64_t bigEndianWord(const Digest& d, std::size_t i) {
    return std::uint64_t{d[4 * i]} << 24 | std::uint64_t{d[4 * i + 1]} << 16 |
           std::uint64_t{d[4 * i + 2]} << 8 | std::uint64_t{d[4 * i + 3]};
}

// Words 0-3 come from the digest of the password, 4-7 from the digest of the
// password followed by its copy shifted down by 0x37, wrapping below zero.
TEST(KeyTable, SecondDigestTakesTheShiftedCopyWrappingBelowZero) {
    // Each second string is the password followed by every byte b turned into (b - 0x37) mod 256;
    // for "ab", 0x61 and 0x62 become 0x2a and 0x2b.
    const struct {
        std::string password;
        std::string second;
    } cases[] = {
        {"\x01", "\x01\xca"},                 // 1 - 0x37 + 256
        {"\x36", "\x36\xff"},                 // just below the shift
        {"\x37", std::string("\x37\x00", 2)}, // exactly the shift
        {"\xff", "\xff\xc8"},
        {"ab", "ab\x2a\x2b"},
        {"ё", "ё\x9a\x5a"}, // UTF-8 bytes d1 91
    };
    for (const auto& c : cases) {
        const KeyTable key = deriveKeyTable(c.password);
        const Digest d1 = md5(c.password);
        const Digest d2 = md5(c.second);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(key[i], bigEndianWord(d1, i))
                << testing::PrintToString(c.password) << " word " << i;
            EXPECT_EQ(key[4 + i], bigEndianWord(d2, i))
                << testing::PrintToString(c.password) << " word " << 4 + i;
        }
    }
}

class Cipher : public testing::Test {
protected:
    // Every cipher test shares this table, derived from a UTF-8 password whose bytes are all above
    // 0x7f.
    const KeyTable key = deriveKeyTable("пароль");
};

std::array<std::uint8_t, 8> littleEndian(std::uint64_t w) {
    std::array<std::uint8_t, 8> b{};
    for (std::size_t j = 0; j < 8; ++j)
        b[j] = static_cast<std::uint8_t>(w >> (8 * j));
    return b;
}

std::uint8_t byteAt(const std::string& s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

// Sixteen bytes fill two blocks exactly, so a third block of zeros is added; zeros XORed with
// block 2's mask give key word 2 in little-endian order, its top four bytes zero. Seventeen bytes
// also round up to 24.
TEST_F(Cipher, SixteenBytesMakeThreeBlocksTheLastBeingKeyWordTwo) {
    const std::string file = encipher("0123456789abcde\n", key);
    ASSERT_EQ(file.size(), 24u);
    const auto word2 = littleEndian(key[2]);
    for (std::size_t j = 0; j < 8; ++j)
        EXPECT_EQ(byteAt(file, 16 + j), word2[j]) << j;
    EXPECT_EQ(encipher("0123456789abcdef\n", key).size(), 24u);
}

// 8 * (length / 8 + 1): 0 gives 8, 7 gives 8, 8 gives 16, so at least one padding byte is always
// added.
TEST_F(Cipher, FileLengthIsTheTextRoundedUpPastTheNextMultipleOfEight) {
    for (std::size_t length = 0; length <= 70; ++length)
        EXPECT_EQ(encipher(std::string(length, 'x'), key).size(), 8 * (length / 8 + 1)) << length;
}

// Byte j < 4 of block n is XORed with digest byte 4(i mod 4) + 3 - j, i = n mod 8,
// of the password's digest for i < 4 and of the second digest for i >= 4.
TEST_F(Cipher, BlocksXorTheDigestBytesAndKeepBytesFourToSeven) {
    // Fixed seed; text bytes run from 1 to 255, and 130 bytes end inside block 16, so the last
    // block holds padding and the block index wraps past 8 twice.
    std::mt19937 rng(5);
    std::string text(130, '\0');
    for (char& c : text)
        c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng));
    const std::string file = encipher(text, key);
    const std::string password = "пароль";
    std::string second = password;
    for (unsigned char b : password)
        second += static_cast<char>((b + 256 - 0x37) % 256);
    const Digest d1 = md5(password);
    const Digest d2 = md5(second);
    for (std::size_t n = 0; n < file.size() / 8; ++n) {
        const std::size_t i = n % 8;
        const Digest& d = i < 4 ? d1 : d2;
        for (std::size_t j = 0; j < 8; ++j) {
            const std::size_t at = 8 * n + j;
            const std::uint8_t plain = at < text.size() ? byteAt(text, at) : 0;
            // Example: block 13 has i = 5 and uses the second digest, its byte 0 XORed with digest
            // byte 7 and its byte 3 with digest byte 4.
            const std::uint8_t mask = j < 4 ? d[4 * (i % 4) + 3 - j] : 0;
            EXPECT_EQ(byteAt(file, at), plain ^ mask) << "block " << n << " byte " << j;
        }
    }
}

TEST_F(Cipher, DecipherGivesTheTextBackWithoutThePadding) {
    for (const std::string text : {"", "\n", "1234567\n", "12345678\n", "строка\nещё\n"})
        EXPECT_EQ(decipher(encipher(text, key), key), text);
    EXPECT_EQ(decipher(std::string(16, '\0'), KeyTable{}), "");
    EXPECT_EQ(decipher("", key), "");
}

TEST_F(Cipher, DecipherRefusesAPartialBlock) {
    // Nine bytes are one block and one stray byte; decipher throws CardFileError instead of
    // returning a shortened text.
    EXPECT_THROW(decipher(std::string(9, 'x'), key), CardFileError);
}

} // namespace
} // namespace keyvale
