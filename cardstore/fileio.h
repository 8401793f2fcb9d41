// Plain file access shared by the card file, the archives and the settings file.
#pragma once

#include <string>
#include <string_view>

namespace keyvale {

// True when something exists at the path (a file, or anything in its place).
bool fileExists(const std::string& path);

// Everything left to read from the descriptor; `name` names it in an IoError.
std::string readAll(int fd, const std::string& name);

// The whole file. Throws IoError.
std::string readWholeFile(const std::string& path);

} // namespace keyvale
