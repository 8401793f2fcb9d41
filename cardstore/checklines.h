// The two check lines at the head of the card text, by which a wrong password
// or a damaged file is told apart from a good one.
#pragma once

#include <string>

namespace keyvale {

// A fresh check text: three MD5 digests (hex) of random numbers below 999999.
std::string makeCheckText();

// Fresh check lines: the digest of a fresh check text, then the text, each
// followed by a line feed.
std::string makeCheckLines();

} // namespace keyvale
