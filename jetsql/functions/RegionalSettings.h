// RegionalSettings: the Windows regional format settings that Access
// follows wherever it turns a value into text or text into a value: Format
// and its named formats, CStr, & and the other conversions to text, the
// short date a date becomes as text, and the reading of dates (day/month
// order, month names) by CDate, DateValue and the date functions.
//
// Two settings are known: Turkish (the application's Windows: decimal comma,
// '.' grouping, dd.mm.yyyy, Turkish month and day names, Monday first) and
// US English (decimal point, ',' grouping, m/d/yyyy, Sunday first). Each
// SQLite connection of the SQL layer is made with one of them; the objects
// live for the whole program, so a pointer to one stays valid.
#pragma once

#include "jetsql/values/JetDate.h"

#include <array>
#include <string_view>

namespace jetsql {

enum class RegionalFormat { Turkish, UsEnglish };

struct RegionalSettings {
    RegionalFormat format;
    char decimal;                // decimal separator
    char group;                  // digit grouping symbol
    char dateSeparator;          // what "/" in a date pattern prints
    char timeSeparator;          // what ":" in a date pattern prints
    DateTextOrder dateOrder;     // how d/m/y text is read
    std::string_view shortDate;  // Format patterns of the named formats
    std::string_view longDate;
    std::string_view mediumDate;
    std::string_view longTime;
    std::string_view currency;  // number pattern of Format's "Currency"
    std::string_view currencySymbol;
    bool currencySymbolFirst;
    MonthNames months;
    std::array<std::string_view, 7> days;  // Sunday first
    std::array<std::string_view, 7> daysShort;
    int firstDayOfWeek;  // 1 = Sunday .. 7 = Saturday: what vbUseSystemDayOfWeek (0) means
};

const RegionalSettings& regionalSettings(RegionalFormat format);

}  // namespace jetsql
