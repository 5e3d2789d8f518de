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

inline bool isNull(sqlite3_value* v) {
    return sqlite3_value_type(v) == SQLITE_NULL;
}

std::string_view textView(sqlite3_value* v);  // raw text of any value ("" for Null)
std::string text(sqlite3_value* v);           // Access text form ("" for Null)
std::optional<double> parseNumber(std::string_view text);
std::optional<double> number(sqlite3_value* v);  // nullopt for Null or non-numeric text
// Serial date (JetDate.h): numbers as they stand; text as a date (d.m.y,
// y-m-d) or a number. nullopt for Null or unreadable text.
std::optional<double> date(sqlite3_value* v);

std::string formatNumber(double value);

// Banker's rounding of value to digits decimals, as Access's Round, CLng and CInt.
double roundHalfEven(double value, int digits);

void resultText(sqlite3_context* ctx, std::string_view text);
// True when a result of `bytes` fits the connection's limit for one value;
// otherwise sets an error naming `what` and the limit and returns false.
// Functions that build long texts ask before they allocate.
bool fitsOneValue(sqlite3_context* ctx, double bytes, std::string_view what);
void resultError(sqlite3_context* ctx, const std::string& message);
// Whole results within 64 bits as INTEGER, others as REAL.
void resultNumber(sqlite3_context* ctx, double value);

}  // namespace jetsql::value
