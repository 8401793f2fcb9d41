#include "settings/settings.h"

#include "cardstore/cardtext.h"
#include "cardstore/fileio.h"
#include "cardstore/lines.h"
#include "cardstore/safefile.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace keyvale {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Blanks and a sign may lead; the digits must end the line.
std::optional<SettingsError::Reason> parseNumberLine(std::string_view line, int& value) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return SettingsError::kNotWholeNumber;
    line.remove_prefix(start);
    const std::size_t digitsFrom = (line.front() == '+' || line.front() == '-') ? 1 : 0;
    const std::string_view digits = line.substr(digitsFrom);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit))
        return SettingsError::kNotWholeNumber;
    const auto v = parseStrictInt32(line);
    if (!v) return SettingsError::kOutOfRange;
    value = *v;
    return std::nullopt;
}

} // namespace

Settings firstRunSettings(std::string dbPath) {
    return {std::move(dbPath), kFirstRunGeometry};
}

std::string SettingsError::message() const {
    std::string what;
    switch (reason) {
    case kMissing:
        what = "строки нет, а в ней должно быть целое число";
        break;
    case kNotWholeNumber:
        what = "не целое число";
        break;
    case kOutOfRange:
        what = "число слишком велико";
        break;
    }
    return path + ": строка " + std::to_string(line) + ": " + what;
}

SettingsRead readSettings(const std::string& path) {
    const std::string text = readWholeFile(path);
    // Only the first six lines are ever looked at, in place.
    LineCursor lines(text);
    SettingsRead r;
    if (const auto first = lines.next()) r.dbPath = *first;
    for (int i = 0; i < kNumberCount; ++i) {
        const int lineNo = i + 2;
        std::optional<SettingsError::Reason> bad;
        if (const auto line = lines.next())
            bad = parseNumberLine(*line, r.numbers[i]);
        else
            bad = SettingsError::kMissing;
        if (bad) {
            r.error = SettingsError{path, lineNo, *bad};
            break;
        }
        r.numbersRead = i + 1;
    }
    return r;
}

std::string settingsText(const Settings& settings) {
    std::vector<std::string> lines{oneLine(settings.dbPath)};
    for (int n : settings.numbers)
        lines.push_back(std::to_string(n));
    return joinLines(lines);
}

void writeSettings(const std::string& path, const Settings& settings) {
    replaceFileSafely(path, settingsText(settings));
}

} // namespace keyvale
