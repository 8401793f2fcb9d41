// What every command of the command-line companion shares.
#pragma once

#include "cardstore/cardkey.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUsageOrIo = 1;
inline constexpr int kExitCheckFailed = 2;
inline constexpr int kExitUnreadable = 3;

// What the command line said, beyond the command's name.
struct Invocation {
    std::string cardPath;
    std::optional<int> passwordFd;    // read the password from here instead of the terminal
    std::optional<int> newPasswordFd; // passwd: the new password from here
    std::optional<CardFormat> format; // --strong or --legacy
    // For export and import.
    std::vector<std::string> operands;         // words after the card file
    std::optional<std::string> exchangeFormat; // --format
    std::optional<std::string> output;
    bool force = false;
};

// Ends the run with a status and a one-line message for stderr.
struct Exit : std::runtime_error {
    Exit(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

int runCat(const Invocation& inv);
int runLs(const Invocation& inv);
int runWrite(const Invocation& inv);
// Needs no card file: takes its own options.
int runGen(const std::vector<std::string_view>& args);
int runPasswd(const Invocation& inv);
int runInfo(const Invocation& inv);
int runExport(const Invocation& inv);
int runImport(const Invocation& inv);

} // namespace keyvale::cli
