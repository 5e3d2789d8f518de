/*
 * Turns values into the text that Access's Format function produces, and into the text of its
 * implicit conversions, using the connection's regional settings. formatAccessValue splits the
 * pattern into ';' sections and decides whether it is a text, date or number pattern. It then
 * hands off to formatTextSection, formatAccessDate or formatAccessNumber. Named formats resolve
 * through kNamed to a fixed or regional pattern and recurse into the same formatter. numberSection
 * reads a whole number section into counters before producing any digits, while date patterns are
 * read as runs of one letter.
 */
#include "jetsql/functions/AccessFormat.h"

#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/values/SqliteValue.h"
#include "jet/types/Utf8.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace jetsql {
namespace {

// One named format: its name, matched ignoring case, and either a member pointer into
// RegionalSettings or a fixed pattern. The date flag decides whether formatAccessDate or
// formatAccessNumber accepts the name.
struct Named {
    std::string_view name;
    std::string_view RegionalSettings::*pattern;  // a regional pattern, or null for `fixed`
    std::string_view fixed;
    bool date;
};

// Both formatters search this table in order, and each accepts only entries whose date flag
// matches. So "Fixed" given to formatAccessDate is not resolved and is scanned as a pattern
// instead.
constexpr Named kNamed[] = {
    {"General Date", nullptr, "c", true},
    {"Long Date", &RegionalSettings::longDate, {}, true},
    {"Medium Date", &RegionalSettings::mediumDate, {}, true},
    {"Short Date", &RegionalSettings::shortDate, {}, true},
    {"Long Time", &RegionalSettings::longTime, {}, true},
    {"Medium Time", nullptr, "hh:nn AM/PM", true},
    {"Short Time", nullptr, "hh:nn", true},
    {"Fixed", nullptr, "0.00", false},
    {"Standard", nullptr, "#,##0.00", false},
    {"Percent", nullptr, "0.00%", false},
    {"Scientific", nullptr, "0.00E+00", false},
    {"Currency", &RegionalSettings::currency, {}, false},
};

// Reads the regional member when one is set, so Long Date follows the session's settings while
// Fixed always stays 0.00.
std::string_view patternOf(const Named& n, const RegionalSettings& r) {
    return n.pattern ? r.*(n.pattern) : n.fixed;
}

std::string twoDigits(int v) {
    char buf[8];
    // %02d pads to at least two digits: 5 gives 05, and 123 stays 123.
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

bool startsWithIgnoreCase(std::string_view s, std::size_t i, std::string_view word) {
    // The length check comes first so the compared slice never reaches past the end; matching
    // am/pm at i needs five characters left.
    return s.size() - i >= word.size() && equalsIgnoreCase(s.substr(i, word.size()), word);
}

// Counts the characters from i that equal s[i] ignoring case, so mm and MM are both a run of 2. i
// must lie inside s.
std::size_t runLength(std::string_view s, std::size_t i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    std::size_t n = 0;
    while (i + n < s.size() && std::tolower(static_cast<unsigned char>(s[i + n])) == c) ++n;
    return n;
}

// Decides whether an m run stands for minutes. The backward scan finds the nearest letter before
// from and is true only for h; the forward scan finds the nearest letter at or after from and is
// true only for s. Quoted literals are skipped. For hh:mm the backward scan passes ':' and meets
// h; for mm/dd both scans meet d or nothing.
bool containsTimeToken(std::string_view p, std::size_t from, bool backwards) {
    // m is a minute when it follows h or precedes s (skipping "quoted" literals).
    if (backwards) {
        for (std::size_t k = from; k-- > 0;) {
            if (p[k] == '"') {
                // Walks back to the opening quote; the loop's own decrement then steps past it.
                while (k > 0 && p[--k] != '"') {
                }
                continue;
            }
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[k])));
            if (c == 'h') return true;
            if (std::isalpha(static_cast<unsigned char>(c))) return false;
        }
        return false;
    }
    for (std::size_t k = from; k < p.size(); ++k) {
        if (p[k] == '"') {
            // Advances to the closing quote; the loop increment then moves past it.
            while (k + 1 < p.size() && p[++k] != '"') {
            }
            continue;
        }
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[k])));
        if (c == 's') return true;
        if (std::isalpha(static_cast<unsigned char>(c))) return false;
    }
    return false;
}

