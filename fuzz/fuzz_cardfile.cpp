// Card file bytes under a password, from the file's bytes to the table.
// Input: one byte choosing the password length (1 to 16), the password, then the file.
#include "cardstore/cardfileerror.h"
#include "cardstore/cardkey.h"
#include "cardstore/md5.h"
#include "fileutil/lines.h"
#include "fuzz/input.h"
#include "fuzz/readback.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The card text as the plain reading gives it: the whole file deciphered, the
// padding's zeros dropped, the two check lines verified and taken off.
std::optional<std::string> plainReading(std::string_view file, const keyvale::KeyTable& key) {
    const std::string text = keyvale::decipher(file, key);
    keyvale::LineCursor c(text);
    const auto digest = c.next();
    const auto check = c.next();
    if (!digest || !check || *digest != keyvale::md5Hex(*check)) return std::nullopt;
    return std::string(c.rest());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = keyvale::splitFuzzInput(data, size);
    if (!input) return 0;
    const auto [password, file] = *input;
    // The strong format has its own target.
    if (keyvale::isStrongCardFile(file)) return 0;

    std::optional<keyvale::OpenedCard> read;
    try {
        read = keyvale::decodeCard(std::string(file), password, keyvale::CardUse::kRead);
    } catch (const keyvale::CardFileError&) {
        if (file.size() % 8 == 0) std::abort();
        return 0;
    }
    // The one-pass opening agrees with the plain reading, whatever it keeps.
    const auto plain = plainReading(file, keyvale::deriveKeyTable(password));
    if (read.has_value() != plain.has_value()) std::abort();
    const auto edit = keyvale::decodeCard(std::string(file), password, keyvale::CardUse::kEdit);
    const auto replace =
        keyvale::decodeCard(std::string(file), password, keyvale::CardUse::kReplace);
    if (edit.has_value() != plain.has_value() || replace.has_value() != plain.has_value())
        std::abort();
    if (!read) return 0;
    if (read->text != *plain || edit->text != *plain || !replace->text.empty() || !edit->image ||
        edit->image->bytes != file || !replace->image || replace->image->bytes != file ||
        read->image)
        std::abort();

    keyvale::karts_t karts;
    if (!keyvale::readCardText(read->text, karts))
        keyvale::checkReadTable(karts);
    else if (!karts.empty())
        std::abort();
    return 0;
}
