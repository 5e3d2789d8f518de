#include "jet/Value.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace jet {

namespace {

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
void civilFromDays(int64_t z, int64_t& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = yoe + era * 400;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2) ++y;
}

// A proleptic Gregorian date to days since 1970-01-01 (the inverse of civilFromDays).
int64_t daysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

constexpr int64_t kJetEpochFromUnix = -25569;  // 1899-12-30
constexpr int64_t kYearOneFromUnix = -719162;  // 0001-01-01

void putTwo(char* p, int v) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
}

// "YYYY-MM-DDTHH:MM:SS"; years are kept within 1..9999 by the callers.
void appendCivil(const CivilTime& c, std::string& out) {
    char s[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', 'T', '0', '0', ':', '0', '0', ':', '0', '0'};
    const int year = static_cast<int>(c.year < 0 ? 0 : c.year % 10000);
    putTwo(s, year / 100);
    putTwo(s + 2, year % 100);
    putTwo(s + 5, c.month);
    putTwo(s + 8, c.day);
    putTwo(s + 11, c.hour);
    putTwo(s + 14, c.minute);
    putTwo(s + 17, c.second);
    out.append(s, sizeof s);
}

template <typename Magnitude>
void appendScaled(bool negative, Magnitude magnitude, int scale, std::string& out) {
    char digits[48];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude > 0);
    bool zero = n == 1 && digits[0] == '0';
    while (n <= scale) digits[n++] = '0';  // at least one digit before the point
    char text[52];
    int length = 0;
    if (negative && !zero) text[length++] = '-';
    for (int k = n - 1; k >= 0; --k) {
        text[length++] = digits[k];
        if (k == scale && scale > 0) text[length++] = '.';
    }
    out.append(text, size_t(length));
}

}  // namespace

CivilTime toCivil(DateTime d) {
    double v = std::isfinite(d.days) ? d.days : 0.0;
    // Keep within years 1..9999 worth of days so the arithmetic stays exact.
    if (v > 2958465.999988426) v = 2958465.999988426;
    if (v < -657434.999988426) v = -657434.999988426;
    double whole = std::trunc(v);
    int64_t day = static_cast<int64_t>(whole);
    int64_t secs = std::llround(std::fabs(v - whole) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        ++day;
    }
    CivilTime c{};
    civilFromDays(day + kJetEpochFromUnix, c.year, c.month, c.day);
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    return c;
}

void appendDateTime(DateTime d, std::string& out) {
    appendCivil(toCivil(d), out);
}

std::string formatDateTime(DateTime d) {
    std::string s;
    appendDateTime(d, s);
    return s;
}

std::string formatExtDateTime(const ExtDateTime& d) {
    CivilTime c{};
    int64_t days = d.days < 0 ? 0 : (d.days > kLastExtDay ? kLastExtDay : d.days);
    int64_t ticks = d.ticks < 0 ? 0 : d.ticks % kTicksPerDay;
    civilFromDays(days + kYearOneFromUnix, c.year, c.month, c.day);
    int64_t secs = ticks / 10000000;
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    std::string s;
    appendCivil(c, s);
    int64_t frac = ticks % 10000000;
    if (frac != 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(frac));
        std::string f = buf;
        while (f.back() == '0') f.pop_back();
        s += f;
    }
    return s;
}

std::optional<ExtDateTime> parseExtDateTime(std::string_view text) {
    size_t at = 0;
    auto number = [&](size_t width) -> std::optional<int> {
        if (at + width > text.size()) return std::nullopt;
        int v = 0;
        for (size_t i = 0; i < width; ++i, ++at) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            v = v * 10 + (text[at] - '0');
        }
        return v;
    };
    auto expect = [&](std::string_view chars) {
        if (at >= text.size() || chars.find(text[at]) == std::string_view::npos) return false;
        ++at;
        return true;
    };
    auto year = number(4);
    if (!year || !expect("-")) return std::nullopt;
    auto month = number(2);
    if (!month || !expect("-")) return std::nullopt;
    auto day = number(2);
    if (!day) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    int64_t fraction = 0;
    if (at < text.size()) {
        if (!expect("T ")) return std::nullopt;
        auto h = number(2);
        if (!h || !expect(":")) return std::nullopt;
        auto mi = number(2);
        if (!mi || !expect(":")) return std::nullopt;
        auto se = number(2);
        if (!se) return std::nullopt;
        hour = *h, minute = *mi, second = *se;
        if (at < text.size()) {
            if (!expect(".")) return std::nullopt;
            size_t digits = 0;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
                if (digits < 7) fraction = fraction * 10 + (text[at] - '0');
            if (digits == 0 || digits > 7 || at != text.size()) return std::nullopt;
            for (; digits < 7; ++digits) fraction *= 10;
        }
    }
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    int64_t y = 0;
    int m = 0, d = 0;
    const int64_t days = daysFromCivil(*year, *month, *day) - kYearOneFromUnix;
    civilFromDays(days + kYearOneFromUnix, y, m, d);
    if (m != *month || d != *day) return std::nullopt;  // 2021-02-30 and the like
    return ExtDateTime{days, (int64_t(hour) * 3600 + minute * 60 + second) * 10000000 + fraction};
}

void appendCurrency(Currency c, std::string& out) {
    bool negative = c.units < 0;
    uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(c.units) : static_cast<uint64_t>(c.units);
    appendScaled(negative, magnitude, 4, out);
}

std::string formatCurrency(Currency c) {
    std::string s;
    appendCurrency(c, s);
    return s;
}

std::string formatDecimal(const Decimal& d) {
    std::string s;
    appendScaled(d.negative, d.magnitude, d.scale, s);
    return s;
}

std::string formatGuid(const Guid& g) {
    const auto& b = g.bytes;
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                  b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

}  // namespace jet