// Picks the General Date form. A serial with a nonzero whole part and no time gives the short
// date. A serial whose whole part is 0 gives only the long time. Anything else gives both, joined
// by a space; for example 0.25 gives the long time alone.
std::string generalDate(double serial, const DateParts& p, const RegionalSettings& r) {
    const bool hasTime = p.hour || p.minute || p.second;
    const bool hasDate = std::trunc(serial) != 0;
    if (hasDate && !hasTime) return formatAccessDate(serial, r.shortDate, r);
    if (!hasDate) return formatAccessDate(serial, r.longTime, r);
    return formatAccessDate(serial, std::string(r.shortDate) + " " + std::string(r.longTime), r);
}

// True if any character outside quotes and not escaped is a date or time letter; a backslash skips
// the character after it.
bool looksLikeDatePattern(std::string_view p) {
    bool quoted = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's' || c == 'q' || c == 'w' || c == 'c')
            return true;
    }
    return false;
}

// Splits on ';' outside quotes and keeps the quotes and escapes inside each section for the later
// formatter. A backslash pair is copied whole, so \; does not split. The result always has at
// least one section: an empty pattern gives one empty string, and "0;;" gives three.
std::vector<std::string> sections(std::string_view p) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '"') quoted = !quoted;
        if (c == '\\' && i + 1 < p.size()) {
            out.back() += c;
            out.back() += p[++i];
            continue;
        }
        if (c == ';' && !quoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// Puts the separator before each digit whose distance from the end is a multiple of three: 1234567
// with ',' gives 1,234,567.
std::string groupDigits(const std::string& digits, char group) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += group;
        out += digits[i];
    }
    return out;
}

