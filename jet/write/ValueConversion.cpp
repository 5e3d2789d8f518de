/*
 * Carries a value over to a column of a new type. convertForColumn switches on the target and
 * leans on two helpers: numberOf reads any numeric-like value as a double, and textOf renders a
 * value as text. Other targets accept only a value already of their own kind. Nulls pass through
 * untouched. Numeric targets receive a double (a bool for Boolean), and the width, range and
 * whole-number checks are left to the row writer.
 */
#include "jet/write/ValueConversion.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace jet {

namespace {

// Yes/No reads as -1 or 0, Currency as its units divided by 10000, a date as its day count, and a
// Decimal through its formatted text.
std::optional<double> numberOf(const Value& v) {
    if (auto* p = std::get_if<uint8_t>(&v)) return *p;
    if (auto* p = std::get_if<int16_t>(&v)) return *p;
    if (auto* p = std::get_if<int32_t>(&v)) return *p;
    if (auto* p = std::get_if<int64_t>(&v)) return double(*p);
    if (auto* p = std::get_if<bool>(&v)) return *p ? -1 : 0;
    if (auto* p = std::get_if<float>(&v)) return *p;
    if (auto* p = std::get_if<double>(&v)) return *p;
    if (auto* p = std::get_if<Currency>(&v)) return double(p->units) / 10000.0;
    if (auto* p = std::get_if<DateTime>(&v)) return p->days;
    if (auto* p = std::get_if<Decimal>(&v)) return std::stod(formatDecimal(*p));
    if (auto* p = std::get_if<std::string>(&v)) {
        // Only spaces are trimmed and one leading '+' is dropped; the whole remainder must parse
        // and be finite, so " +2.5 " gives 2.5, while "2.5x" and "inf" give nullopt.
        std::string_view s = *p;
        while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
        while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
        if (!s.empty() && s.front() == '+') s.remove_prefix(1);
        double d = 0;
        auto res = std::from_chars(s.data(), s.data() + s.size(), d);
        if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(d))
            return std::nullopt;
        return d;
    }
    return std::nullopt;
}

// to_chars with no format gives the shortest text that reads back to the same double.
std::string shortest(double d) {
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

std::optional<std::string> textOf(const Value& v) {
    if (auto* p = std::get_if<std::string>(&v)) return *p;
    if (auto* p = std::get_if<bool>(&v)) return std::string(*p ? "True" : "False");
    if (auto* p = std::get_if<uint8_t>(&v)) return std::to_string(*p);
    if (auto* p = std::get_if<int16_t>(&v)) return std::to_string(*p);
    if (auto* p = std::get_if<int32_t>(&v)) return std::to_string(*p);
    if (auto* p = std::get_if<int64_t>(&v)) return std::to_string(*p);
    // The float overload keeps the float's own shortest form, so 0.1f gives "0.1" rather than the
    // digits of its widened double.
    if (auto* p = std::get_if<float>(&v)) {
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, *p);
        return std::string(buf, res.ptr);
    }
    if (auto* p = std::get_if<double>(&v)) return shortest(*p);
    // Trailing zeros and then the point are dropped only when the text has a point: "12.5000"
    // gives "12.5", "3.0000" gives "3", and "100" stays as it is.
    if (auto* p = std::get_if<Currency>(&v)) {
        std::string s = formatCurrency(*p);
        while (s.find('.') != std::string::npos && (s.back() == '0' || s.back() == '.')) {
            const bool point = s.back() == '.';
            s.pop_back();
            if (point) break;
        }
        return s;
    }
    if (auto* p = std::get_if<Decimal>(&v)) return formatDecimal(*p);
    if (auto* p = std::get_if<Guid>(&v)) return formatGuid(*p);
    if (auto* p = std::get_if<DateTime>(&v)) {
        std::string s = formatDateTime(*p);
        // A time of exactly midnight leaves only the YYYY-MM-DD part.
        if (s.size() > 10 && s.substr(10) == "T00:00:00") s.resize(10);
        return s;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Value> convertForColumn(const Value& v, ColumnType target) {
    if (isNull(v)) return v;
    switch (target) {
        case ColumnType::Text:
        case ColumnType::Memo:
            if (auto s = textOf(v)) return Value(std::move(*s));
            return std::nullopt;
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::Currency:
        case ColumnType::Boolean:
            // A Currency value going into a Currency column is kept whole rather than passed
            // through a double.
            if (std::holds_alternative<Currency>(v) && target == ColumnType::Currency) return v;
            if (auto d = numberOf(v)) {
                // Any nonzero number becomes true, so -1, 2 and 0.5 all give Yes.
                if (target == ColumnType::Boolean) return Value(*d != 0);
                return Value(*d);
            }
            return std::nullopt;
        case ColumnType::DateTime:
            if (std::holds_alternative<DateTime>(v)) return v;
            // Text is refused for a date column even when it reads as a number.
            if (std::holds_alternative<std::string>(v)) return std::nullopt;
            if (auto d = numberOf(v)) return Value(DateTime{*d});
            return std::nullopt;
        case ColumnType::Binary:
        case ColumnType::Ole:
            if (std::holds_alternative<Bytes>(v)) return v;
            return std::nullopt;
        case ColumnType::Guid:
            if (std::holds_alternative<Guid>(v)) return v;
            return std::nullopt;
        case ColumnType::Numeric:
            if (std::holds_alternative<Decimal>(v)) return v;
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace jet
