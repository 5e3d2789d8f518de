/*
 * Implements Jet's date model: calendar checks, conversion between proleptic Gregorian dates and
 * serial day numbers counted from 1899-12-30, splitting serials into parts, the weekday, and
 * parsing of date and time text. Parsing runs in stages: splitPieces breaks the text into numbers
 * and words, each keeping the separator that follows it. parseDateText then matches three numbers
 * or a named month as the date and hands the rest to readTime. It builds the serial with the same
 * sign rule as toSerial.
 */
#include "jetsql/values/JetDate.h"

#include "jetsql/values/JetText.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace jetsql {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year)) return 29;
    // month must be 1..12 to index the table; isValidDate tests the month before it calls this.
    return kDays[month - 1];
}

bool isValidDate(int year, int month, int day) {
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

bool isValidTime(int hour, int minute, int second) {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
}

// Days from civil: Howard Hinnant's algorithm, shifted to the Jet epoch.
std::int64_t dayNumber(int year, int month, int day) {
    // Years counted from March put the leap day last, so January and February belong to the
    // previous year. Check: 1899-12-30 gives era 4, year of era 299, day of year 304, day of era
    // 109511, Unix day -25569 and so day number 0.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unixDays = era * 146097 + doe - 719468;
    return unixDays + 25569;  // 1970-01-01 is day 25569
}

void civilFromDayNumber(std::int64_t days, int& year, int& month, int& day) {
    // The inverse of dayNumber: the serial is moved back to the March-based count before it is
    // split into 400-year eras, and the -146096 adjustment makes the division floor for negative
    // days.
    const std::int64_t z = days - 25569 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

double toSerial(const DateParts& p) {
    const auto days = static_cast<double>(dayNumber(p.year, p.month, p.day));
    const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
    // Before the epoch the integer part counts backwards while the time still runs forwards, so
    // the time is subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25.
    return days < 0 ? days - time : days + time;
}

std::optional<DateParts> fromSerial(double serial) {
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0) return std::nullopt;
    // trunc takes the integer part toward zero, matching toSerial's sign rule, and the time comes
    // from the fraction's magnitude: -1.25 gives day -1 and 21600 seconds, 06:00.
    auto days = static_cast<std::int64_t>(std::trunc(serial));
    auto seconds = static_cast<std::int64_t>(std::llround(std::fabs(serial - static_cast<double>(days)) * 86400.0));
    // Rounding to the second can reach a whole day; the carry moves the day away from zero, so
    // -1.9999999 becomes day -2 at 00:00.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    DateParts p;
    civilFromDayNumber(days, p.year, p.month, p.day);
    // The year is checked after conversion because the day carry above comes after the serial
    // range test.
    if (p.year < 100 || p.year > 9999) return std::nullopt;
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

int weekdaySunday(double serial) {
    // 1899-12-30 was a Saturday.
    const auto days = static_cast<std::int64_t>(std::trunc(serial));
    // The double modulo keeps negative days in 0..6: day 0 gives 6 (Saturday, returned as 7) and
    // day -1 gives 5 (Friday, returned as 6).
    const std::int64_t w = ((days + 6) % 7 + 7) % 7;  // 0 = Sunday
    return static_cast<int>(w) + 1;
}

namespace {

// One token of date text: a number (its value and digit count) or a word, together with the
// separator after it.
struct Piece {
    bool number = false;
    int value = 0;
    // Counts every digit, even past the six kept in value, so expandYear can tell "69" from
    // "0069".
    int digits = 0;
    std::string word;
    char separator = 0;  // the separator that follows, 0 at the end
};

// ASCII letters and the bytes of UTF-8 letters beyond ASCII (month names).
bool isLetterByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Every byte from 0x80 up counts as a letter, so a UTF-8 month name such as "Şubat" stays one
    // word; monthOfWord then decides whether it names a month.
    return std::isalpha(u) || u >= 0x80;
}

bool sameWord(std::string_view a, std::string_view b) {
    // Two words match when their lowercase forms agree under either the general or the Turkish
    // sort order; a match under one is enough.
    return jetLowerText(a, JetSortOrder::General) == jetLowerText(b, JetSortOrder::General) ||
           jetLowerText(a, JetSortOrder::Turkish) == jetLowerText(b, JetSortOrder::Turkish);
}

// 1..12 for a month name (full or abbreviated), 0 for any other word.
int monthOfWord(std::string_view word, const MonthNames* local) {
    // English names are tried before the local ones, so a word found in both gives the English
    // month; a null local list is skipped.
    for (const MonthNames* names : {&kEnglishMonthNames, local}) {
        if (!names) continue;
        for (int m = 0; m < 12; ++m) {
            if (sameWord(word, names->full[m]) || sameWord(word, names->abbreviated[m])) return m + 1;
        }
    }
    return 0;
}

// After each piece, blanks and commas are skipped. A following '-', '/', '.' or ':' becomes the
// piece's separator and is consumed. Otherwise the separator is ' ' when something was skipped,
// and 0 when the next piece starts at once, as in "10AM". Example: "Feb 12, 1969" gives Feb(' '),
// 12(' '), 1969(0).
std::vector<Piece> splitPieces(std::string_view text) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        Piece p;
        if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            p.number = true;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
                // Only the first six digits enter value, which keeps the int from overflowing on
                // long runs of digits.
                if (p.digits < 6) p.value = p.value * 10 + (text[i] - '0');
                ++p.digits;
                ++i;
            }
        } else if (isLetterByte(text[i])) {
            while (i < text.size() && isLetterByte(text[i])) p.word.push_back(text[i++]);
        } else {
            // Any other character empties the result, which parseDateText treats as unreadable
            // text. This includes a second separator in a row, as in "12--3".
            return {};
        }
        std::size_t k = i;
        while (k < text.size() && (text[k] == ' ' || text[k] == ',')) ++k;
        if (k < text.size() && (text[k] == '-' || text[k] == '/' || text[k] == '.' || text[k] == ':')) {
            p.separator = text[k];
            i = k + 1;
        } else {
            p.separator = k > i ? ' ' : 0;
            i = k;
        }
        pieces.push_back(p);
    }
    return pieces;
}

