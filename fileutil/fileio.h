// Plain file access shared by the card file, the archives and the settings file.
#pragma once

#include "fileutil/filesystem.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace keyvale {

// Far above any real card file or settings file; a larger input is refused
// before it can fill the memory.
inline constexpr std::size_t kMaxReadBytes = std::size_t{256} << 20;

// True when something exists at the path (a file, or anything in its place),
// false only when there is nothing ("no such file"). Any other failure to
// look throws an IoError naming the path and the reason: an error is not
// absence.
bool fileExists(const std::string& path, const FileSystem& fs = realFileSystem());

// What stands at the path, or nullopt when nothing does. With `followLinks`
// false a symbolic link is described itself. Throws IoError like fileExists.
std::optional<struct stat> statIfExists(const std::string& path, bool followLinks,
                                        const FileSystem& fs = realFileSystem());

// "a folder", "a FIFO", ... for a file that is not a regular file.
std::string describeFileType(mode_t mode);

// Everything left to read from the descriptor, at most kMaxReadBytes; `name`
// names it in an IoError. A pipe is fine here.
std::string readAll(int fd, const std::string& name);

// A whole regular file and what fstat said of it.
struct FileContent {
    std::string bytes;
    struct stat st;
};

// Reads a regular file of at most kMaxReadBytes. The file is opened without
// blocking, so a FIFO or a device in its place fails at once, as does
// anything larger than the limit; the IoError names the path and the reason.
// With `followLinks` false a symbolic link at the path is refused too.
FileContent readRegularFile(const std::string& path, bool followLinks = true);

// readRegularFile's bytes alone.
std::string readWholeFile(const std::string& path);

} // namespace keyvale
