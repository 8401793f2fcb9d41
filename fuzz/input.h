// How the card file targets read their input: one byte choosing the password
// length (1 to 16), the password, then the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace keyvale {

struct PasswordAndFile {
    std::string_view password;
    std::string_view file;
};

// nullopt when the input is too short to hold the password it asks for.
inline std::optional<PasswordAndFile> splitFuzzInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return std::nullopt;
    const std::size_t passwordLength = 1 + data[0] % 16;
    if (size < 1 + passwordLength) return std::nullopt;
    const char* bytes = reinterpret_cast<const char*>(data);
    return PasswordAndFile{{bytes + 1, passwordLength},
                           {bytes + 1 + passwordLength, size - 1 - passwordLength}};
}

} // namespace keyvale
