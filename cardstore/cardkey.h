// The key a card file is opened and saved with, in either of its two formats:
// the old one (check lines and the XOR key table) or the strong one. The
// format belongs to the file: it is found on opening and kept on saving.
#pragma once

#include "cardstore/cardfile.h"
#include "cardstore/cardtable.h"
#include "cardstore/cipher.h"
#include "cardstore/lockedmemory.h"
#include "cardstore/strongfile.h"
#include "fileutil/fileio.h"

#include <functional>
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

// The card file bytes of the table: its text is written straight into the one
// buffer the file is enciphered in, after the room the format's head takes.
std::string encodeCardTable(const karts_t& karts, const CardKey& key);

// The same for card text that already stands in `buffer` from kCardTextRoom on,
// with the room in front free (as rewriteCardText leaves it after that room).
inline constexpr std::size_t kCardTextRoom = kCheckLinesSize;
std::string encodeCardBuffer(std::string buffer, const CardKey& key);

// What a caller does with the card file it opens, which decides what is kept.
enum class CardUse {
    kRead,    // the card text
    kEdit,    // the card text, and the file's bytes for the archive of a later save
    kReplace, // the key alone, and the file's bytes for the archive
};

struct OpenedCard {
    CardKey key;
    std::string text; // from the section count on; one buffer, read line by line in place
    // No card file stood at the path: the key is a new card file's.
    bool isNew = false;
    // The file as it was read, still enciphered, with what fstat said of it:
    // what the backup archive of the next save holds while the file is unchanged.
    std::optional<FileContent> image = std::nullopt;
};

// Opens card file bytes with the password, in the format the bytes show.
// nullopt when the password is wrong or the file damaged. Throws
// CardFileError for an old-format file whose length is not whole blocks.
std::optional<OpenedCard> decodeCard(std::string bytes, std::string_view password,
                                     CardUse use = CardUse::kRead);

// Asked once, after the card file has been read; the opener wipes what it gives.
using PasswordSource = std::function<std::string()>;

// Opens the card file at `path`. With `newFormat`, a missing file is a new
// card file: its key is made in that format and the text is empty; without
// it a missing file is an IoError like any unreadable one. A file is read once
// (a regular file within the size limit of readRegularFile; IoError before
// the password is asked when it cannot be read, or when an old-format file is
// not whole blocks), deciphered in the format its bytes show, and must pass
// the check: a wrong password or a damaged file throws CardFileError.
// Reading the text as a table is the caller's next step.
// Whether the file is there is asked through `fs`.
OpenedCard openCardFile(const std::string& path, const PasswordSource& password, CardUse use,
                        std::optional<CardFormat> newFormat = std::nullopt,
                        const FileSystem& fs = realFileSystem());

// The one message for a card file that does not open: a wrong password, a
// damaged file, or a card text that does not read as a table.
inline constexpr const char* kCardFileMessage = "Неверный пароль или файл повреждён";

// The format of the file's bytes, by the magic alone.
CardFormat cardFormatOf(std::string_view bytes);

} // namespace keyvale
