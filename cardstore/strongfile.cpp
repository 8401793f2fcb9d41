/*
 * Implements the strong card format: a 68-byte little-endian header, an Argon2id key from the
 * password and salt, and XChaCha20-Poly1305 with the whole header as associated data. Saving takes
 * a key from newStrongKey or deriveStrongKey and seals through sealStrongCardBuffer, which picks a
 * fresh random nonce on every call. Opening parses and bounds-checks the header before deriving
 * the key, then decrypts. A process-wide counter records each derivation for tests.
 */
#include "cardstore/strongfile.h"

#include "cardstore/strongfile_testing.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace keyvale {

// Ties the array and tag sizes to libsodium's constants, so a mismatch stops the build instead of
// reading or writing past an array.
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == std::tuple_size_v<StrongKeyBytes>);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == std::tuple_size_v<StrongNonce>);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kStrongTagSize);
static_assert(crypto_pwhash_argon2id_SALTBYTES == std::tuple_size_v<StrongSalt>);

namespace {

// Counts every derivation started, whether or not it succeeds. It is atomic, so concurrent
// derivations are all counted.
std::atomic<std::uint64_t> g_derivations{0};

// Writes the least significant byte first, so a u32 of 1 becomes 01 00 00 00.
template <class T> void putLe(std::string& out, T v) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i))));
}

template <class T> T getLe(std::string_view in, std::size_t at) {
    T v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(static_cast<T>(static_cast<std::uint8_t>(in[at + i])) << (8 * i));
    return v;
}

template <std::size_t N> void putBytes(std::string& out, const std::array<std::uint8_t, N>& b) {
    out.append(reinterpret_cast<const char*>(b.data()), N);
}

// Reads N bytes from `at` without checking bounds; callers check the length first.
template <std::size_t N> std::array<std::uint8_t, N> getBytes(std::string_view in, std::size_t at) {
    std::array<std::uint8_t, N> b{};
    std::memcpy(b.data(), in.data() + at, N);
    return b;
}

const unsigned char* bytesOf(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

} // namespace

std::uint64_t strongKeyDerivationsForTesting() {
    return g_derivations.load();
}

// memLimit must be a whole number of KiB. The default of 96 MiB, 100663296 bytes, passes.
bool kdfParamsWithinLimits(const KdfParams& kdf) {
    return kdf.parallelism == 1 && kdf.opsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN &&
           kdf.opsLimit <= kMaxKdfOps && kdf.memLimit >= kMinKdfMemory &&
           kdf.memLimit <= kMaxKdfMemory && kdf.memLimit % 1024 == 0;
}

bool isStrongCardFile(std::string_view bytes) {
    // A file cut short inside the magic is a damaged strong file; an old file
    // is never shorter than one block.
    const std::size_t n = std::min(bytes.size(), kStrongMagic.size());
    // An empty input is never strong. A three-byte input that matches the first three magic bytes
    // is.
    return n > 0 && std::equal(kStrongMagic.begin(), kStrongMagic.begin() + n, bytesOf(bytes));
}

// Writes the fields in header order, so the string is 8+4+4+8+4+16+24 = 68 bytes, matching the
// offsets parseStrongHeader reads.
std::string encodeStrongHeader(const StrongHeader& h) {
    std::string out;
    out.reserve(kStrongHeaderSize);
    putBytes(out, kStrongMagic);
    putLe(out, h.version);
    putLe(out, h.kdf.opsLimit);
    putLe(out, h.kdf.memLimit);
    putLe(out, h.kdf.parallelism);
    putBytes(out, h.salt);
    putBytes(out, h.nonce);
    return out;
}

std::optional<StrongHeader> parseStrongHeader(std::string_view bytes) {
    if (bytes.size() < kStrongHeaderSize || !isStrongCardFile(bytes)) return std::nullopt;
    StrongHeader h;
    h.version = getLe<std::uint32_t>(bytes, 8);
    h.kdf.opsLimit = getLe<std::uint32_t>(bytes, 12);
    h.kdf.memLimit = getLe<std::uint64_t>(bytes, 16);
    h.kdf.parallelism = getLe<std::uint32_t>(bytes, 24);
    h.salt = getBytes<16>(bytes, 28);
    h.nonce = getBytes<24>(bytes, 44);
    // Version and bounds are checked here, so a rejected header never reaches Argon2id.
    if (h.version != kStrongVersion || !kdfParamsWithinLimits(h.kdf)) return std::nullopt;
    return h;
}

