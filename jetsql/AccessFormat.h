// AccessFormat: Access's Format(value, pattern) in the Turkish regional
// settings of the application's Windows (decimal comma, '.' grouping,
// dd.mm.yyyy dates, Turkish month and day names).
//
// Supported: the named formats (General Number, Currency, Fixed, Standard,
// Percent, Scientific, Yes/No, True/False, On/Off, General Date, Long Date,
// Medium Date, Short Date, Long Time, Medium Time, Short Time); date patterns
// (d dd ddd dddd ddddd dddddd w ww m mm mmm mmmm q y yy yyyy h hh n nn s ss
// c AM/PM A/P, "/" and ":" as the regional separators, "quoted" and \x
// literals); number patterns with 0 # . , % E+ and up to four ';' sections;
// "<" and ">" for lower and upper case of text.
#pragma once

#include "jetsql/JetText.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace jetsql {

// nullopt (with error set) when the pattern is malformed for the value.
std::optional<std::string> formatAccessValue(sqlite3_value* v, std::string_view pattern, JetSortOrder order,
                                             std::string& error);

// Number and date formatting on their own, for tests and other callers.
std::string formatAccessNumber(double value, std::string_view pattern);
std::string formatAccessDate(double serial, std::string_view pattern);

}  // namespace jetsql
