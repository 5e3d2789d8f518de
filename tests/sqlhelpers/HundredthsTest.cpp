// Rounding to hundredths: 18 significant digits first, then half away from zero.
#include <gtest/gtest.h>

#include "sqlhelpers/Hundredths.h"

using namespace kavro::sqlhelpers;

namespace {

TEST(HundredthsTest, RoundsTheAmountAsWritten) {
    struct Case {
        long double amount;
        std::uint64_t units;
        unsigned hundredths;
    };
    const Case cases[] = {
        {0.0L, 0, 0},
        {1234.56L, 1234, 56},
        {0.125L, 0, 13},  // exact half
        {1.005L, 1, 1},   // just below the half in binary, 1.005 as written
        {2.675, 2, 67},   // a double: 2.67499999999999982 in 18 digits
        {0.994L, 0, 99},
        {0.995L, 1, 0},                   // carries into the units
        {0.00499999999999999999L, 0, 1},  // 0.005000000000000000 in 18 decimals
        {0.004999999999L, 0, 0},
        {1e-30L, 0, 0},
        {123456789012345678.0L, 123456789012345678ULL, 0},
        {12345678901234567.5L, 12345678901234567ULL, 50},  // 18 digits: one decimal kept
        {99999999999999999.99L, 100000000000000000ULL, 0},
        {999999999999999999.5L, 1000000000000000000ULL, 0},  // the caller rejects this carry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.amount));
        const Hundredths r = roundToHundredths(c.amount);
        EXPECT_EQ(r.units, c.units);
        EXPECT_EQ(r.hundredths, c.hundredths);
    }
}

}  // namespace
