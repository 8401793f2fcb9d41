/*
 * Each CardKey holds one of two keys in a variant, a locked old-format key table or a strong key,
 * and its format is read from which one it holds. The encode functions dispatch on that format to
 * the old check-line cipher or to the strong sealing. decodeCard picks the format from the bytes'
 * magic, and the CardUse decides whether the text, the raw bytes for a later backup archive, or
 * both are kept. openCardFile reads the file first, asks the password only after that, and wipes
 * the typed password on every path, including when an exception is thrown.
 */
#include "cardstore/cardkey.h"

#include "cardstore/cardfile.h"
#include "cardstore/cardfileerror.h"
#include "cardstore/cardtext.h"
#include "fileutil/fileio.h"
#include "fileutil/lines.h"

#include <sodium.h>

namespace keyvale {

CardKey::CardKey(const KeyTable& table) : key_(LockedBox<KeyTable>(table)) {}

CardKey::CardKey(StrongKey key) : key_(std::move(key)) {}

CardKey CardKey::legacy(std::string_view password) {
    LockedBox<KeyTable> table;
    *table = deriveKeyTable(password);
    CardKey k(*table);
    return k;
}

CardKey CardKey::strong(std::string_view password, const KdfParams& kdf) {
    return CardKey(newStrongKey(password, kdf));
}

CardKey CardKey::make(CardFormat format, std::string_view password) {
    return format == CardFormat::Strong ? strong(password) : legacy(password);
}

CardFormat CardKey::format() const {
    return std::holds_alternative<StrongKey>(key_) ? CardFormat::Strong : CardFormat::Legacy;
}

const KeyTable& CardKey::keyTable() const {
    return *std::get<LockedBox<KeyTable>>(key_);
}

const StrongKey& CardKey::strongKey() const {
    return std::get<StrongKey>(key_);
}

// Derives the key again from the password and compares it with the held one using libsodium's
// constant-time sodium_memcmp; the strong branch reuses this key's own KDF parameters and salt, so
// a different salt gives a mismatch.
bool CardKey::matches(std::string_view password) const {
    if (format() == CardFormat::Legacy) {
        const LockedBox<KeyTable> other(deriveKeyTable(password));
        return sodium_memcmp(other->data(), keyTable().data(), sizeof(KeyTable)) == 0;
    }
    const StrongKey& mine = strongKey();
    const StrongKey other = deriveStrongKey(password, mine.kdf, mine.salt);
    return sodium_memcmp(other.key->data(), mine.key->data(), mine.key->size()) == 0;
}

std::string encodeCardText(std::string_view cardText, const CardKey& key) {
    if (key.format() == CardFormat::Legacy) return encodeCardText(cardText, key.keyTable());
    return sealStrongCardFile(cardText, key.strongKey());
}

std::string encodeCardBuffer(std::string buffer, const CardKey& key) {
    if (key.format() == CardFormat::Legacy)
        return encodeCardBuffer(std::move(buffer), key.keyTable());
    return sealStrongCardBuffer(std::move(buffer), kCardTextRoom, key.strongKey());
}

std::string encodeCardTable(const karts_t& karts, const CardKey& key) {
    // Just the room the format's head takes, so that nothing moves afterwards.
    const bool legacy = key.format() == CardFormat::Legacy;
    // The head room is left as zeros: in the legacy case encodeCardBuffer overwrites it with the
    // check lines, and sealStrongCardBuffer is told that the text starts at kStrongHeaderSize.
    std::string buffer(legacy ? kCheckLinesSize : kStrongHeaderSize, '\0');
    appendCardText(karts, buffer);
    if (legacy) return encodeCardBuffer(std::move(buffer), key.keyTable());
    return sealStrongCardBuffer(std::move(buffer), kStrongHeaderSize, key.strongKey());
}

std::optional<OpenedCard> decodeCard(std::string bytes, std::string_view password, CardUse use) {
    std::optional<OpenedCard> card;
    if (cardFormatOf(bytes) == CardFormat::Legacy) {
        CardKey key = CardKey::legacy(password);
        // Only kRead may decipher the bytes where they stand, because no archive image is kept
        // from them.
        if (use == CardUse::kRead) {
            auto text = decodeCardFile(std::move(bytes), key.keyTable());
            if (!text) return std::nullopt;
            return OpenedCard{std::move(key), std::move(*text)};
        }
        // For kEdit and kReplace the check runs on a deciphered copy of the head, so the bytes
        // stay enciphered for the image.
        const auto start = checkCardFile(bytes, key.keyTable());
        if (!start) return std::nullopt;
        card.emplace(OpenedCard{std::move(key), {}});
        // The bytes stay as read for the archive; the text is deciphered beside them.
        if (use == CardUse::kEdit) card->text = *decodeCardFile(bytes, card->key.keyTable());
    } else {
        auto opened = openStrongCardFile(bytes, password);
        if (!opened) return std::nullopt;
        card.emplace(OpenedCard{CardKey(std::move(opened->key)), std::move(opened->text)});
        if (use == CardUse::kReplace) {
            wipeMemory(card->text.data(), card->text.size());
            card->text = std::string();
        }
        // A strong-format read keeps no image.
        if (use == CardUse::kRead) return card;
    }
    // The stat part stays empty here and is filled in by openCardFile from the fstat of the read.
    card->image = FileContent{std::move(bytes), {}};
    return card;
}

OpenedCard openCardFile(const std::string& path, const PasswordSource& password, CardUse use,
                        std::optional<CardFormat> newFormat, const FileSystem& fs) {
    std::optional<FileContent> file;
    // Only "no such file" starts a new card file: a file that is there but
    // cannot be looked at must not be written over.
    if (!newFormat || fileExists(path, fs)) {
        file = readRegularFile(path);
        // The block-length check runs before the password is asked, so a short old-format file
        // fails without a prompt.
        if (cardFormatOf(file->bytes) == CardFormat::Legacy) requireWholeBlocks(path, file->bytes);
    }
    std::string typed = password();
    std::optional<OpenedCard> card;
    // Wiping inside the catch as well as after it leaves no path where the typed password outlives
    // this call.
    try {
        if (!file) {
            card.emplace(OpenedCard{CardKey::make(*newFormat, typed), {}, true});
        } else {
            card = decodeCard(std::move(file->bytes), typed, use);
            if (card && card->image) card->image->st = file->st;
        }
    } catch (...) {
        wipeMemory(typed.data(), typed.size());
        throw;
    }
    wipeMemory(typed.data(), typed.size());
    if (!card) throw CardFileError("wrong password or damaged card file");
    return std::move(*card);
}

CardFormat cardFormatOf(std::string_view bytes) {
    // Any bytes without the strong magic, including bytes that are simply not a card file, are
    // treated as Legacy and then checked as old-format blocks.
    return isStrongCardFile(bytes) ? CardFormat::Strong : CardFormat::Legacy;
}

} // namespace keyvale