StrongKey deriveStrongKey(std::string_view password, const KdfParams& kdf, const StrongSalt& salt) {
    initSodium();
    // The key bytes start zeroed in locked memory, and Argon2id writes straight into them.
    StrongKey k{kdf, salt, {}};
    ++g_derivations;
    if (crypto_pwhash(k.key->data(), k.key->size(), password.data(), password.size(), salt.data(),
                      kdf.opsLimit, static_cast<std::size_t>(kdf.memLimit),
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::bad_alloc(); // the only way it fails on parameters within limits
    return k;
}

StrongKey newStrongKey(std::string_view password, const KdfParams& kdf) {
    initSodium();
    StrongSalt salt{};
    randombytes_buf(salt.data(), salt.size());
    return deriveStrongKey(password, kdf, salt);
}

std::string sealStrongCardBuffer(std::string buffer, std::size_t textStart, const StrongKey& key) {
    initSodium();
    StrongHeader h{kStrongVersion, key.kdf, key.salt, {}};
    randombytes_buf(h.nonce.data(), h.nonce.size());
    const std::string header = encodeStrongHeader(h);
    // This is the room in front of the header that is not needed, so textStart must be at least
    // 68. With textStart 100, at is 32, and those first 32 bytes are erased at the end.
    const std::size_t at = textStart - kStrongHeaderSize;
    std::memcpy(buffer.data() + at, header.data(), kStrongHeaderSize);
    const std::size_t textSize = buffer.size() - textStart;
    // The 16-byte tag is written right after the ciphertext, so the buffer grows before
    // encrypting.
    buffer.resize(buffer.size() + kStrongTagSize);
    auto* const base = reinterpret_cast<unsigned char*>(buffer.data());
    unsigned long long sealed = 0;
    // Sealed in place: the stream cipher writes each byte over the one it reads.
    crypto_aead_xchacha20poly1305_ietf_encrypt(base + textStart, &sealed, base + textStart,
                                               textSize, base + at, kStrongHeaderSize, nullptr,
                                               h.nonce.data(), key.key->data());
    if (at > 0) buffer.erase(0, at);
    return buffer;
}

std::string sealStrongCardFile(std::string_view text, const StrongKey& key) {
    std::string buffer;
    buffer.reserve(kStrongHeaderSize + text.size() + kStrongTagSize);
    // The first 68 bytes are the room the header is copied into.
    buffer.resize(kStrongHeaderSize);
    buffer += text;
    return sealStrongCardBuffer(std::move(buffer), kStrongHeaderSize, key);
}

std::optional<OpenedStrongFile> openStrongCardFile(std::string_view bytes,
                                                   std::string_view password) {
    // Everything that can be refused without the key is refused before the
    // costly derivation: a short file, a strange header, absurd parameters.
    const auto header = parseStrongHeader(bytes);
    // The length check makes the sealed part at least as long as the tag, so the size below cannot
    // wrap.
    if (!header || bytes.size() < kStrongHeaderSize + kStrongTagSize) return std::nullopt;
    OpenedStrongFile opened{deriveStrongKey(password, header->kdf, header->salt), {}};
    const std::string_view sealed = bytes.substr(kStrongHeaderSize);
    opened.text.resize(sealed.size() - kStrongTagSize);
    unsigned long long length = 0;
    // The header bytes as read from the file are the associated data. A change to them or to the
    // ciphertext makes decryption fail, and so does a wrong password.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(opened.text.data()), &length, nullptr, bytesOf(sealed),
            sealed.size(), bytesOf(bytes), kStrongHeaderSize, header->nonce.data(),
            opened.key.key->data()) != 0)
        return std::nullopt;
    opened.text.resize(static_cast<std::size_t>(length));
    return opened;
}

} // namespace keyvale
