// SqliteValue: reading SQLite values the way Access converts a Variant, and
// returning results; shared by the Access functions.
//
// Numbers print as VBA's CStr does in a neutral locale (whole numbers without
// a decimal point, at most 15 significant digits, '.' as decimal point).
// Text reads as a number when it holds one, with '.' or (when there is no
// '.') ',' as the decimal separator and blanks around it ignored.
#pragma once

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace jetsql::value {

// Subtypes: the Jet type a value has beyond its SQLite storage class, set by
// the virtual tables and the functions and read back by the functions (CStr
// of a date is a date's text, Nz(Null) counts as 0 in arithmetic). SQLite
// keeps a subtype while a value passes from one function to the next; a
// value stored in a sorter (ORDER BY, GROUP BY) loses it, which is why the
// Jet type of a result column is decided from the statement (JetSqlSession).
inline constexpr unsigned kDateSubtype = 'D';
inline constexpr unsigned kCurrencySubtype = 'C';
inline constexpr unsigned kEmptySubtype = 'E';  // Nz(Null): "" as text, 0 as a number

inline bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}
inline bool isDate(sqlite3_value* v) {
    return sqlite3_value_subtype(v) == kDateSubtype && sqlite3_value_type(v) == SQLITE_FLOAT;
}
inline bool isEmpty(sqlite3_value* v) {
    return sqlite3_value_subtype(v) == kEmptySubtype;
}

std::string_view textView(sqlite3_value* v);  // raw text of any value ("" for Null)
std::string text(sqlite3_value* v);           // Access text form ("" for Null)
std::optional<double> parseNumber(std::string_view text);
std::optional<double> number(sqlite3_value* v);  // nullopt for Null or non-numeric text; Empty is 0
// Serial date (JetDate.h): numbers as they stand; text as a date (d.m.y,
// y-m-d) or a number. nullopt for Null or unreadable text.
std::optional<double> date(sqlite3_value* v);

std::string formatNumber(double value);

// Banker's rounding of value to digits decimals, as Access's Round, CLng and CInt.
double roundHalfEven(double value, int digits);

void resultText(sqlite3_context* ctx, std::string_view text);
void resultDate(sqlite3_context* ctx, double serial);  // a REAL with the date subtype
void resultCurrency(sqlite3_context* ctx, double amount);
void resultEmpty(sqlite3_context* ctx);
// True when a result of `bytes` fits the connection's limit for one value;
// otherwise sets an error naming `what` and the limit and returns false.
// Functions that build long texts ask before they allocate.
bool fitsOneValue(sqlite3_context* ctx, double bytes, std::string_view what);
void resultError(sqlite3_context* ctx, const std::string& message);
// Whole results within 64 bits as INTEGER, others as REAL.
void resultNumber(sqlite3_context* ctx, double value);

}  // namespace jetsql::value
