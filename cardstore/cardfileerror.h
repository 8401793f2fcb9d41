// A card file or card text that does not read: the one error the card store
// reports for content, beside IoError for files that cannot be read at all.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace keyvale {

class CardFileError : public std::runtime_error {
public:
    // `line` counts from 1 in the card text; 0 when the failure is not one line's.
    explicit CardFileError(std::string why, std::size_t at = 0)
        : std::runtime_error(at == 0 ? why : "line " + std::to_string(at) + ": " + why), line(at),
          reason(std::move(why)) {}

    std::size_t line = 0;
    std::string reason;
};

} // namespace keyvale