// One section of a number pattern applied to a non-negative value. A ','
// between digit placeholders groups the digits; commas right of the last
// digit placeholder of the whole part divide by 1000 each.
std::string numberSection(double value, std::string_view p, const RegionalSettings& r) {
    // All parsing happens in the loop below, and the digits are produced only afterwards. So the
    // placement of a placeholder changes only the counters, never the output order of literals.
    const char kDecimal = r.decimal;
    std::string prefix;
    std::string suffix;
    int intZeros = 0;
    int decZeros = 0;
    int decHashes = 0;
    bool seenPlaceholder = false;
    bool seenDecimal = false;
    bool grouping = false;
    bool percent = false;
    int scaleCommas = 0;
    int pendingCommas = 0;  // commas since the last digit placeholder of the whole part
    // -1 until an E+ or E- is seen; after that it counts the exponent's digit placeholders.
    int exponentDigits = -1;
    bool exponentPlus = false;
    // Literals before the first placeholder or point go to prefix and later ones to suffix;
    // placeholders, points and commas only update counters.
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        std::string literal;
        if (c == '"') {
            const std::size_t end = p.find('"', i + 1);
            literal =
                std::string(p.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            i = end == std::string_view::npos ? p.size() : end;
        } else if (c == '\\' && i + 1 < p.size()) {
            std::size_t k = i + 1;
            const auto lead = static_cast<unsigned char>(p[k]);
            // The escaped character is taken as a whole UTF-8 sequence, its length read from the
            // lead byte, so a multibyte character is never split.
            std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            literal = std::string(p.substr(k, len));
            i = k + len - 1;
        } else if (c == '0' || c == '#') {
            // Pending commas followed by another whole-part placeholder mean grouping, not
            // scaling: in #,##0 the comma groups. In 0,, nothing follows the commas, so both
            // scale.
            if (!seenDecimal && exponentDigits < 0 && pendingCommas > 0) {
                grouping = true;
                pendingCommas = 0;
            }
            if (exponentDigits >= 0) {
                ++exponentDigits;
            } else if (seenDecimal) {
                (c == '0' ? decZeros : decHashes)++;
            } else if (c == '0') {
                ++intZeros;
            }
            seenPlaceholder = true;
            continue;
        } else if (c == '.') {
            // Commas just before the point scale the value: #,##0,.00 groups and also divides by
            // 1000 once.
            scaleCommas += seenDecimal ? 0 : pendingCommas;
            pendingCommas = 0;
            seenDecimal = true;
            seenPlaceholder = true;
            continue;
        } else if (c == ',') {
            // A comma before any placeholder, or in the decimal part, is dropped rather than kept
            // as a literal.
            if (seenPlaceholder && !seenDecimal) ++pendingCommas;
            continue;
        } else if ((c == 'E' || c == 'e') && i + 1 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-')) {
            exponentDigits = 0;
            exponentPlus = p[i + 1] == '+';
            ++i;
            continue;
        } else {
            if (c == '%') percent = true;
            literal = std::string(1, c);
        }
        (seenPlaceholder ? suffix : prefix) += literal;
    }
    // Commas after the last placeholder also scale: 0,, on 5000000 gives 5.
    scaleCommas += pendingCommas;
    if (percent) value *= 100;
    value /= std::pow(1000.0, scaleCommas);

    std::string number;
    const int decimals = decZeros + decHashes;
    if (exponentDigits >= 0) {
        // Scientific output keeps the mantissa in [1, 10). If rounding to the requested decimals
        // reaches 10 (9.996 with two decimals prints 10.00), the exponent goes up by one and the
        // mantissa is printed again after dividing by 10.
        int exponent = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(value)));
        double mantissa = value / std::pow(10.0, exponent);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, mantissa);
        if (std::string_view(buf).substr(0, 2) == "10") {
            ++exponent;
            std::snprintf(buf, sizeof buf, "%.*f", decimals, mantissa / 10);
        }
        number = buf;
        for (char& ch : number)
            if (ch == '.') ch = kDecimal;
        std::string e = std::to_string(std::abs(exponent));
        while (static_cast<int>(e.size()) < exponentDigits) e = "0" + e;
        number += std::string("E") + (exponent < 0 ? "-" : exponentPlus ? "+" : "") + e;
        return prefix + number + suffix;
    }

    // Format rounds half away from zero.
    const double scale = std::pow(10.0, decimals);
    // The value is non-negative here, so adding a half before flooring rounds halves up: 2.5 with
    // no decimals gives 3. The 1e-9 lifts products such as 1.005*100, stored just below 100.5, so
    // 1.005 gives 1.01.
    const double rounded = std::floor(value * scale + 0.5 + 1e-9) / scale;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    std::string all(buf);
    const std::size_t dot = all.find('.');
    std::string intPart = all.substr(0, dot);
    std::string decPart = dot == std::string::npos ? "" : all.substr(dot + 1);
    while (static_cast<int>(decPart.size()) > decZeros && !decPart.empty() && decPart.back() == '0') decPart.pop_back();
    // With no 0 in the whole part, a zero integer part vanishes: #.00 on 0.5 gives .50.
    if (intPart == "0" && intZeros == 0) intPart.clear();
    while (static_cast<int>(intPart.size()) < intZeros) intPart = "0" + intPart;
    number = grouping ? groupDigits(intPart, r.group) : intPart;
    // The separator appears whenever the pattern had a point, even if every decimal digit was
    // dropped: 0.# on 3 gives 3 followed by the separator.
    if (seenDecimal) number += kDecimal + decPart;
    return prefix + number + suffix;
}

}  // namespace

// The digits come from value::formatNumber, with its '.' swapped for the regional decimal
// separator.
std::string accessNumberText(double value, const RegionalSettings& r) {
    std::string s = value::formatNumber(value);
    for (char& c : s)
        if (c == '.') c = r.decimal;
    return s;
}

std::string formatAccessNumber(double value, std::string_view pattern, const RegionalSettings& r) {
    // An empty pattern and General Number both give the plain conversion text.
    if (pattern.empty() || equalsIgnoreCase(pattern, "General Number")) return accessNumberText(value, r);
    for (const Named& n : kNamed) {
        // A number name recurses with its resolved pattern; for example, Percent becomes 0.00%.
        if (!n.date && equalsIgnoreCase(pattern, n.name)) return formatAccessNumber(value, patternOf(n, r), r);
    }
    if (equalsIgnoreCase(pattern, "Yes/No")) return value != 0 ? "Yes" : "No";
    if (equalsIgnoreCase(pattern, "True/False")) return value != 0 ? "True" : "False";
    if (equalsIgnoreCase(pattern, "On/Off")) return value != 0 ? "On" : "Off";
    const std::vector<std::string> s = sections(pattern);
    // The second section is for negatives and receives the absolute value, so no minus appears
    // unless its literals add one. The third section is for zero, and an empty section falls back
    // to the first.
    if (value < 0 && s.size() >= 2 && !s[1].empty()) return numberSection(-value, s[1], r);
    if (value == 0 && s.size() >= 3 && !s[2].empty()) return numberSection(0, s[2], r);
    const std::string text = numberSection(std::fabs(value), s[0], r);
    // Adds a minus only when the first-section text shows a nonzero digit, so -0.001 with 0.00
    // gives 0.00, not -0.00.
    const bool allZero = text.find_first_of("123456789") == std::string::npos;
    return value < 0 && !allZero ? "-" + text : text;
}

