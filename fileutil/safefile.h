// Replacing a file so that a failure at any step leaves the old one whole.
#pragma once

#include "fileutil/filesystem.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace keyvale {

struct FileOwner {
    uid_t uid;
    gid_t gid;
};

// Writes `bytes` to a temporary file in the same directory, flushes and
// fsyncs it, then renames it over `path`. A replaced file keeps its
// permissions and, where the process may set them, its owner and group; a new
// one is created readable and writable by its owner only, owned by `owner`
// when given (again where the process may set it). `owner` also overrides a
// replaced file's owner. On failure the old file is untouched, the temporary
// file is removed and an IoError names the path and the reason. When `path`
// is a symbolic link, the file it leads to is replaced and the link stays.
// Names are looked at, written and renamed through `fs`.
void replaceFileSafely(const std::string& path, std::string_view bytes,
                       std::optional<FileOwner> owner = std::nullopt,
                       const FileSystem& fs = realFileSystem());

// Removes the temporary files that earlier replaces of `path` left behind when
// they were killed: only names of our exact pattern beside the file, regular
// files of this user, untouched for ten minutes (so never a save running now).
// Failures are not reported: this only tidies up.
void removeStaleTemporaries(const std::string& path);

} // namespace keyvale
