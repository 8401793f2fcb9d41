/*
 * Reads a whole string as a base-10 int32 and also accepts a leading '+', which from_chars
 * rejects.
 */
#include "fileutil/number.h"

#include <charconv>

namespace keyvale {

std::optional<std::int32_t> parseStrictInt32(std::string_view s) {
    const bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // This blocks "+-5", which would otherwise parse as -5.
    if (s.empty() || (plus && s.front() == '-')) return std::nullopt;
    std::int32_t v = 0;
    const char* end = s.data() + s.size();
    auto [ptr, ec] = std::from_chars(s.data(), end, v, 10);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

} // namespace keyvale
