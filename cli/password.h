// Getting the card file's password without it ever standing on the command line.
#pragma once

#include <string>

namespace keyvale::cli {

// Asks on the terminal with echo off, the prompt on stderr. Throws Exit when
// there is no terminal.
std::string readPasswordFromTerminal(const char* prompt);

// The first line of the descriptor, without its line end (LF, CR LF or CR).
// Throws Exit when it cannot be read.
std::string readPasswordFromFd(int fd);

// Overwrites the password in memory before it is let go.
void wipe(std::string& secret);

} // namespace keyvale::cli
