// JetDate: the date representation of Jet, used for every date in Access SQL.
//
// A date travels through SQLite as a REAL holding the Jet/OLE Automation form:
// days since 1899-12-30, the fraction being the time of day. Before
// 1899-12-30 the integer part counts days backwards and the fraction is still
// the time forwards (-1.25 is 1899-12-29 06:00). Dates keep this form in
// comparisons and arithmetic, exactly as in Access.
//
// Invariants: fromSerial(toSerial(p)) == p for every valid p with whole
// seconds; isValid() holds for years 100..9999 only, the range of Jet.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace jetsql {

struct DateParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const DateParts&) const = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);
bool isValidDate(int year, int month, int day);
bool isValidTime(int hour, int minute, int second);

// Day number (days since 1899-12-30) of a proleptic Gregorian date.
std::int64_t dayNumber(int year, int month, int day);
void civilFromDayNumber(std::int64_t days, int& year, int& month, int& day);

double toSerial(const DateParts& parts);
// The parts of a serial date, rounded to the nearest second. Empty when the
// value lies outside the years 100..9999.
std::optional<DateParts> fromSerial(double serial);

// 1 = Sunday .. 7 = Saturday of a serial date.
int weekdaySunday(double serial);

// How a text without an explicit form is read: #literals# of Access SQL are
// always month/day/year; text converted at run time (CDate, date functions)
// follows the Turkish regional form day.month.year (also with '/').
enum class DateTextOrder { MonthDayYear, DayMonthYear };

// The names of the months, January first, in full and abbreviated.
struct MonthNames {
    std::array<std::string_view, 12> full;
    std::array<std::string_view, 12> abbreviated;
};

inline constexpr MonthNames kEnglishMonthNames{
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}};

// Parses a date and/or time text: y-m-d (ISO), m/d/y or d.m.y (by order),
// a month named in full or abbreviated ("February 12, 1969", "12 Feb 1969",
// "12-Feb-69"; English names always, `local` names too when given; letters
// compare without regard to case), followed by an optional time h:mm[:ss]
// or h.mm[.ss] with optional AM/PM; or a time alone. Two-digit years 00-29
// are 2000-2029, 30-99 are 1930-1999.
std::optional<double> parseDateText(std::string_view text, DateTextOrder order, const MonthNames* local = nullptr);

}  // namespace jetsql
