// Rounding of amounts to hundredths, shared by the amount literal and the
// amount in words.
//
// An amount is an extended-precision number (long double, 64 significant
// bits: every decimal of 18 significant digits survives a round trip). It is
// rounded in two steps, the way a value typed in is expected to round:
//   1. to 18 significant digits, counted from the first digit of the integer
//      part (for amounts below 1, to 18 decimals), so that a value such as
//      1.005 counts as the 1.005 it was written as, not as the nearest binary
//      number just below it;
//   2. to hundredths, half away from zero.
// The arithmetic is exact (integers of 128 bits); no locale is involved.
#pragma once

#include <cstdint>

namespace kavro::sqlhelpers {

inline constexpr long double kHundredthsLimit = 1e18L;

struct Hundredths {
    std::uint64_t units = 0;  // whole part, at most 10^18 (after a carry)
    unsigned hundredths = 0;  // 0 to 99
};

// amount must be finite, not negative and below kHundredthsLimit. The result
// may carry into units == 10^18 when the amount rounds up to it.
Hundredths roundToHundredths(long double amount);

}  // namespace kavro::sqlhelpers
