/*
 * parseStrictInt32 takes one optional sign, then ASCII digits that fit in 32 bits, with leading
 * zeros allowed; signs alone, doubled signs, decimals, exponents, overflow, non-ASCII digits and
 * trailing whitespace give no value.
 */
#include "fileutil/number.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace keyvale {
namespace {

TEST(StrictNumber, AcceptsOnlyASignAndDigitsWithinThirtyTwoBits) {
    EXPECT_EQ(parseStrictInt32("0"), 0);
    EXPECT_EQ(parseStrictInt32("-2147483648"), INT32_MIN);
    EXPECT_EQ(parseStrictInt32("+2147483647"), INT32_MAX);
    EXPECT_EQ(parseStrictInt32("007"), 7);
    for (const char* bad :
         {"", "-", "+", "+-1", "-+1", "--1", "1.0", "1e3", "2147483648", "-2147483649", "٣", "1\t"})
        EXPECT_FALSE(parseStrictInt32(bad)) << bad;
}

} // namespace
} // namespace keyvale