int expandYear(const Piece& p) {
    // Years of up to two digits use a window: "69" is 1969 and "05" is 2005. Three or more digits
    // are taken as written, so "0069" is year 69 and fails isValidDate.
    if (p.digits <= 2) return p.value < 30 ? 2000 + p.value : 1900 + p.value;
    return p.value;
}

// Reads a time from pieces[i..]; i ends past it.
bool readTime(const std::vector<Piece>& pieces, std::size_t& i, double& fraction) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    // Numbers are taken while each one before was followed by ':' or '.'; the number after the
    // last such separator is still taken, then reading stops, at three numbers at most.
    while (i < pieces.size() && pieces[i].number && count < 3) {
        parts[count++] = pieces[i].value;
        const char sep = pieces[i].separator;
        ++i;
        if (sep != ':' && sep != '.') break;
    }
    // A time needs at least hours and minutes, except a lone hour followed by a word, as in "3
    // PM".
    if (count < 2 && !(count == 1 && i < pieces.size() && !pieces[i].number)) return false;
    if (i < pieces.size() && !pieces[i].number) {
        std::string w = pieces[i].word;
        for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (w != "AM" && w != "PM") return false;
        // With AM or PM the hour must be 1..12: 12 AM becomes 0 and 1 PM becomes 13, so "12:30 AM"
        // is 00:30; any other word fails.
        if (parts[0] < 1 || parts[0] > 12) return false;
        if (w == "AM" && parts[0] == 12) parts[0] = 0;
        if (w == "PM" && parts[0] != 12) parts[0] += 12;
        ++i;
    }
    if (!isValidTime(parts[0], parts[1], parts[2])) return false;
    fraction = (parts[0] * 3600.0 + parts[1] * 60.0 + parts[2]) / 86400.0;
    return true;
}

}  // namespace

std::optional<double> parseDateText(std::string_view text, DateTextOrder order, const MonthNames* local) {
    const std::vector<Piece> pieces = splitPieces(text);
    if (pieces.empty()) return std::nullopt;

    std::size_t i = 0;
    bool haveDate = false;
    // The date defaults to day 0 (1899-12-30), so a time alone gives just its fraction of a day.
    int year = 1899;
    int month = 12;
    int day = 30;
    // A date is three numbers joined by '-', '/' or '.', the first two followed by the same separator.
    if (pieces.size() >= 3 && pieces[0].number && pieces[1].number && pieces[2].number) {
        const char s0 = pieces[0].separator;
        const bool dateSep = s0 == '-' || s0 == '/' || s0 == '.';
        if (dateSep && pieces[1].separator == s0) {
            // A first number of three or more digits means year-month-day whatever the order.
            // Month/day/year applies only when the separator is not '.', so "12.02.1969" is 12
            // February even for MonthDayYear. Example: "2/12/69" is 1969-02-12 by MonthDayYear and
            // 1969-12-02 by DayMonthYear.
            if (pieces[0].digits >= 3) {
                year = pieces[0].value;
                month = pieces[1].value;
                day = pieces[2].value;
            } else if (order == DateTextOrder::MonthDayYear && s0 != '.') {
                month = pieces[0].value;
                day = pieces[1].value;
                year = expandYear(pieces[2]);
            } else {
                day = pieces[0].value;
                month = pieces[1].value;
                year = expandYear(pieces[2]);
            }
            if (!isValidDate(year, month, day)) return std::nullopt;
            haveDate = true;
            // The third piece's separator is not checked, so a time may follow, as " 10:30" in
            // "2024-01-05 10:30", and is left for readTime.
            i = 3;
        }
    }
    // A month by name: "February 12, 1969", "12 Şubat 1969", "12-Feb-69".
    if (!haveDate && pieces.size() >= 3) {
        const bool nameFirst = !pieces[0].number && pieces[1].number && pieces[2].number;
        const bool nameSecond = pieces[0].number && !pieces[1].number && pieces[2].number;
        const int named = nameFirst    ? monthOfWord(pieces[0].word, local)
                          : nameSecond ? monthOfWord(pieces[1].word, local)
                                       : 0;
        if (named) {
            month = named;
            // The day is the number that is not the month name: "February 12, 1969" and
            // "12-Feb-69" both give 1969-02-12.
            day = (nameFirst ? pieces[1] : pieces[0]).value;
            year = expandYear(pieces[2]);
            if (!isValidDate(year, month, day)) return std::nullopt;
            haveDate = true;
            i = 3;
        }
    }
    double fraction = 0;
    if (i < pieces.size()) {
        if (!readTime(pieces, i, fraction)) return std::nullopt;
        // Pieces left over after the time make the whole text invalid.
        if (i != pieces.size()) return std::nullopt;
    } else if (!haveDate) {
        return std::nullopt;
    }
    const auto days = static_cast<double>(dayNumber(year, month, day));
    // As in toSerial, the time is subtracted for dates before 1899-12-30.
    return days < 0 ? days - fraction : days + fraction;
}

}  // namespace jetsql