std::string formatAccessDate(double serial, std::string_view p, const RegionalSettings& r) {
    // A serial that fromSerial rejects comes back as plain number text instead of a date.
    const std::optional<DateParts> parts = fromSerial(serial);
    if (!parts) return accessNumberText(serial, r);
    const DateParts& d = *parts;
    for (const Named& n : kNamed) {
        // A date name recurses with its resolved pattern, so General Date's fixed pattern "c" then
        // goes through the c token.
        if (n.date && equalsIgnoreCase(p, n.name)) return formatAccessDate(serial, patternOf(n, r), r);
    }
    // An AM/PM or A/P marker anywhere in the pattern puts h and hh on a 12-hour clock, where both
    // 0 and 12 show as 12 and 13 shows as 1.
    const bool twelveHour = [&] {
        for (std::size_t i = 0; i < p.size(); ++i) {
            if (startsWithIgnoreCase(p, i, "am/pm") || startsWithIgnoreCase(p, i, "a/p")) return true;
        }
        return false;
    }();
    const int hour = twelveHour ? (d.hour % 12 == 0 ? 12 : d.hour % 12) : d.hour;
    const int weekday = weekdaySunday(serial);  // 1 = Sunday
    std::string out;
    // Each run of one letter, ignoring case, is a single token of length n, so dddd is one
    // day-name token rather than four days.
    for (std::size_t i = 0; i < p.size();) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        if (p[i] == '"') {
            const std::size_t end = p.find('"', i + 1);
            // Quoted text is copied without its quotes, and an unclosed quote takes the rest of
            // the pattern.
            out += p.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
            i = end == std::string_view::npos ? p.size() : end + 1;
            continue;
        }
        if (p[i] == '\\' && i + 1 < p.size()) {
            out += p[i + 1];
            i += 2;
            continue;
        }
        if (startsWithIgnoreCase(p, i, "am/pm")) {
            // The case of the marker's first letter decides the output case: AM/PM gives PM, am/pm
            // gives pm.
            const bool upper = std::isupper(static_cast<unsigned char>(p[i]));
            out += d.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
            i += 5;
            continue;
        }
        if (startsWithIgnoreCase(p, i, "a/p")) {
            const bool upper = std::isupper(static_cast<unsigned char>(p[i]));
            out += d.hour < 12 ? (upper ? "A" : "a") : (upper ? "P" : "p");
            i += 3;
            continue;
        }
        const std::size_t n = runLength(p, i);
        switch (c) {
            // d and dd give the day number, ddd and dddd the regional day names indexed by
            // weekday, ddddd the short date, and six or more the long date.
            case 'd':
                if (n == 1)
                    out += std::to_string(d.day);
                else if (n == 2)
                    out += twoDigits(d.day);
                else if (n == 3)
                    out += r.daysShort[weekday - 1];
                else if (n == 4)
                    out += r.days[weekday - 1];
                else if (n == 5)
                    out += formatAccessDate(serial, r.shortDate, r);
                else
                    out += formatAccessDate(serial, r.longDate, r);
                break;
            case 'm':
                // An m or mm run beside an h or s token means minutes, so hh:mm shows minutes
                // while mm/dd shows the month. mmm and longer runs always give month names.
                if (n <= 2 && (containsTimeToken(p, i, true) || containsTimeToken(p, i + n, false)))
                    out += n == 1 ? std::to_string(d.minute) : twoDigits(d.minute);
                else if (n == 1)
                    out += std::to_string(d.month);
                else if (n == 2)
                    out += twoDigits(d.month);
                else if (n == 3)
                    out += r.months.abbreviated[d.month - 1];
                else
                    out += r.months.full[d.month - 1];
                break;
            case 'y':
                // A single y gives the day of the year: 1 February gives 32.
                if (n == 1)
                    out += std::to_string(dayNumber(d.year, d.month, d.day) - dayNumber(d.year, 1, 1) + 1);
                else if (n <= 3)
                    out += twoDigits(d.year % 100);
                else
                    out += std::to_string(d.year);
                break;
            case 'h':
                out += n == 1 ? std::to_string(hour) : twoDigits(hour);
                break;
            case 'n':
                out += n == 1 ? std::to_string(d.minute) : twoDigits(d.minute);
                break;
            case 's':
                out += n == 1 ? std::to_string(d.second) : twoDigits(d.second);
                break;
            case 'q':
                // Quarter from the month: May (5) gives 4/3+1 = 2.
                out += std::to_string((d.month - 1) / 3 + 1);
                break;
            case 'w':
                if (n == 1) {
                    out += std::to_string(weekday);
                } else {
                    // ww counts weeks that start on Sunday, and week 1 is the one holding 1
                    // January. offset counts that week's days before 1 January: with 1 January on
                    // a Wednesday, offset is 3, so 4 January is week 1 and 5 January week 2.
                    const std::int64_t day = dayNumber(d.year, d.month, d.day);
                    const std::int64_t jan1 = dayNumber(d.year, 1, 1);
                    const int offset = weekdaySunday(static_cast<double>(jan1)) - 1;
                    out += std::to_string((day - jan1 + offset) / 7 + 1);
                }
                break;
            case 'c':
                out += generalDate(serial, d, r);
                break;
            case '/':
                // Each '/' or ':' in the run becomes the regional separator, so // gives two of
                // them.
                out.append(n, r.dateSeparator);
                break;
            case ':':
                out.append(n, r.timeSeparator);
                break;
            default:
                // Any other run of characters is copied as it is.
                out.append(p.substr(i, n));
                break;
        }
        i += n;
    }
    return out;
}

