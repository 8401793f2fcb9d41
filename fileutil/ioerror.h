#pragma once

#include <stdexcept>
#include <string>

namespace keyvale {

// A file could not be opened, read or written. The message names the file
// and the system's reason, ready to show to the user.
class IoError : public std::runtime_error {
public:
    IoError(std::string path, std::string reason)
        : std::runtime_error(path + ": " + reason), path_(std::move(path)),
          reason_(std::move(reason)) {}

    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

    // An IoError for `path` with the text of the current errno.
    static IoError fromErrno(const std::string& path, int err);

private:
    std::string path_;
    std::string reason_;
};

} // namespace keyvale
