// The strong card file: its header, its seal, and every way it is refused.
#include "randomtable.h"

#include "cardstore/cardfile.h"
#include "cardstore/cardkey.h"
#include "cardstore/cardtext.h"
#include "cardstore/strongfile.h"
#include "cardstore/strongfile_testing.h"
#include "tests/support/cardlines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace keyvale {
namespace {

// Small parameters the reader still accepts, so that each derivation is quick.
constexpr KdfParams kQuick{1, std::uint64_t{8} << 20, 1};

// Emits two lowercase digits per byte, high nibble first; for example, the byte 0xa0 gives "a0".
std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Each call builds a new strong key, so each call has its own salt; kQuick keeps the derivation
// fast.
std::string sealed(const std::vector<std::string>& text, std::string_view password,
                   const KdfParams& kdf = kQuick) {
    return encodeCard(text, CardKey::strong(password, kdf));
}

// Salt and nonce are filled with counting patterns so that the expected hex shows where each field
// lies. The numbers are stored least significant byte first: 3 operations is "03000000", and 64
// MiB, 0x4000000, is "0000000400000000".
TEST(StrongHeader, HasTheFixedLayout) {
    StrongHeader h;
    h.kdf = {3, 64u << 20, 1};
    for (std::size_t i = 0; i < h.salt.size(); ++i)
        h.salt[i] = static_cast<std::uint8_t>(i);
    for (std::size_t i = 0; i < h.nonce.size(); ++i)
        h.nonce[i] = static_cast<std::uint8_t>(0xa0 + i);
    const std::string bytes = encodeStrongHeader(h);
    ASSERT_EQ(bytes.size(), kStrongHeaderSize);
    EXPECT_EQ(hex(bytes), "894b56530d0a1a0a"                                   // magic
                          "01000000"                                           // version 1
                          "03000000"                                           // 3 operations
                          "0000000400000000"                                   // 64 MiB
                          "01000000"                                           // one lane
                          "000102030405060708090a0b0c0d0e0f"                   // salt
                          "a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7"); // nonce
    // Parsing the encoded bytes must give back every field that was set.
    EXPECT_EQ(parseStrongHeader(bytes), h);
}

TEST(StrongHeader, MagicIsNeverTheStartOfAnOldFile) {
    // Bytes 4-7 of an old file are the check digest's first hex digits, stored as they are.
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_FALSE(std::isxdigit(kStrongMagic[i])) << i;
    // The "x" appended to each password means none of them is empty.
    std::mt19937 rng(7);
    for (int i = 0; i < 200; ++i) {
        const std::string password = test::randomText(rng, 5, false) + "x";
        const std::string old =
            encodeCardFile(buildCardText(test::randomTable(rng, 3)), deriveKeyTable(password));
        EXPECT_EQ(cardFormatOf(old), CardFormat::Legacy);
    }
}

// Each round uses a new table and a new password under a fixed seed, so a failure can be repeated.
TEST(StrongFile, RandomTablesComeBackWhole) {
    std::mt19937 rng(13);
    for (int i = 0; i < 25; ++i) {
        const karts_t table = test::randomTable(rng, 6);
        const std::string password = "пароль " + std::to_string(i);
        const std::string bytes = sealed(buildCardText(table), password);
        ASSERT_EQ(cardFormatOf(bytes), CardFormat::Strong);
        const auto opened = decodeCard(bytes, password);
        ASSERT_TRUE(opened) << i;
        EXPECT_EQ(opened->key.format(), CardFormat::Strong);
        EXPECT_EQ(opened->key.strongKey().kdf, kQuick);
        karts_t back;
        // readCardText returns an error only on failure, so ASSERT_FALSE means the text was read.
        ASSERT_FALSE(readCardText(opened->text, back));
        karts_t expected;
        // The expected table is read from the joined text rather than taken from the input,
        // because the writer turns line breaks in names, fields and values into spaces.
        ASSERT_FALSE(readCardText(joinedCardText(table), expected));
        EXPECT_EQ(back, expected) << i;
    }
}

TEST(StrongFile, SavingAgainKeepsSaltAndParametersWithAFreshNonce) {
    const CardKey key = CardKey::strong("ключ", kQuick);
    const std::string a = encodeCard({"0"}, key);
    const std::string b = encodeCard({"0"}, key);
    const auto ha = parseStrongHeader(a);
    const auto hb = parseStrongHeader(b);
    ASSERT_TRUE(ha && hb);
    // The salt comes from the key and is reused on every save; only the nonce is drawn anew.
    EXPECT_EQ(ha->salt, key.strongKey().salt);
    EXPECT_EQ(ha->salt, hb->salt);
    EXPECT_EQ(ha->kdf, hb->kdf);
    EXPECT_NE(ha->nonce, hb->nonce);
    // With a different nonce, the same text under the same key gives a different sealed body.
    EXPECT_NE(a.substr(kStrongHeaderSize), b.substr(kStrongHeaderSize));
    // A file saved again under the key it was opened with opens with the same password.
    const auto opened = decodeCard(a, "ключ");
    ASSERT_TRUE(opened);
    EXPECT_TRUE(decodeCard(encodeCard({"0"}, opened->key), "ключ"));
}

TEST(StrongFile, NoTextOfTheCardCanBeSeen) {
    karts_t table;
    appendSection(table, 0);
    table[0].name = "Почта";
    table[0].rows = {{"Пароль", "Tr0ub4dor&3", 1}};
    const std::string bytes = sealed(buildCardText(table), "pw");
    // The short pieces check that no fragment of the secret is visible either.
    for (const char* text : {"Почта", "Пароль", "Tr0ub4dor&3", "4dor", "Tr0u"})
        EXPECT_EQ(bytes.find(text), std::string::npos) << text;
}

TEST(StrongFile, WrongPasswordTruncationAndEveryChangedByteAreRefused) {
    // Four bytes of text make the file whole 8-byte blocks, so that a file
    // whose magic is damaged reaches the old reader's check and fails it too.
    const std::string bytes = sealed({"0", "a"}, "secret");
    ASSERT_EQ(bytes.size() % 8, 0u);
    ASSERT_TRUE(decodeCard(bytes, "secret"));

    // These differ from the password by case, by an extra trailing space, by a missing last
    // character, or by being empty.
    for (const char* wrong : {"Secret", "secret ", "secre", ""})
        EXPECT_FALSE(decodeCard(bytes, wrong)) << wrong;
    // Every shorter prefix is refused, including the empty file and the header alone.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(decodeCard(bytes.substr(0, n), "secret")) << "cut to " << n;
    EXPECT_FALSE(decodeCard(bytes + '\0', "secret")) << "one byte more";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string changed = bytes;
        // Even bytes have their lowest bit flipped and odd bytes their highest; for example, byte
        // 0 is XORed with 0x01 and byte 1 with 0x80.
        changed[i] = static_cast<char>(changed[i] ^ (i % 2 ? 0x80 : 0x01));
        EXPECT_FALSE(decodeCard(changed, "secret")) << "byte " << i;
    }
}