// Integers print in plain decimal. A float prints in General Date form only when value::isDate
// marks it and fromSerial accepts it; otherwise it gets the plain number text. Every other type
// comes from value::text.
std::string accessText(sqlite3_value* v, const RegionalSettings& r) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            if (value::isDate(v) && fromSerial(sqlite3_value_double(v)))
                return formatAccessDate(sqlite3_value_double(v), "General Date", r);
            return accessNumberText(sqlite3_value_double(v), r);
        default:
            return value::text(v);
    }
}

namespace {

bool isTextPattern(std::string_view p) {
    // A pattern is text if it contains @ or &, or is exactly <, > or ! on its own.
    return p.find_first_of("@&") != std::string_view::npos || p == "<" || p == ">" || p == "!";
}

// A text pattern section: @ and & take the text's characters, from the
// right (or from the left after "!"); characters left over stand before
// the first placeholder (after the last with "!"). < and > change case.
std::string formatTextSection(const std::string& text, std::string_view p, JetSortOrder order) {
    // Splits the text into UTF-8 characters so each slot takes a whole character.
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        jet::utf8::decode(text, i);
        chars.push_back(text.substr(start, i - start));
    }
    bool fromLeft = false;
    bool lower = false;
    bool upper = false;
    std::vector<std::string> pieces;  // pattern literals, with "\x01@"/"\x01&" for placeholders
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '!') {
            fromLeft = true;
        } else if (c == '<') {
            lower = true;
        } else if (c == '>') {
            upper = true;
        } else if (c == '@' || c == '&') {
            // The \x01 prefix tells placeholders apart from quoted or escaped @ and &, which
            // become ordinary one-character literal pieces.
            pieces.push_back(std::string("\x01") + c);
        } else if (c == '"') {
            const std::size_t end = p.find('"', i + 1);
            pieces.emplace_back(p.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            i = end == std::string_view::npos ? p.size() : end;
        } else if (c == '\\' && i + 1 < p.size()) {
            pieces.emplace_back(1, p[++i]);
        } else {
            pieces.emplace_back(1, c);
        }
    }
    std::size_t slots = 0;
    for (const std::string& piece : pieces) slots += piece.size() == 2 && piece[0] == '\x01';
    std::string out;
    if (slots == 0) {
        out = text;
    } else {
        // Which character each slot takes: from the left, or right-aligned.
        const std::size_t n = chars.size();
        std::string rest;
        std::size_t next = 0;
        // Right-aligned fill: characters beyond the slot count are written before the first
        // placeholder, and the last characters fill the slots.
        if (!fromLeft && n > slots) {
            for (std::size_t k = 0; k < n - slots; ++k) rest += chars[k];
            next = n - slots;
        }
        // Text shorter than the slots leaves the first slots empty: @@@@ on ab gives two blanks
        // then ab, while & slots add nothing.
        const std::size_t blanks = !fromLeft && n < slots ? slots - n : 0;
        std::size_t slot = 0;
        bool restWritten = false;
        for (const std::string& piece : pieces) {
            if (!(piece.size() == 2 && piece[0] == '\x01')) {
                out += piece;
                continue;
            }
            if (!restWritten) {
                out += rest;
                restWritten = true;
            }
            // With ! there are no leading blanks; the empty slots are the trailing ones, so !@@@@
            // on ab gives ab and then two blanks.
            const bool empty = slot < blanks || next >= n;
            if (empty) {
                if (piece[1] == '@') out += ' ';
            } else {
                out += chars[next++];
            }
            ++slot;
        }
        for (; next < n; ++next) out += chars[next];  // "!": what did not fit follows
    }
    // The case change applies to the whole result, literals included, and < takes effect when both
    // < and > are given.
    if (lower) return jetLowerText(out, order);
    if (upper) return jetUpperText(out, order);
    return out;
}

