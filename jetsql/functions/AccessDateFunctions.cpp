// Date functions of Access: Now, Date, Time, Year .. Second, Weekday,
// DateDiff, DateAdd, DatePart, DateSerial, TimeSerial, DateValue, CDate,
// MonthName, WeekdayName. Dates they return carry the date subtype; text is
// read as a date in the regional settings (dateOf).
#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/values/SqliteValue.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace jetsql {
namespace {

// Reads argument i as a date; on Null sets a Null result, on bad input an
// error, and returns nullopt in both cases.
std::optional<double> dateArg(sqlite3_context* ctx, sqlite3_value** argv, int i, const char* fn) {
    if (value::isNull(argv[i])) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    const auto d = dateOf(ctx, argv[i]);
    if (!d || !fromSerial(*d)) {
        value::resultError(ctx, std::string(fn) + ": '" + value::text(argv[i]) + "' is not a valid date");
        return std::nullopt;
    }
    return d;
}

std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value** argv, int i, const char* fn) {
    if (value::isNull(argv[i])) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    const auto n = value::number(argv[i]);
    if (!n) value::resultError(ctx, std::string(fn) + ": '" + value::text(argv[i]) + "' is not a number");
    return n;
}

// Optional whole-number argument with a default (Null counts as the default).
int optionalInt(sqlite3_value** argv, int argc, int i, int fallback) {
    if (i >= argc || value::isNull(argv[i])) return fallback;
    const auto n = value::number(argv[i]);
    return n ? static_cast<int>(*n) : fallback;
}

DateParts partsOf(double serial) {
    return *fromSerial(serial);
}

std::int64_t dayOf(double serial) {
    const DateParts p = partsOf(serial);
    return dayNumber(p.year, p.month, p.day);
}

std::int64_t secondsOf(double serial) {
    const DateParts p = partsOf(serial);
    return dayNumber(p.year, p.month, p.day) * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}

double serialFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const double time = static_cast<double>(rest) / 86400.0;
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

void resultDate(sqlite3_context* ctx, double serial, const char* fn) {
    if (!fromSerial(serial))
        return value::resultError(ctx, std::string(fn) + ": the result is outside the years 100 to 9999");
    value::resultDate(ctx, serial);
}

DateParts localNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateParts{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void nowFn(sqlite3_context* ctx, int, sqlite3_value**) {
    value::resultDate(ctx, toSerial(localNow()));
}

void dateFn(sqlite3_context* ctx, int, sqlite3_value**) {
    DateParts p = localNow();
    p.hour = p.minute = p.second = 0;
    value::resultDate(ctx, toSerial(p));
}

void timeFn(sqlite3_context* ctx, int, sqlite3_value**) {
    DateParts p = localNow();
    value::resultDate(ctx, (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0);
}

template <int DateParts::*Field>
void partFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const auto d = dateArg(ctx, argv, 0, "date part")) sqlite3_result_int(ctx, partsOf(*d).*Field);
}

// Weekday of d counted from firstDay (1 = Sunday .. 7 = Saturday).
int weekdayFrom(double d, int firstDay) {
    return (weekdaySunday(d) - firstDay + 7) % 7 + 1;
}

// 0 (vbUseSystemDayOfWeek) is the first day of the regional settings.
int firstDayArg(sqlite3_context* ctx, sqlite3_value** argv, int argc, int i, int fallback = 1) {
    const int fd = optionalInt(argv, argc, i, fallback);
    return fd == 0 ? regionalOf(ctx).firstDayOfWeek : fd;
}

void weekdayFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto d = dateArg(ctx, argv, 0, "Weekday");
    if (!d) return;
    const int fd = firstDayArg(ctx, argv, argc, 1);
    if (fd < 1 || fd > 7) return value::resultError(ctx, "Weekday: the first day of the week must be 0 to 7");
    sqlite3_result_int(ctx, weekdayFrom(*d, fd));
}