// Each case moves just one field just outside what kQuick passes: version, operation count, memory
// size, whole KiB, or a lane count other than one.
TEST(StrongFile, AbsurdParametersAreRefusedBeforeAnyKeyIsDerived) {
    const std::string good = sealed({"0"}, "pw");
    const auto header = parseStrongHeader(good);
    ASSERT_TRUE(header);
    const std::string body = good.substr(kStrongHeaderSize);
    const struct {
        const char* what;
        std::uint32_t version;
        KdfParams kdf;
    } cases[] = {
        {"version 0", 0, kQuick},
        {"version 2", 2, kQuick},
        {"no operations", 1, {0, kQuick.memLimit, 1}},
        {"17 operations", 1, {17, kQuick.memLimit, 1}},
        {"4 billion operations", 1, {0xffffffffu, kQuick.memLimit, 1}},
        {"1 GiB and 1 KiB", 1, {1, (std::uint64_t{1} << 30) + 1024, 1}},
        {"8 EiB", 1, {1, std::uint64_t{1} << 63, 1}},
        {"below 8 MiB", 1, {1, (std::uint64_t{8} << 20) - 1024, 1}},
        {"not whole KiB", 1, {1, kQuick.memLimit + 1, 1}},
        {"no lanes", 1, {1, kQuick.memLimit, 0}},
        {"two lanes", 1, {1, kQuick.memLimit, 2}},
    };
    for (const auto& c : cases) {
        StrongHeader h = *header;
        h.version = c.version;
        h.kdf = c.kdf;
        // An unchanged derivation count shows the header was refused before any key work was done.
        const std::uint64_t before = strongKeyDerivationsForTesting();
        EXPECT_FALSE(decodeCard(encodeStrongHeader(h) + body, "pw")) << c.what;
        EXPECT_EQ(strongKeyDerivationsForTesting(), before) << c.what;
    }
    const std::uint64_t before = strongKeyDerivationsForTesting();
    // A file one byte short of header plus tag is refused without deriving a key.
    EXPECT_FALSE(decodeCard(good.substr(0, kStrongHeaderSize + kStrongTagSize - 1), "pw"));
    EXPECT_EQ(strongKeyDerivationsForTesting(), before) << "a file too short for its tag";

    // The defaults and the stated maximums must themselves pass the same limits the reader
    // applies.
    EXPECT_TRUE(kdfParamsWithinLimits(kDefaultKdfParams));
    EXPECT_GE(kDefaultKdfParams.memLimit, std::uint64_t{64} << 20);
    EXPECT_TRUE(kdfParamsWithinLimits({kMaxKdfOps, kMaxKdfMemory, 1}));
}

