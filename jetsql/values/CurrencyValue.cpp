/*
 * Converts between doubles and Currency units (signed 64-bit counts of ten-thousandths), rounds
 * half to even, and turns unit counts into SQLite results or overflow text. Intermediate counts
 * are held in 128 bits, so sums and products can be checked against the 64-bit range by
 * fitsCurrency before narrowing. currencyUnits reads a double through its shortest decimal text
 * and divideHalfEven, while exactCurrencyUnits accepts only doubles that currencyAmount gives back
 * unchanged.
 */
#include "jetsql/values/CurrencyValue.h"

#include "jetsql/values/SqliteValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace jetsql::value {

namespace {

constexpr __int128 kMaxUnits = std::numeric_limits<std::int64_t>::max();
constexpr __int128 kMinUnits = std::numeric_limits<std::int64_t>::min();
// 10^38 is the largest power of ten a 128-bit integer holds.
constexpr int kMaxPower = 38;

// Plain repeated multiplication; the callers keep n within 0..38 (at most 19 from currencyUnits),
// so the product stays within 128 bits.
__int128 powerOfTen(int n) {
    __int128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

}  // namespace

bool fitsCurrency(__int128 units) {
    return units >= kMinUnits && units <= kMaxUnits;
}

// C++ division truncates toward zero and the remainder takes the sign of value, so rounding tests
// the remainder's magnitude and moves the quotient away from zero. Example: 35 with one digit
// gives 3 rest 5, an exact half with odd 3, so 4; -25 gives -2, already even. Past 38 digits the
// divisor would not fit, and any 128-bit value over 10^39 is below one half, so 0 is the rounded
// result.
__int128 divideHalfEven(__int128 value, int digits) {
    if (digits <= 0) return value;
    if (digits > kMaxPower) return 0;
    const __int128 divisor = powerOfTen(digits);
    __int128 quotient = value / divisor;
    const __int128 rest = value % divisor;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    const int sign = value < 0 ? -1 : 1;
    if (twice > divisor || (twice == divisor && quotient % 2 != 0)) quotient += sign;
    return quotient;
}

std::optional<std::int64_t> currencyUnits(double amount) {
    if (!std::isfinite(amount)) return std::nullopt;
    if (amount == 0) return 0;
    // The shortest text that reads back as `amount`: d.ddddde±x.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, amount, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    __int128 mantissa = 0;
    int digits = 0;
    // Only the digits are gathered: the sign and the decimal point are skipped, and the sign is
    // applied at the end. Example: 0.00015 is "1.5e-04", mantissa 15, two digits, exponent -4, so
    // shift is -1, and 15 / 10 rounds half to even to 2 units.
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] < '0' || text[i] > '9') continue;
        mantissa = mantissa * 10 + (text[i] - '0');
        ++digits;
    }
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    // amount = mantissa * 10^(exponent - digits + 1); units are 10^4 times that.
    const int shift = exponent - digits + 1 + 4;
    __int128 units;
    if (shift >= 0) {
        if (shift > 19) return std::nullopt;  // at least 10^19 units: beyond the range
        // A mantissa of at most 17 digits times 10^19 stays far below 2^127, so this product
        // cannot overflow.
        units = mantissa * powerOfTen(shift);
    } else {
        units = divideHalfEven(mantissa, -shift);
    }
    if (amount < 0) units = -units;
    if (!fitsCurrency(units)) return std::nullopt;
    return static_cast<std::int64_t>(units);
}

std::optional<std::int64_t> exactCurrencyUnits(double amount) {
    // The negated comparison also rejects NaN, since every comparison with NaN is false.
    if (!(std::fabs(amount) < 9.2e14)) return std::nullopt;
    const double scaled = amount * static_cast<double>(kCurrencyUnitsPerOne);
    const auto units = static_cast<std::int64_t>(std::llround(scaled));
    // The double is accepted only when its units read back to the same double: 0.1 gives 1000
    // units and 1000 / 10000.0 == 0.1, while 0.00001 rounds to 0 units and is rejected.
    if (currencyAmount(units) != amount) return std::nullopt;
    return units;
}

double currencyAmount(std::int64_t units) {
    return static_cast<double>(units) / static_cast<double>(kCurrencyUnitsPerOne);
}

std::string unitsText(__int128 units) {
    const bool negative = units < 0;
    // The most negative 128-bit value cannot be negated in signed arithmetic, so its magnitude is
    // taken as -(units+1), then raised by one as unsigned.
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(units + 1)) + 1
                                           : static_cast<unsigned __int128>(units);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    while (digits.size() < 5) digits.insert(digits.begin(), '0');
    std::string fraction = digits.substr(digits.size() - 4);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string out = negative ? "-" : "";
    out += digits.substr(0, digits.size() - 4);
    if (!fraction.empty()) out += "." + fraction;
    return out;
}

bool isCurrency(sqlite3_value* v) {
    // A value is taken as Currency only when it is a REAL that also carries the subtype; either
    // test alone is not enough.
    return sqlite3_value_subtype(v) == kCurrencySubtype && sqlite3_value_type(v) == SQLITE_FLOAT;
}

// unitsText can print any 128-bit count, so the message shows the exact out-of-range value; in
// range, the units become their REAL with the subtype.
void resultCurrencyUnits(sqlite3_context* ctx, __int128 units, const std::string& what) {
    if (!fitsCurrency(units))
        return resultError(ctx, "Overflow: " + what + " gives " + unitsText(units) +
                                    ", beyond the Currency range -922337203685477.5808 to 922337203685477.5807");
    resultCurrency(ctx, currencyAmount(static_cast<std::int64_t>(units)));
}

}  // namespace jetsql::value
