// The settings file "nastr.kvs" beside the program: the card file's path and
// the main window's geometry, six lines of plain text.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace keyvale {

inline constexpr const char* kSettingsFileName = "nastr.kvs";

// The five numbers, in file order (lines 2 to 6).
enum SettingsNumber { kWidth, kHeight, kPageControlHeight, kCol0Width, kCol1Width, kNumberCount };

// The numbers a first run writes: the main window as designed, except its
// height, which the window is designed 12 pixels taller than this line says.
inline constexpr std::array<int, kNumberCount> kFirstRunGeometry{240, 400, 160, 79, 79};

struct Settings {
    std::string dbPath;
    std::array<int, kNumberCount> numbers{};
};

// What a first run writes when the card file is known.
Settings firstRunSettings(std::string dbPath);

// A line that is not a whole number (or missing) stops the reading there.
struct SettingsError {
    enum Reason { kMissing, kNotWholeNumber, kOutOfRange };
    std::string path;
    int line = 0; // from 1
    Reason reason = kNotWholeNumber;
    // One line for the user, naming the file and the line.
    std::string message() const;
};

// What could be read: the path and the numbers up to the first bad line,
// which the caller applies in order before reporting `error`.
struct SettingsRead {
    std::string dbPath;
    int numbersRead = 0; // how many of `numbers` are valid, from the first
    std::array<int, kNumberCount> numbers{};
    std::optional<SettingsError> error;
};

// Reads the settings file. Throws IoError when it cannot be opened or read,
// or is not a regular file of at most kMaxReadBytes (a FIFO fails at once).
SettingsRead readSettings(const std::string& path);

// Writes the six lines, replacing the file safely. Throws IoError.
void writeSettings(const std::string& path, const Settings& settings);

// The text of the six lines, each followed by a line feed. A line break in
// the path is written as a space, so the file always reads back as six lines.
std::string settingsText(const Settings& settings);

} // namespace keyvale
