// Replacing a file so that a failure at any step leaves the old one whole.
#pragma once

#include <string>
#include <string_view>

namespace keyvale {

// Writes `bytes` to a temporary file in the same directory, flushes and
// fsyncs it, then renames it over `path`. A replaced file keeps its
// permissions; a new one is created readable and writable by its owner only.
// On failure the old file is untouched, the temporary file is removed and an
// IoError names the path and the reason. When `path` is a symbolic link, the
// file it leads to is replaced and the link stays.
void replaceFileSafely(const std::string& path, std::string_view bytes);

} // namespace keyvale
