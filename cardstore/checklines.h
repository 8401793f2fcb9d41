// The two check lines at the head of the card text, by which a wrong password
// or a damaged file is told apart from a good one.
#pragma once

#include <string>
#include <vector>

namespace keyvale {

// A fresh check text: three MD5 digests (hex) of random numbers below 999999.
std::string makeCheckText();

// Puts the check text and, in front of it, its digest ahead of the card text lines.
void prependCheckLines(std::vector<std::string>& lines);

// True when line 1 is the hex MD5 of line 2; then both are removed.
// Fewer than two lines fail. On failure the lines are left as they were.
bool verifyAndStripCheckLines(std::vector<std::string>& lines);

} // namespace keyvale
