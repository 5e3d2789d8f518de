/*
 * Turns the text a server returns for one cell into the jet::Value of the column's Jet type. A
 * missing cell gives an empty Value. Text that fails to parse or is out of the type's range throws
 * std::invalid_argument through unreadable, naming the column and up to 40 characters of the
 * value. Small parsers cover whole numbers, fixed-point decimals, GUIDs, hex bytes and ISO-like
 * date-times.
 */
#include "servers/ServerValues.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kavro::servers {
namespace {

using jet::ColumnType;

// Only the first 40 characters go into the message, so a long value does not flood it.
[[noreturn]] void unreadable(const jet::ColumnSpec& column, const std::string& text) {
    throw std::invalid_argument("column " + column.name + ": the server's value '" + text.substr(0, 40) +
                                "' does not read as " + jet::typeName(static_cast<std::uint8_t>(column.type)));
}

// 1970-01-01 is day 0; Howard Hinnant's days_from_civil.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Digits of a decimal text at `scale` places; nullopt for other text or an
// overflow of 96 bits.
std::optional<jet::Decimal> parseDecimal(const std::string& text, std::uint8_t precision, std::uint8_t scale) {
    jet::Decimal d;
    d.precision = precision;
    d.scale = scale;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    bool digits = false, point = false;
    int decimals = 0;
    bool roundUp = false, rounded = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return std::nullopt;
        digits = true;
        // Digits beyond `scale` places are not kept, and only the first of them decides rounding,
        // half up. "1.235" at scale 2 gives 123, then 124, read as 1.24.
        if (point && decimals == scale) {
            if (!rounded) roundUp = c >= '5';
            rounded = true;
            continue;
        }
        if (point) ++decimals;
        d.magnitude = d.magnitude * 10 + static_cast<unsigned>(c - '0');
    }
    if (!digits) return std::nullopt;
    // Missing decimal places are filled with zeros: "1.5" at scale 2 becomes 150.
    for (; decimals < scale; ++decimals) d.magnitude *= 10;
    if (roundUp) d.magnitude += 1;
    // Any bits above the lowest 96 make the value too large.
    if (d.magnitude >> 96) return std::nullopt;
    // A zero is never negative, so "-0.00" gives plain 0.
    if (d.magnitude == 0) d.negative = false;
    return d;
}

std::optional<jet::Guid> parseGuid(std::string text) {
    // Accepts either the braced 38-character form or the bare 36-character form. The dash check
    // only requires 32 hex digits to remain once dashes are removed.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::string hex;
    for (char c : text)
        if (c != '-') hex += c;
    if (hex.size() != 32) return std::nullopt;
    std::uint8_t canonical[16];
    for (int i = 0; i < 16; ++i) {
        char* end = nullptr;
        const std::string pair = hex.substr(static_cast<std::size_t>(i) * 2, 2);
        canonical[i] = static_cast<std::uint8_t>(std::strtoul(pair.c_str(), &end, 16));
        if (end != pair.c_str() + 2) return std::nullopt;
    }
    // The first three groups are stored little-endian, as Windows keeps a GUID.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    jet::Guid g;
    for (int i = 0; i < 16; ++i) g.bytes[static_cast<std::size_t>(i)] = canonical[order[i]];
    return g;
}

std::optional<jet::Bytes> parseHex(const std::string& text) {
    // Only a lowercase "0x" is removed. An empty text gives an empty byte string.
    std::string hex = text.rfind("0x", 0) == 0 ? text.substr(2) : text;
    if (hex.size() % 2) return std::nullopt;
    jet::Bytes bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        const int high = nibble(hex[i]), low = nibble(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::optional<std::int64_t> parseWhole(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // errno catches values outside long long, and *end rejects any trailing character, a space
    // among them.
    if (errno || *end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<jet::DateTime> parseDateTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%n", &year, &month, &day, &used) != 3) return std::nullopt;
    double fraction = 0;
    if (static_cast<std::size_t>(used) < text.size()) {
        int more = 0;
        // Exactly one space or 'T' separates date from time. A time part, once started, must have
        // hours, minutes and seconds.
        if (std::sscanf(text.c_str() + used, "%*1[ T]%d:%d:%d%n", &hour, &minute, &second, &more) != 3)
            return std::nullopt;
        const std::string rest = text.substr(static_cast<std::size_t>(used + more));
        if (!rest.empty()) {
            if (rest.front() != '.') return std::nullopt;
            fraction = std::strtod(("0" + rest).c_str(), nullptr);
        }
    }
    // Each day is checked only against 31, not against its month's length.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // The result counts days from the day 25569 days before 1970-01-01. "1970-01-01 12:00:00"
    // gives 25569 plus a time of 0.5, so 25569.5.
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + 25569;
    const double milliseconds = std::round((hour * 3600.0 + minute * 60.0 + second + fraction) * 1000.0);
    const double time = milliseconds / 86400000.0;
    // A negative day number takes its time away from zero. Day -1 at 06:00 gives -1.25, not -0.75.
    return jet::DateTime{days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time};
}

jet::Value jetValueOf(const jet::ColumnSpec& column, const std::optional<std::string>& cell) {
    if (!cell) return {};
    const std::string& text = *cell;
    switch (column.type) {
        case ColumnType::Boolean:
            // Any nonzero whole number reads as true, so "1" and "-1" both do.
            if (text == "0") return false;
            if (auto n = parseWhole(text)) return *n != 0;
            unreadable(column, text);
        case ColumnType::Byte:
            if (auto n = parseWhole(text); n && *n >= 0 && *n <= 255) return static_cast<std::uint8_t>(*n);
            unreadable(column, text);
        case ColumnType::Integer:
            if (auto n = parseWhole(text); n && *n >= INT16_MIN && *n <= INT16_MAX)
                return static_cast<std::int16_t>(*n);
            unreadable(column, text);
        case ColumnType::Long:
            if (auto n = parseWhole(text); n && *n >= INT32_MIN && *n <= INT32_MAX)
                return static_cast<std::int32_t>(*n);
            unreadable(column, text);
        case ColumnType::BigInt:
            if (auto n = parseWhole(text)) return *n;
            unreadable(column, text);
        case ColumnType::Currency:
            // The text is read at four decimal places and the Currency holds those units: "12.5"
            // gives 125000.
            if (auto d = parseDecimal(text, 19, 4)) {
                const auto units = static_cast<std::int64_t>(d->magnitude);
                return jet::Currency{d->negative ? -units : units};
            }
            unreadable(column, text);
        case ColumnType::Numeric:
            if (auto d = parseDecimal(text, column.precision, column.scale)) return *d;
            unreadable(column, text);
        case ColumnType::Single:
            // The floating types are read with strtod alone, without the checks the other types
            // get.
            return static_cast<float>(std::strtod(text.c_str(), nullptr));
        case ColumnType::Double:
            return std::strtod(text.c_str(), nullptr);
        case ColumnType::DateTime:
            if (auto d = parseDateTime(text)) return *d;
            unreadable(column, text);
        case ColumnType::Guid:
            if (auto g = parseGuid(text)) return *g;
            unreadable(column, text);
        case ColumnType::Binary:
        case ColumnType::Ole:
            if (auto bytes = parseHex(text)) return *bytes;
            unreadable(column, text);
        // Text, Memo, extended date/time and any other type keep the server's text unchanged.
        default:
            return text;
    }
}

}  // namespace kavro::servers
