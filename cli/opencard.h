// Opening the card file the way the program does: password, check, table.
#pragma once

#include "cardstore/cardkey.h"
#include "cardstore/cardtable.h"
#include "cli/command.h"

#include <string>
#include <string_view>
#include <vector>

namespace keyvale::cli {

// Asks for the password of a new card file and derives its key in `format`.
// Throws Exit when it is empty.
CardKey askNewKey(const Invocation& inv, CardFormat format);

// Reads the card file, then asks for the password and opens it in whichever
// format it is. Throws IoError when the file cannot be read (before any
// password is asked), Exit when the password is empty or the file does not
// open with it.
OpenedCard openCard(const Invocation& inv);

// The table of a checked card text. Throws Exit when the text does not read.
karts_t readTable(std::string_view text);

// Writes to stdout as it stands.
void writeOut(std::string_view bytes);

} // namespace keyvale::cli
