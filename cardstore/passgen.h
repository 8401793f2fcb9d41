// Strong passwords from the system's cryptographic random source.
#pragma once

#include <string>

namespace keyvale {

struct PasswordRules {
    int length = 20;
    bool lower = true;         // a–z
    bool upper = true;         // A–Z
    bool digits = true;        // 0–9
    bool symbols = true;       // the 32 printable ASCII punctuation characters
    bool noLookalikes = false; // leave out 0, O, 1, l and I
};

inline constexpr int kMinPasswordLength = 8;
inline constexpr int kMaxPasswordLength = 128;

// Every character a password under these rules may hold, in a fixed order.
std::string passwordAlphabet(const PasswordRules& rules);

// False when the length is outside 8..128 or no character set is chosen.
bool validRules(const PasswordRules& rules);

// A password of rules.length characters, each drawn uniformly from the
// alphabet, with at least one character of every chosen set. Throws
// std::invalid_argument for rules that are not valid.
std::string generatePassword(const PasswordRules& rules);

// The strength of a generated password in bits: the logarithm of the number
// of passwords the rules allow, the at-least-one-of-each rule counted in.
double passwordEntropyBits(const PasswordRules& rules);

} // namespace keyvale
