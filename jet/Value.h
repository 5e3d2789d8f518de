// Value: one typed column value read from a Jet row.
//
// A Value is a std::variant; std::monostate is SQL NULL. Each column type
// maps to exactly one alternative (see valueKindOf): Text and Memo both give
// std::string (UTF-8), Binary and OLE both give Bytes. Currency, Numeric and
// Date/Time keep the stored representation so nothing is lost on a round trip;
// the helpers below turn them into exact text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "jet/types/ColumnType.h"

namespace jet {

using Bytes = std::vector<uint8_t>;

struct Currency {
    int64_t units;  // ten-thousandths
    bool operator==(const Currency&) const = default;
};

struct DateTime {
    double days;  // since 1899-12-30; the fraction's magnitude is the time of day
    bool operator==(const DateTime&) const = default;
};

struct Decimal {
    bool negative = false;
    unsigned __int128 magnitude = 0;
    uint8_t precision = 0;
    uint8_t scale = 0;
    bool operator==(const Decimal&) const = default;
};

struct Guid {
    std::array<uint8_t, 16> bytes{};
    bool operator==(const Guid&) const = default;
};

// The days of 9999-12-31 and the ticks of one day.
constexpr int64_t kLastExtDay = 3652058;
constexpr int64_t kTicksPerDay = 864000000000;

struct ExtDateTime {
    int64_t days = 0;   // since 0001-01-01, at most kLastExtDay
    int64_t ticks = 0;  // 100-nanosecond units since midnight, below kTicksPerDay
    bool operator==(const ExtDateTime&) const = default;
};

struct ComplexKey {
    int32_t id;
    bool operator==(const ComplexKey&) const = default;
};

using Value = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, float, double, Currency, DateTime,
                           std::string, Bytes, Guid, Decimal, ExtDateTime, ComplexKey>;

inline bool isNull(const Value& v) {
    return std::holds_alternative<std::monostate>(v);
}

struct CivilTime {
    int64_t year;
    int month, day, hour, minute, second;
};

// Jet's date to calendar date and time, rounded to the nearest second.
CivilTime toCivil(DateTime d);
// "YYYY-MM-DDTHH:MM:SS"
std::string formatDateTime(DateTime d);
void appendDateTime(DateTime d, std::string& out);
// "YYYY-MM-DDTHH:MM:SS" plus ".fffffff" (trailing zeros dropped) when the time has a fraction.
std::string formatExtDateTime(const ExtDateTime& d);
// The inverse of formatExtDateTime: "YYYY-MM-DD", then optionally "THH:MM:SS"
// (or a space for the T) and up to seven decimals; nullopt for anything else,
// a calendar date that does not exist included.
std::optional<ExtDateTime> parseExtDateTime(std::string_view text);
// Exact decimal text: "-12.3400" keeps the value's scale.
std::string formatCurrency(Currency c);
void appendCurrency(Currency c, std::string& out);
std::string formatDecimal(const Decimal& d);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", the first three groups little-endian as Windows shows them.
std::string formatGuid(const Guid& g);

}  // namespace jet
