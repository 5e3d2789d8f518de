// CurrencyValue: Currency as Jet keeps it, a whole count of ten-thousandths
// (units) in 64 bits, and the exact arithmetic the SQL layer does on it.
//
// In SQLite a Currency value is the REAL nearest to its amount with the
// Currency subtype (SqliteValue.h). Every amount within 2^51 units (about
// 225 000 000 000) reads back from that REAL to the very unit, so sums,
// differences and products of Currency values are computed here on units
// and only the result is turned back into a REAL; a REAL that no longer
// carries the subtype (it passed a sorter) still reads back exactly.
//
// Rounding to four decimals is half to even (banker's rounding), as Jet
// rounds. A result beyond -922 337 203 685 477.5808 .. 922 337 203 685 477.5807
// is an overflow.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace jetsql::value {

inline constexpr std::int64_t kCurrencyUnitsPerOne = 10000;

// Whether a 128-bit count of units lies within Currency's range.
bool fitsCurrency(__int128 units);

// value / 10^digits, rounded half to even.
__int128 divideHalfEven(__int128 value, int digits);

// The amount a double stands for (its shortest decimal text, the digits a
// reader sees) in units, rounded half to even; nullopt when it is not
// finite or lies beyond Currency's range.
std::optional<std::int64_t> currencyUnits(double amount);

// The units of a double that is exactly a four-decimal amount as SQLite
// carries one (units / 10000.0 == amount); nullopt for any other double.
std::optional<std::int64_t> exactCurrencyUnits(double amount);

// The REAL that carries `units`.
double currencyAmount(std::int64_t units);

// Units as decimal text: at most four decimals, no trailing zeros
// ("1000.5", "-0.0001", "12"); any 128-bit count, for messages on overflow.
std::string unitsText(__int128 units);

bool isCurrency(sqlite3_value* v);  // a REAL with the Currency subtype

// A Currency result: the REAL of `units` with the Currency subtype, or, when
// units lies beyond Currency's range, an overflow error naming the value
// and `what` gave it.
void resultCurrencyUnits(sqlite3_context* ctx, __int128 units, const std::string& what);

}  // namespace jetsql::value
