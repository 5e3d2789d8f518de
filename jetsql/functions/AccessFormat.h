// AccessFormat: Access's Format(value, pattern) and the text Access makes
// of a value wherever it converts one (CStr, &), both in the regional
// settings of the connection (RegionalSettings.h).
//
// Supported: the named formats (General Number, Currency, Fixed, Standard,
// Percent, Scientific, Yes/No, True/False, On/Off, General Date, Long Date,
// Medium Date, Short Date, Long Time, Medium Time, Short Time); date patterns
// (d dd ddd dddd ddddd dddddd w ww m mm mmm mmmm q y yy yyyy h hh n nn s ss
// c AM/PM A/P, "/" and ":" as the regional separators, "quoted" and \x
// literals); number patterns with 0 # . , % E+, a ',' right of the last
// digit placeholder scaling by 1000, and up to four ';' sections (the
// fourth for Null); text patterns with @ (a character or a blank), & (a
// character or nothing), filled from the right unless "!" asks for the
// left, "<" and ">" for lower and upper case, and a second section for Null
// and "".
#pragma once

#include "jetsql/values/JetText.h"
#include "jetsql/functions/RegionalSettings.h"

#include <sqlite3.h>

#include <optional>
#include <string>
#include <string_view>

namespace jetsql {

// nullopt (with error set) when the pattern is malformed for the value.
// Null gives nullopt with an empty error unless the pattern has a section for Null.
std::optional<std::string> formatAccessValue(sqlite3_value* v, std::string_view pattern, JetSortOrder order,
                                             const RegionalSettings& regional, std::string& error);

// Number and date formatting on their own, for tests and other callers.
std::string formatAccessNumber(double value, std::string_view pattern, const RegionalSettings& regional);
std::string formatAccessDate(double serial, std::string_view pattern, const RegionalSettings& regional);

// The text of a value as Access converts it (CStr, &): numbers with the
// regional decimal separator and up to 15 significant digits, dates in the
// General Date form (short date, long time, or both), "" for Null.
std::string accessText(sqlite3_value* v, const RegionalSettings& regional);
std::string accessNumberText(double value, const RegionalSettings& regional);

}  // namespace jetsql