// Day number of the first day of week 1 of year.
std::int64_t firstWeekStart(int year, int firstDay, int firstWeek) {
    const std::int64_t jan1 = dayNumber(year, 1, 1);
    const int offset = weekdayFrom(static_cast<double>(jan1), firstDay) - 1;  // days since week start
    std::int64_t start = jan1 - offset;
    if (firstWeek == 2 && offset > 3) start += 7;  // first week with four days
    if (firstWeek == 3 && offset > 0) start += 7;  // first full week
    return start;
}

int weekOfYear(double d, int firstDay, int firstWeek) {
    const DateParts p = partsOf(d);
    const std::int64_t day = dayNumber(p.year, p.month, p.day);
    std::int64_t start = firstWeekStart(p.year, firstDay, firstWeek);
    if (day < start) start = firstWeekStart(p.year - 1, firstDay, firstWeek);
    return static_cast<int>((day - start) / 7 + 1);
}

std::string intervalArg(sqlite3_value* v) {
    std::string s(value::textView(v));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void datePartFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "DatePart: Invalid use of Null");
    const std::string iv = intervalArg(argv[0]);
    const auto d = dateArg(ctx, argv, 1, "DatePart");
    if (!d) return;
    const DateParts p = partsOf(*d);
    const int fd = firstDayArg(ctx, argv, argc, 2);
    const int fw = optionalInt(argv, argc, 3, 1);
    int r;
    if (iv == "yyyy")
        r = p.year;
    else if (iv == "q")
        r = (p.month - 1) / 3 + 1;
    else if (iv == "m")
        r = p.month;
    else if (iv == "y")
        r = static_cast<int>(dayNumber(p.year, p.month, p.day) - dayNumber(p.year, 1, 1) + 1);
    else if (iv == "d")
        r = p.day;
    else if (iv == "w")
        r = weekdayFrom(*d, fd);
    else if (iv == "ww")
        r = weekOfYear(*d, fd, fw);
    else if (iv == "h")
        r = p.hour;
    else if (iv == "n")
        r = p.minute;
    else if (iv == "s")
        r = p.second;
    else
        return value::resultError(ctx, "DatePart: unknown interval '" + iv + "'");
    sqlite3_result_int(ctx, r);
}

void dateDiffFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "DateDiff: Invalid use of Null");
    const std::string iv = intervalArg(argv[0]);
    const auto a = dateArg(ctx, argv, 1, "DateDiff");
    if (!a) return;
    const auto b = dateArg(ctx, argv, 2, "DateDiff");
    if (!b) return;
    const DateParts pa = partsOf(*a);
    const DateParts pb = partsOf(*b);
    const int fd = firstDayArg(ctx, argv, argc, 3);
    std::int64_t r;
    if (iv == "yyyy")
        r = pb.year - pa.year;
    else if (iv == "q")
        r = (pb.year * 4 + (pb.month - 1) / 3) - (pa.year * 4 + (pa.month - 1) / 3);
    else if (iv == "m")
        r = (pb.year * 12 + pb.month) - (pa.year * 12 + pa.month);
    else if (iv == "y" || iv == "d")
        r = dayOf(*b) - dayOf(*a);
    else if (iv == "w")
        r = (dayOf(*b) - dayOf(*a)) / 7;
    else if (iv == "ww") {
        const std::int64_t wa = dayOf(*a) - (weekdayFrom(*a, fd) - 1);
        const std::int64_t wb = dayOf(*b) - (weekdayFrom(*b, fd) - 1);
        r = (wb - wa) / 7;
    } else {
        std::int64_t unit;
        if (iv == "h")
            unit = 3600;
        else if (iv == "n")
            unit = 60;
        else if (iv == "s")
            unit = 1;
        else
            return value::resultError(ctx, "DateDiff: unknown interval '" + iv + "'");
        auto floorDiv = [unit](std::int64_t x) { return x >= 0 ? x / unit : -((-x + unit - 1) / unit); };
        r = floorDiv(secondsOf(*b)) - floorDiv(secondsOf(*a));
    }
    sqlite3_result_int64(ctx, r);
}

