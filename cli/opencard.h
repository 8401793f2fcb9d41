// Opening the card file the way the program does: password, check lines, table.
#pragma once

#include "cardstore/cardtable.h"
#include "cardstore/cipher.h"
#include "cli/command.h"

#include <string>
#include <string_view>
#include <vector>

namespace keyvale::cli {

struct OpenedCard {
    KeyTable key;
    std::string text; // from the section count on
};

// Asks for the password and derives its key table. Throws Exit when it is empty.
KeyTable askKeyTable(const Invocation& inv);

// Reads the card file, then asks for the password and deciphers it. Throws
// IoError when the file cannot be read (before any password is asked), Exit
// when the password is empty or the check fails.
OpenedCard openCard(const Invocation& inv);

// The table of a checked card text. Throws Exit when the text does not read.
karts_t readTable(std::string_view text);

// Writes to stdout as it stands.
void writeOut(std::string_view bytes);

} // namespace keyvale::cli
