// Opening the card file the way the program does: password, check, table.
#pragma once

#include "cardstore/cardkey.h"
#include "cardstore/cardlock.h"
#include "cardstore/cardtable.h"
#include "cli/command.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keyvale::cli {

// Reads the card file, then asks for the password and opens it in whichever
// format it is, keeping what `use` needs. A missing file is a new card file
// in `newFormat` when one is given, else an IoError. Throws IoError when the
// file cannot be read (before any password is asked), Exit when the password
// is empty or the file does not open with it.
OpenedCard openCard(const Invocation& inv, CardUse use,
                    std::optional<CardFormat> newFormat = std::nullopt);

// The table of a checked card text. Throws Exit when the text does not read.
karts_t readTable(std::string_view text);

// Every command that writes the card file holds it as the window does, for as
// long as the result lives. Throws Exit, before any password is asked, when an
// open Keyvale window (or another command) holds it: its save would overwrite ours.
std::unique_ptr<CardLock> holdCardFile(const Invocation& inv);

// Writes to stdout as it stands.
void writeOut(std::string_view bytes);

} // namespace keyvale::cli