// The literal text of a section for Null or "" (its quoted and \ parts).
std::string literalSection(std::string_view p) {
    // Removes only quotes and backslashes; placeholders and every other character are copied
    // unchanged.
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '"') {
            const std::size_t end = p.find('"', i + 1);
            out += p.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
            i = end == std::string_view::npos ? p.size() : end;
        } else if (p[i] == '\\' && i + 1 < p.size()) {
            out += p[++i];
        } else {
            out += p[i];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> formatAccessValue(sqlite3_value* v, std::string_view pattern, JetSortOrder order,
                                             const RegionalSettings& regional, std::string& error) {
    // The sections split here serve the text and Null cases; formatAccessNumber splits number
    // patterns again itself.
    const std::vector<std::string> parts = sections(pattern);
    if (isTextPattern(pattern)) {
        // Text: the first section for text, the second for Null and "".
        const std::string text = value::isNull(v) ? std::string() : accessText(v, regional);
        // An empty text, from Null or "", takes the second section's literal when there is one.
        // Otherwise Null gives nullopt with error left untouched, and "" goes through the first
        // section.
        if (text.empty() && parts.size() >= 2) return literalSection(parts[1]);
        if (value::isNull(v)) return std::nullopt;
        return formatTextSection(text, parts[0], order);
    }
    if (value::isNull(v)) {
        // Number and date patterns use the fourth section for Null.
        if (parts.size() >= 4) return literalSection(parts[3]);  // the section for Null
        return std::nullopt;
    }
    // Recognising number names matters because their letters can look like date tokens: Standard
    // contains d, and without this check looksLikeDatePattern would send it to date formatting.
    bool namedNumber = equalsIgnoreCase(pattern, "General Number") || equalsIgnoreCase(pattern, "Yes/No") ||
                       equalsIgnoreCase(pattern, "True/False") || equalsIgnoreCase(pattern, "On/Off");
    bool namedDate = false;
    for (const Named& n : kNamed) {
        if (equalsIgnoreCase(pattern, n.name)) (n.date ? namedDate : namedNumber) = true;
    }
    if (namedDate || (!namedNumber && looksLikeDatePattern(pattern))) {
        // A value that is not an accepted date comes back unchanged if it is text; otherwise error
        // is set and the result is nullopt.
        if (const auto d = value::date(v); d && fromSerial(*d)) return formatAccessDate(*d, pattern, regional);
        if (sqlite3_value_type(v) == SQLITE_TEXT) return value::text(v);
        error = "'" + value::text(v) + "' is not a date";
        return std::nullopt;
    }
    // With no pattern, a value marked as a date gets its General Date conversion text.
    if (pattern.empty() && value::isDate(v)) return accessText(v, regional);
    // Text is read as a number only when a pattern is given. With no pattern, text comes back as
    // it is, as does any value that value::number cannot read.
    if (sqlite3_value_type(v) != SQLITE_TEXT || !pattern.empty()) {
        if (const auto n = value::number(v)) return formatAccessNumber(*n, pattern, regional);
    }
    return value::text(v);
}

}  // namespace jetsql
