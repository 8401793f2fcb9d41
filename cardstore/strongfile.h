// The strong card file: a fixed header, then the card text sealed with
// XChaCha20-Poly1305 under a key that Argon2id derives from the password.
//
// Header, 68 bytes, numbers little-endian:
//   0  magic "\x89KVS\r\n\x1a\n" (bytes 4-7 are never hex digits, which the
//      old format always has there, so the magic alone tells the formats apart)
//   8  version, u32 (1)
//  12  Argon2id operations, u32
//  16  Argon2id memory in bytes, u64
//  24  Argon2id parallelism, u32 (1: libsodium runs one lane)
//  28  salt, 16 bytes
//  44  nonce, 24 bytes, new at every save
// then the ciphertext of the card text (from the section count on, every
// line followed by LF) with its 16-byte tag. The whole header is the
// associated data, so no byte of the file can change unnoticed.
#pragma once

#include "cardstore/lockedmemory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace keyvale {

inline constexpr std::array<std::uint8_t, 8> kStrongMagic{0x89, 'K',  'V',  'S',
                                                          '\r', '\n', 0x1a, '\n'};
inline constexpr std::uint32_t kStrongVersion = 1;
inline constexpr std::size_t kStrongHeaderSize = 68;
inline constexpr std::size_t kStrongTagSize = 16;

using StrongSalt = std::array<std::uint8_t, 16>;
using StrongNonce = std::array<std::uint8_t, 24>;
using StrongKeyBytes = std::array<std::uint8_t, 32>;

struct KdfParams {
    std::uint32_t opsLimit = 0;
    std::uint64_t memLimit = 0; // bytes
    std::uint32_t parallelism = 1;

    bool operator==(const KdfParams&) const = default;
};

// What new strong files get: 96 MiB and three passes, measured at about
// 0.35 s of processor time to derive the key on a 2-core 2.1 GHz machine (about
// 1 s while other work kept both cores busy). Each file records its own, so
// later files may ask more.
inline constexpr KdfParams kDefaultKdfParams{3, std::uint64_t{96} << 20, 1};

// The bounds a file's parameters must keep before any key is derived from
// them: 1 to 16 operations, 8 MiB to 1 GiB, one lane, whole KiB.
#ifdef KEYVALE_FUZZ_TINY_KDF
// The fuzz build takes only libsodium's smallest parameters, so that it runs fast.
inline constexpr std::uint32_t kMaxKdfOps = 2;
inline constexpr std::uint64_t kMinKdfMemory = 8192;
inline constexpr std::uint64_t kMaxKdfMemory = std::uint64_t{64} << 10;
#else
inline constexpr std::uint32_t kMaxKdfOps = 16;
inline constexpr std::uint64_t kMinKdfMemory = std::uint64_t{8} << 20;
inline constexpr std::uint64_t kMaxKdfMemory = std::uint64_t{1} << 30;
#endif
bool kdfParamsWithinLimits(const KdfParams& kdf);

struct StrongHeader {
    std::uint32_t version = kStrongVersion;
    KdfParams kdf;
    StrongSalt salt{};
    StrongNonce nonce{};

    bool operator==(const StrongHeader&) const = default;
};

// True when the bytes start with the strong magic (or, shorter than it, with its start).
bool isStrongCardFile(std::string_view bytes);

std::string encodeStrongHeader(const StrongHeader& header);
// The header at the start of the bytes; nullopt when they are too short, the
// magic or the version is not ours, or the parameters are out of bounds.
std::optional<StrongHeader> parseStrongHeader(std::string_view bytes);

// The derived key with the parameters and salt it came from: a save under it
// writes them again, so the same password keeps opening the file.
struct StrongKey {
    KdfParams kdf;
    StrongSalt salt{};
    LockedBox<StrongKeyBytes> key;
};

// Argon2id. Throws std::bad_alloc when the memory it asks for is not there.
StrongKey deriveStrongKey(std::string_view password, const KdfParams& kdf, const StrongSalt& salt);
// A key under a fresh random salt.
StrongKey newStrongKey(std::string_view password, const KdfParams& kdf = kDefaultKdfParams);

// The file bytes: the header with a fresh nonce, then the sealed text.
std::string sealStrongCardFile(std::string_view text, const StrongKey& key);

// The same for a text that stands in `buffer` from `textStart` on, with at
// least the header's room in front: the header goes just before the text, the
// text is sealed where it stands and what is left of the room is dropped.
std::string sealStrongCardBuffer(std::string buffer, std::size_t textStart, const StrongKey& key);

struct OpenedStrongFile {
    StrongKey key;
    std::string text;
};
// Checks the header, derives the key, opens the sealed text. nullopt for a
// wrong password and for any damage alike.
std::optional<OpenedStrongFile> openStrongCardFile(std::string_view bytes,
                                                   std::string_view password);

} // namespace keyvale
