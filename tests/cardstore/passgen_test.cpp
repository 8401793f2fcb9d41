#include "cardstore/passgen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace keyvale {
namespace {

bool hasAny(const std::string& s, const std::string& of) {
    return s.find_first_of(of) != std::string::npos;
}

TEST(PasswordGenerator, KeepsLengthAndSetsAndLeavesOutLookalikes) {
    const std::string lower = "abcdefghijklmnopqrstuvwxyz";
    const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string digits = "0123456789";
    const std::string symbols = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    const struct {
        PasswordRules rules;
        std::size_t alphabet;
    } cases[] = {
        {{}, 94},
        {{.length = 8}, 94},
        {{.length = 128, .symbols = false}, 62},
        {{.length = 8, .lower = false, .upper = false, .symbols = false}, 10},
        {{.length = 30, .noLookalikes = true}, 89},
        {{.length = 8, .lower = false, .upper = false, .symbols = false, .noLookalikes = true}, 8},
        {{.length = 12, .lower = false, .upper = false, .digits = false}, 32},
    };
    for (const auto& c : cases) {
        const PasswordRules& r = c.rules;
        EXPECT_EQ(passwordAlphabet(r).size(), c.alphabet);
        for (int n = 0; n < 200; ++n) {
            const std::string p = generatePassword(r);
            ASSERT_EQ(p.size(), static_cast<std::size_t>(r.length));
            EXPECT_EQ(p.find_first_not_of(passwordAlphabet(r)), std::string::npos) << p;
            EXPECT_EQ(hasAny(p, lower), r.lower) << p;
            EXPECT_EQ(hasAny(p, upper), r.upper) << p;
            EXPECT_EQ(hasAny(p, digits), r.digits) << p;
            EXPECT_EQ(hasAny(p, symbols), r.symbols) << p;
            if (r.noLookalikes) {
                EXPECT_FALSE(hasAny(p, "0O1lI")) << p;
            }
        }
    }
}

TEST(PasswordGenerator, RefusesRulesOutOfRange) {
    for (const PasswordRules& r :
         {PasswordRules{.length = 7}, PasswordRules{.length = 129},
          PasswordRules{.lower = false, .upper = false, .digits = false, .symbols = false}}) {
        EXPECT_FALSE(validRules(r));
        EXPECT_THROW(generatePassword(r), std::invalid_argument);
        EXPECT_EQ(passwordEntropyBits(r), 0);
    }
}

TEST(PasswordGenerator, EntropyCountsTheAtLeastOneRule) {
    // Digits only: every string of the alphabet is allowed.
    EXPECT_NEAR(
        passwordEntropyBits({.length = 8, .lower = false, .upper = false, .symbols = false}),
        8 * std::log2(10.0), 1e-9);
    // Two sets of 26 and 10, length 8: all strings minus those missing one set.
    const double allowed = std::pow(36.0, 8) - std::pow(26.0, 8) - std::pow(10.0, 8);
    EXPECT_NEAR(passwordEntropyBits({.length = 8, .upper = false, .symbols = false}),
                std::log2(allowed), 1e-9);
    // The default, 130.93 bits, is a little under 20 * log2(94) = 131.09.
    const double d = passwordEntropyBits({});
    EXPECT_LT(d, 20 * std::log2(94.0));
    EXPECT_NEAR(d, 130.926, 0.001);
}

// Frequencies over many characters. With 94 characters and 20-character
// passwords the at-least-one rule lifts the rarer sets' characters a little
// (shares run from 0.985 / 94 for a symbol to 1.117 / 94 for a digit); the
// bounds allow for that and still catch a narrowed alphabet (a missing
// character) or a modulo bias (a byte taken modulo 94 leaves the last 26
// characters at 0.73 / 94).
TEST(PasswordGenerator, DrawsEveryCharacterAboutEquallyOften) {
    const PasswordRules rules;
    const std::string alphabet = passwordAlphabet(rules);
    std::map<char, long> count;
    long total = 0;
    for (int n = 0; n < 20'000; ++n) {
        for (char c : generatePassword(rules)) {
            ++count[c];
            ++total;
        }
    }
    ASSERT_EQ(count.size(), alphabet.size()); // every character appears, no other one
    const double expected = static_cast<double>(total) / static_cast<double>(alphabet.size());
    // About 4,250 draws each, standard deviation about 65: the bounds are
    // more than ten deviations away from the highest and lowest true shares.
    for (const auto& [c, n] : count) {
        EXPECT_GT(n, 0.80 * expected) << c;
        EXPECT_LT(n, 1.30 * expected) << c;
    }
}

} // namespace
} // namespace keyvale