TEST(CardKey, OldFileToStrongAndBackKeepsTheTable) {
    std::mt19937 rng(29);
    const karts_t table = test::randomTable(rng, 8);
    const std::string old = encodeCardFile(buildCardText(table), deriveKeyTable("старый"));

    const auto opened = decodeCard(old, "старый");
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->key.format(), CardFormat::Legacy);
    const std::string strong = encodeCardText(opened->text, CardKey::strong("новый", kQuick));
    // After the change of format, the old password no longer opens the file.
    EXPECT_FALSE(decodeCard(strong, "старый"));
    const auto fromStrong = decodeCard(strong, "новый");
    ASSERT_TRUE(fromStrong);
    EXPECT_EQ(fromStrong->text, opened->text);

    // CardKey::legacy turns the text back into the old format under a third password.
    const std::string back = encodeCardText(fromStrong->text, CardKey::legacy("третий"));
    EXPECT_EQ(cardFormatOf(back), CardFormat::Legacy);
    const auto fromBack = decodeCard(back, "третий");
    ASSERT_TRUE(fromBack);
    EXPECT_EQ(fromBack->key.format(), CardFormat::Legacy);
    karts_t a, b;
    ASSERT_FALSE(readCardText(opened->text, a));
    ASSERT_FALSE(readCardText(fromBack->text, b));
    // The tables read from the first text and the last must be equal.
    EXPECT_EQ(a, b);
}

TEST(CardKey, MatchesOnlyItsOwnPassword) {
    for (const CardKey& key : {CardKey::legacy("один"), CardKey::strong("один", kQuick)}) {
        EXPECT_TRUE(key.matches("один"));
        EXPECT_FALSE(key.matches("два"));
        EXPECT_FALSE(key.matches("один "));
        // Copying a key keeps it able to match the same password.
        const CardKey copy = key;
        EXPECT_TRUE(copy.matches("один")) << "a copy holds the same key";
    }
    // Two keys made from the same password and parameters still differ in their salt.
    EXPECT_NE(CardKey::strong("один", kQuick).strongKey().salt,
              CardKey::strong("один", kQuick).strongKey().salt)
        << "every new strong key has a salt of its own";
}

} // namespace
} // namespace keyvale
