// The key a card file is opened and saved with, in either of its two formats:
// the old one (check lines and the XOR key table) or the strong one. The
// format belongs to the file: it is found on opening and kept on saving.
#pragma once

#include "cardstore/cipher.h"
#include "cardstore/lockedmemory.h"
#include "cardstore/strongfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace keyvale {

enum class CardFormat { Legacy, Strong };

class CardKey {
public:
    // An old-format key table (implicit, so that it stands wherever a key does).
    CardKey(const KeyTable& table);
    explicit CardKey(StrongKey key);

    static CardKey legacy(std::string_view password);
    // A strong key under a fresh salt.
    static CardKey strong(std::string_view password, const KdfParams& kdf = kDefaultKdfParams);
    static CardKey make(CardFormat format, std::string_view password);

    CardFormat format() const;
    const KeyTable& keyTable() const;   // the old format's; only for CardFormat::Legacy
    const StrongKey& strongKey() const; // only for CardFormat::Strong

    // Whether the password gives this very key (same format, parameters and salt).
    bool matches(std::string_view password) const;

private:
    std::variant<LockedBox<KeyTable>, StrongKey> key_;
};

// The card file bytes of the card text (from the section count on, every
// line followed by a line feed), in the key's format.
std::string encodeCardText(std::string_view cardText, const CardKey& key);

// The same for the card text as lines.
std::string encodeCard(const std::vector<std::string>& cardText, const CardKey& key);

struct OpenedCard {
    CardKey key;
    std::string text; // from the section count on; one buffer, read line by line in place
};

// Opens card file bytes with the password, in the format the bytes show; the
// bytes are deciphered where they stand. nullopt when the password is wrong
// or the file damaged. Throws std::invalid_argument for an old-format file
// whose length is not whole blocks.
std::optional<OpenedCard> decodeCard(std::string bytes, std::string_view password);

// The bytes of the card file at `path`: a regular file within the size limit
// of readRegularFile. Throws IoError when it cannot be read or is an
// old-format file whose length is not a multiple of 8.
std::string readCardBytes(const std::string& path);

// readCardBytes, then decodeCard.
std::optional<OpenedCard> readCard(const std::string& path, std::string_view password);

// The one message for a card file that does not open: a wrong password, a
// damaged file, or a card text that does not read as a table.
inline constexpr const char* kCardFileMessage = "Неверный пароль или файл повреждён";

// The format of the file's bytes, by the magic alone.
CardFormat cardFormatOf(std::string_view bytes);

} // namespace keyvale
