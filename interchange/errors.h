#pragma once

#include <stdexcept>
#include <string>

namespace keyvale::interchange {

// A file to import that cannot be read as the format it claims: the message
// says what is wrong, ready to show to the user.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace keyvale::interchange
