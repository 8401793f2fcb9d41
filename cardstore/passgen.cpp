/*
 * Builds passwords from up to four character sets chosen by PasswordRules, optionally without
 * lookalike characters. chosenSets is the one place the filtered sets come from. passwordAlphabet
 * joins them, generatePassword draws from that alphabet with libsodium's uniform random numbers,
 * and passwordEntropyBits counts the same passwords, so all three agree on what a password may be.
 * validRules gates both generation and the entropy figure.
 */
#include "cardstore/passgen.h"

#include <sodium.h>

#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace keyvale {

namespace {

constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kSymbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
constexpr std::string_view kLookalikes = "0O1lI";

// Keeps the fixed order lower, upper, digits, symbols and drops lookalikes from each set. With
// noLookalikes, lower keeps 25 characters and digits keeps 8.
std::vector<std::string> chosenSets(const PasswordRules& rules) {
    std::vector<std::string> sets;
    const std::pair<bool, std::string_view> all[] = {{rules.lower, kLower},
                                                     {rules.upper, kUpper},
                                                     {rules.digits, kDigits},
                                                     {rules.symbols, kSymbols}};
    for (const auto& [on, chars] : all) {
        if (!on) continue;
        std::string set;
        for (char c : chars)
            if (!rules.noLookalikes || kLookalikes.find(c) == std::string_view::npos) set += c;
        sets.push_back(std::move(set));
    }
    return sets;
}

// Uniform below `bound`: libsodium rejects the values that would bias a modulo.
std::size_t uniform(std::size_t bound) {
    // The cast is exact for every alphabet here, since the largest has 26+26+10+32 = 94
    // characters.
    return randombytes_uniform(static_cast<std::uint32_t>(bound));
}

void ensureSodium() {
    if (sodium_init() < 0) throw std::runtime_error("the random source cannot be opened");
}

} // namespace

std::string passwordAlphabet(const PasswordRules& rules) {
    std::string alphabet;
    for (const std::string& set : chosenSets(rules))
        alphabet += set;
    return alphabet;
}

bool validRules(const PasswordRules& rules) {
    return rules.length >= kMinPasswordLength && rules.length <= kMaxPasswordLength &&
           (rules.lower || rules.upper || rules.digits || rules.symbols);
}

std::string generatePassword(const PasswordRules& rules) {
    if (!validRules(rules)) throw std::invalid_argument("password rules out of range");
    ensureSodium();
    const std::vector<std::string> sets = chosenSets(rules);
    const std::string alphabet = passwordAlphabet(rules);
    // Drawing whole passwords until one holds every set keeps each allowed
    // password equally likely; with 8 or more characters a retry is rare.
    std::string password(static_cast<std::size_t>(rules.length), '\0');
    for (;;) {
        for (char& c : password)
            c = alphabet[uniform(alphabet.size())];
        bool everySet = true;
        for (const std::string& set : sets)
            everySet = everySet && password.find_first_of(set) != std::string::npos;
        if (everySet) return password;
    }
}

double passwordEntropyBits(const PasswordRules& rules) {
    // Invalid rules give 0 bits rather than throwing.
    if (!validRules(rules)) return 0;
    // Inclusion–exclusion over the sets left out: the number of passwords
    // that miss none of the chosen sets.
    const std::vector<std::string> sets = chosenSets(rules);
    const std::size_t k = sets.size();
    double count = 0;
    // Each bit of mask marks one set left out, and terms with an odd number left out are
    // subtracted. For lower and digits at length 8 this gives 36^8 − 26^8 − 10^8 + 0^8.
    for (unsigned mask = 0; mask < (1u << k); ++mask) {
        double size = 0;
        int left = 0;
        for (std::size_t s = 0; s < k; ++s) {
            if (mask & (1u << s))
                ++left;
            else
                size += static_cast<double>(sets[s].size());
        }
        const double term = std::pow(size, rules.length);
        count += left % 2 ? -term : term;
    }
    return std::log2(count);
}

} // namespace keyvale
