/*
 * Holds two fixed regional settings, Turkish and US English, as constant objects with static
 * storage, and hands them out by reference, so callers may keep a pointer to either one. Each
 * brace list fills the fields in the order RegionalSettings declares them.
 */
#include "jetsql/functions/RegionalSettings.h"

namespace jetsql {
namespace {

// The short date "dd/mm/yyyy" prints as dd.mm.yyyy because '/' in a date pattern prints
// dateSeparator. The currency pattern has no parentheses, so FormatCurrency shows negatives with a
// minus sign by default. 2 makes Monday the first day of the week.
constexpr RegionalSettings kTurkish{
    RegionalFormat::Turkish,
    ',',
    '.',
    '.',
    ':',
    DateTextOrder::DayMonthYear,
    "dd/mm/yyyy",
    "d mmmm yyyy dddd",
    "dd-mmm-yy",
    "hh:nn:ss",
    "\\₺#,##0.00;-\\₺#,##0.00",
    "₺",
    true,
    MonthNames{
        {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"},
        {"Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"}},
    {"Pazar", "Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi"},
    {"Paz", "Pzt", "Sal", "Çar", "Per", "Cum", "Cmt"},
    2,
};

// The parentheses in the currency pattern make FormatCurrency wrap negatives in parentheses by
// default. 1 makes Sunday the first day of the week.
constexpr RegionalSettings kUsEnglish{
    RegionalFormat::UsEnglish,
    '.',
    ',',
    '/',
    ':',
    DateTextOrder::MonthDayYear,
    "m/d/yyyy",
    "dddd, mmmm d, yyyy",
    "dd-mmm-yy",
    "h:nn:ss AM/PM",
    "\\$#,##0.00;(\\$#,##0.00)",
    "$",
    true,
    kEnglishMonthNames,
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    1,
};

}  // namespace

// Any format other than UsEnglish gets the Turkish settings.
const RegionalSettings& regionalSettings(RegionalFormat format) {
    return format == RegionalFormat::UsEnglish ? kUsEnglish : kTurkish;
}

}  // namespace jetsql
