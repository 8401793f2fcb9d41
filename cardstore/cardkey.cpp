#include "cardstore/cardkey.h"

#include "cardstore/cardfile.h"
#include "fileutil/fileio.h"
#include "fileutil/lines.h"

#include <sodium.h>

#include <stdexcept>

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

std::string encodeCard(const std::vector<std::string>& cardText, const CardKey& key) {
    std::string text = joinLines(cardText);
    std::string bytes = encodeCardText(text, key);
    wipeMemory(text.data(), text.size());
    return bytes;
}

std::optional<OpenedCard> decodeCard(std::string bytes, std::string_view password) {
    if (cardFormatOf(bytes) == CardFormat::Legacy) {
        CardKey key = CardKey::legacy(password);
        auto text = decodeCardFile(std::move(bytes), key.keyTable());
        if (!text) return std::nullopt;
        return OpenedCard{std::move(key), std::move(*text)};
    }
    auto opened = openStrongCardFile(bytes, password);
    if (!opened) return std::nullopt;
    return OpenedCard{CardKey(std::move(opened->key)), std::move(opened->text)};
}

std::string readCardBytes(const std::string& path) {
    std::string bytes = readWholeFile(path);
    if (cardFormatOf(bytes) == CardFormat::Legacy) requireWholeBlocks(path, bytes);
    return bytes;
}

std::optional<OpenedCard> readCard(const std::string& path, std::string_view password) {
    return decodeCard(readCardBytes(path), password);
}

CardFormat cardFormatOf(std::string_view bytes) {
    return isStrongCardFile(bytes) ? CardFormat::Strong : CardFormat::Legacy;
}

} // namespace keyvale
