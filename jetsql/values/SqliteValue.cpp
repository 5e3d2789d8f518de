#include "jetsql/values/SqliteValue.h"

#include "jetsql/values/JetDate.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace jetsql::value {

std::string_view textView(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_value_bytes(v))};
}

std::string formatNumber(double value) {
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s(buf);
    const std::size_t e = s.find('E');
    std::string mantissa = s.substr(0, e);
    std::string exponent = e == std::string::npos ? "" : s.substr(e);
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    if (!exponent.empty()) {
        // E+020 -> E+20, as VBA prints
        std::string digits = exponent.substr(2);
        while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
        exponent = exponent.substr(0, 2) + digits;
    }
    return mantissa + exponent;
}

std::string text(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return formatNumber(sqlite3_value_double(v));
        default:
            return std::string(textView(v));
    }
}

std::optional<double> parseNumber(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    if (s.empty()) return std::nullopt;
    std::string buf(s);
    if (buf.front() == '+') buf.erase(0, 1);
    if (buf.find('.') == std::string::npos) {
        const std::size_t comma = buf.find(',');
        if (comma != std::string::npos && buf.find(',', comma + 1) == std::string::npos) buf[comma] = '.';
    }
    double out = 0;
    const auto res = std::from_chars(buf.data(), buf.data() + buf.size(), out);
    if (res.ec != std::errc() || res.ptr != buf.data() + buf.size()) return std::nullopt;
    return out;
}

std::optional<double> number(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return static_cast<double>(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        case SQLITE_TEXT:
            if (isEmpty(v)) return 0.0;
            return parseNumber(textView(v));
        default:
            return std::nullopt;
    }
}

std::optional<double> date(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return number(v);
        case SQLITE_TEXT: {
            const std::string_view t = textView(v);
            if (auto d = parseDateText(t, DateTextOrder::DayMonthYear)) return d;
            return parseNumber(t);
        }
        default:
            return std::nullopt;
    }
}

double roundHalfEven(double value, int digits) {
    if (!std::isfinite(value)) return value;
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    const double lower = std::floor(scaled);
    const double fraction = scaled - lower;
    // A tie within the noise of the multiplication rounds to even.
    const double noise = 1e-9 * std::max(1.0, std::fabs(scaled)) * 1e-3;
    double rounded;
    if (std::fabs(fraction - 0.5) <= noise) {
        rounded = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    } else {
        rounded = fraction < 0.5 ? lower : lower + 1;
    }
    return rounded / scale;
}

void resultText(sqlite3_context* ctx, std::string_view t) {
    sqlite3_result_text(ctx, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
}

void resultDate(sqlite3_context* ctx, double serial) {
    sqlite3_result_double(ctx, serial);
    sqlite3_result_subtype(ctx, kDateSubtype);
}

void resultCurrency(sqlite3_context* ctx, double amount) {
    sqlite3_result_double(ctx, amount);
    sqlite3_result_subtype(ctx, kCurrencySubtype);
}

void resultEmpty(sqlite3_context* ctx) {
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
    sqlite3_result_subtype(ctx, kEmptySubtype);
}

bool fitsOneValue(sqlite3_context* ctx, double bytes, std::string_view what) {
    const int limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    if (bytes <= limit) return true;
    resultError(ctx, std::string(what) + ": the result would take " + formatNumber(bytes) + " bytes, more than the " +
                         std::to_string(limit) + " bytes one value may hold");
    return false;
}

void resultError(sqlite3_context* ctx, const std::string& message) {
    sqlite3_result_error(ctx, message.c_str(), static_cast<int>(message.size()));
}

void resultNumber(sqlite3_context* ctx, double v) {
    if (v == std::trunc(v) && std::fabs(v) < 9.2e18) {
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
    } else {
        sqlite3_result_double(ctx, v);
    }
}

}  // namespace jetsql::value
