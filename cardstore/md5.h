#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keyvale {

using Digest = std::array<std::uint8_t, 16>;

// MD5 (RFC 1321) of the bytes.
Digest md5(std::string_view bytes);

// The digest as 32 lowercase hexadecimal digits, bytes in digest order.
std::string md5Hex(std::string_view bytes);

} // namespace keyvale