double addMonths(double serial, std::int64_t months) {
    const DateParts p = partsOf(serial);
    std::int64_t total = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
    DateParts q = p;
    q.year = static_cast<int>(total / 12);
    q.month = static_cast<int>(total % 12) + 1;
    if (q.year < 100 || q.year > 9999) return 1e300;
    q.day = std::min(p.day, daysInMonth(q.year, q.month));
    return toSerial(q);
}

void dateAddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "DateAdd: Invalid use of Null");
    const std::string iv = intervalArg(argv[0]);
    const auto n = numberArg(ctx, argv, 1, "DateAdd");
    if (!n) return;
    const auto d = dateArg(ctx, argv, 2, "DateAdd");
    if (!d) return;
    if (std::fabs(*n) > 1e9) return value::resultError(ctx, "DateAdd: the number is out of range");
    // A number that is not whole is rounded first, as documented.
    const auto k = static_cast<std::int64_t>(value::roundHalfEven(*n, 0));
    double r;
    if (iv == "yyyy")
        r = addMonths(*d, k * 12);
    else if (iv == "q")
        r = addMonths(*d, k * 3);
    else if (iv == "m")
        r = addMonths(*d, k);
    else if (iv == "y" || iv == "d" || iv == "w")
        r = serialFromSeconds(secondsOf(*d) + k * 86400);
    else if (iv == "ww")
        r = serialFromSeconds(secondsOf(*d) + k * 7 * 86400);
    else if (iv == "h")
        r = serialFromSeconds(secondsOf(*d) + k * 3600);
    else if (iv == "n")
        r = serialFromSeconds(secondsOf(*d) + k * 60);
    else if (iv == "s")
        r = serialFromSeconds(secondsOf(*d) + k);
    else
        return value::resultError(ctx, "DateAdd: unknown interval '" + iv + "'");
    resultDate(ctx, r, "DateAdd");
}

void dateSerialFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[3];
    for (int i = 0; i < 3; ++i) {
        const auto n = numberArg(ctx, argv, i, "DateSerial");
        if (!n) return;
        // Each argument is an Integer: outside -32768 to 32767 is an error.
        v[i] = value::roundHalfEven(*n, 0);
        if (v[i] < -32768 || v[i] > 32767)
            return value::resultError(
                ctx, "DateSerial: Overflow: '" + value::text(argv[i]) + "' is outside -32768 to 32767");
    }
    auto year = static_cast<std::int64_t>(v[0]);
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    const std::int64_t months = year * 12 + static_cast<std::int64_t>(v[1]) - 1;
    const std::int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const int m = static_cast<int>(months - y * 12) + 1;
    if (y < 100 || y > 9999) return value::resultError(ctx, "DateSerial: the year is outside 100 to 9999");
    const double days = static_cast<double>(dayNumber(static_cast<int>(y), m, 1) + static_cast<std::int64_t>(v[2]) - 1);
    resultDate(ctx, days, "DateSerial");
}

void timeSerialFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[3];
    for (int i = 0; i < 3; ++i) {
        const auto n = numberArg(ctx, argv, i, "TimeSerial");
        if (!n) return;
        v[i] = value::roundHalfEven(*n, 0);
        if (v[i] < -32768 || v[i] > 32767)
            return value::resultError(
                ctx, "TimeSerial: Overflow: '" + value::text(argv[i]) + "' is outside -32768 to 32767");
    }
    const double seconds = v[0] * 3600 + v[1] * 60 + v[2];
    if (std::fabs(seconds) > 86400.0 * 3e6) return value::resultError(ctx, "TimeSerial: argument out of range");
    resultDate(ctx, serialFromSeconds(static_cast<std::int64_t>(seconds)), "TimeSerial");
}

void dateValueFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const auto d = dateArg(ctx, argv, 0, "DateValue")) value::resultDate(ctx, static_cast<double>(dayOf(*d)));
}

void cdateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "CDate: Invalid use of Null");
    if (const auto d = dateArg(ctx, argv, 0, "CDate")) value::resultDate(ctx, *d);
}

// A whole-number argument within [low, high]; false with the error set otherwise.
bool rangeArg(sqlite3_context* ctx, sqlite3_value* v, int low, int high, const char* fn, int& out) {
    if (value::isNull(v)) {
        value::resultError(ctx, std::string(fn) + ": Invalid use of Null");
        return false;
    }
    const auto n = value::number(v);
    const double whole = n ? value::roundHalfEven(*n, 0) : low - 1.0;
    if (whole < low || whole > high) {
        value::resultError(ctx, std::string(fn) + ": Invalid procedure call: '" + value::text(v) + "' is not " +
                                    std::to_string(low) + " to " + std::to_string(high));
        return false;
    }
    out = static_cast<int>(whole);
    return true;
}

bool abbreviateArg(sqlite3_value** argv, int argc, int i) {
    return i < argc && !value::isNull(argv[i]) && value::number(argv[i]).value_or(0) != 0;
}

// MonthName(month [, abbreviate]) in the regional language.
void monthNameFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int month;
    if (!rangeArg(ctx, argv[0], 1, 12, "MonthName", month)) return;
    const MonthNames& names = regionalOf(ctx).months;
    value::resultText(ctx, abbreviateArg(argv, argc, 1) ? names.abbreviated[month - 1] : names.full[month - 1]);
}

// WeekdayName(weekday [, abbreviate [, first day]]): weekday counts from
// the first day, which defaults to the regional first day of the week.
void weekdayNameFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int weekday;
    if (!rangeArg(ctx, argv[0], 1, 7, "WeekdayName", weekday)) return;
    const int first = firstDayArg(ctx, argv, argc, 2, 0);
    if (first < 1 || first > 7)
        return value::resultError(ctx, "WeekdayName: Invalid procedure call: the first day of the week must be 0 to 7");
    const RegionalSettings& r = regionalOf(ctx);
    const int sundayBased = (first - 1 + weekday - 1) % 7;
    value::resultText(ctx, abbreviateArg(argv, argc, 1) ? r.daysShort[sundayBased] : r.days[sundayBased]);
}

}  // namespace

void registerDateFunctions(FunctionRegistry& r) {
    r.scalar("jet_now", 0, nowFn, false);
    r.scalar("jet_date", 0, dateFn, false);
    r.scalar("jet_time", 0, timeFn, false);
    r.scalar("jet_year", 1, partFn<&DateParts::year>);
    r.scalar("jet_month", 1, partFn<&DateParts::month>);
    r.scalar("jet_day", 1, partFn<&DateParts::day>);
    r.scalar("jet_hour", 1, partFn<&DateParts::hour>);
    r.scalar("jet_minute", 1, partFn<&DateParts::minute>);
    r.scalar("jet_second", 1, partFn<&DateParts::second>);
    r.scalarRange("jet_weekday", 1, 2, weekdayFn);
    r.scalarRange("jet_datediff", 3, 5, dateDiffFn);
    r.scalar("jet_dateadd", 3, dateAddFn);
    r.scalarRange("jet_datepart", 2, 4, datePartFn);
    r.scalar("jet_dateserial", 3, dateSerialFn);
    r.scalar("jet_timeserial", 3, timeSerialFn);
    r.scalar("jet_datevalue", 1, dateValueFn);
    r.scalar("jet_cdate", 1, cdateFn);
    r.scalarRange("jet_monthname", 1, 2, monthNameFn);
    r.scalarRange("jet_weekdayname", 1, 3, weekdayNameFn);
}

}  // namespace jetsql
