// Writing an exported file: it holds secrets in the clear, so only its owner
// may read it, and nothing the user already has is overwritten by mistake.
#pragma once

#include <string>
#include <string_view>

namespace keyvale::interchange {

// Creates the file at `path` with mode 0600 and writes `bytes`, flushed to
// disk. Without `overwrite` an existing file (or link) is an error; with it
// the file is replaced whole, and the new one is 0600 too. A failure leaves
// no partial file behind. Throws IoError.
void writePrivateFile(const std::string& path, std::string_view bytes, bool overwrite);

} // namespace keyvale::interchange
