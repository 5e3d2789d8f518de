#include "sqlhelpers/Hundredths.h"

#include <cmath>
#include <limits>

namespace kavro::sqlhelpers {

static_assert(std::numeric_limits<long double>::digits >= 64,
              "amounts need an extended-precision long double (18 significant digits)");

namespace {

constexpr std::uint64_t kPow10[] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};

constexpr int kSignificantDigits = 18;

int decimalDigits(std::uint64_t value) {
    int digits = 0;
    while (value != 0) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// fraction * 10^digits rounded half up, exactly; fraction in [0, 1), digits <= 18.
std::uint64_t scaleFraction(long double fraction, int digits) {
    if (fraction == 0) return 0;
    int exponent = 0;
    const long double mantissa = std::frexp(fraction, &exponent);  // fraction = mantissa * 2^exponent
    // The top 64 bits of the mantissa as an integer m: fraction = m / 2^shift.
    const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
    const int shift = 64 - exponent;  // >= 64, since fraction < 1
    if (shift >= 128) return 0;       // fraction < 2^-64: far below half a unit of 10^-18
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPow10[digits];
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return static_cast<std::uint64_t>((scaled + half) >> shift);
}

}  // namespace

Hundredths roundToHundredths(long double amount) {
    Hundredths result;
    result.units = static_cast<std::uint64_t>(amount);
    const long double fraction = amount - static_cast<long double>(result.units);  // exact
    const int kept = kSignificantDigits - decimalDigits(result.units);             // fraction digits kept, 0 to 18
    const std::uint64_t fractionDigits = scaleFraction(fraction, kept);            // up to 10^kept
    std::uint64_t hundredths;
    if (kept >= 2) {
        const std::uint64_t unit = kPow10[kept - 2];
        hundredths = (fractionDigits + unit / 2) / unit;
    } else {
        hundredths = fractionDigits * kPow10[2 - kept];
    }
    result.units += hundredths / 100;
    result.hundredths = static_cast<unsigned>(hundredths % 100);
    return result;
}

}  // namespace kavro::sqlhelpers
