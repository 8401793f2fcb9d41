// Card file bytes under a password, from the file's bytes to the table.
// Input: one byte choosing the password length (1 to 16), the password, then the file.
#include "cardstore/cardfile.h"
#include "fuzz/readback.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t passwordLength = 1 + data[0] % 16;
    if (size < 1 + passwordLength) return 0;
    const std::string_view password(reinterpret_cast<const char*>(data) + 1, passwordLength);
    const std::string_view file(reinterpret_cast<const char*>(data) + 1 + passwordLength,
                                size - 1 - passwordLength);

    std::optional<std::string> text;
    try {
        text = keyvale::decodeCardFile(std::string(file), keyvale::deriveKeyTable(password));
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!text) return 0;
    keyvale::karts_t karts;
    if (!keyvale::readCardText(*text, karts))
        keyvale::checkReadTable(karts);
    else if (!karts.empty())
        std::abort();
    return 0;
}
