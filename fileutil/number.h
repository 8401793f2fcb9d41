// Numbers in the program's text files: read strictly, so that a damaged line
// is noticed instead of taken for a different number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace keyvale {

// A signed 32-bit decimal number: an optional sign and digits, nothing else.
std::optional<std::int32_t> parseStrictInt32(std::string_view s);

} // namespace keyvale
