#include "jetsql/JetSqliteValue.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "jetsql/values/CurrencyValue.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/values/SqliteValue.h"
#include "jet/types/Utf8.h"

namespace jetsql {

namespace {

using jet::ColumnType;

[[noreturn]] void refuse(const jet::Column& column, const std::string& what) {
    throw ValueError("column '" + column.name + "': " + what);
}

std::string describe(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_BLOB:
            return "a binary value";
        case SQLITE_TEXT:
            return "'" + std::string(value::textView(v)) + "'";
        default:
            return value::text(v);
    }
}

double numberFor(sqlite3_value* v, const jet::Column& column) {
    if (auto n = value::number(v)) return *n;
    const std::string_view text = value::textView(v);
    if (text == "True" || text == "true" || text == "TRUE") return -1;
    if (text == "False" || text == "false" || text == "FALSE") return 0;
    refuse(column, describe(v) + " is not a number (type mismatch)");
}

int64_t wholeFor(sqlite3_value* v, const jet::Column& column, int64_t low, int64_t high) {
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const int64_t n = sqlite3_value_int64(v);
        if (n < low || n > high)
            refuse(column, std::to_string(n) + " does not fit a " + jet::typeName(column.typeByte) + " (overflow)");
        return n;
    }
    const double d = value::roundHalfEven(numberFor(v, column), 0);
    if (!std::isfinite(d) || d < static_cast<double>(low) || d > static_cast<double>(high))
        refuse(column, describe(v) + " does not fit a " + jet::typeName(column.typeByte) + " (overflow)");
    return static_cast<int64_t>(d);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

jet::Guid guidFor(sqlite3_value* v, const jet::Column& column) {
    if (sqlite3_value_type(v) == SQLITE_BLOB && sqlite3_value_bytes(v) == 16) {
        jet::Guid g;
        std::memcpy(g.bytes.data(), sqlite3_value_blob(v), 16);
        return g;
    }
    std::string_view t = value::textView(v);
    if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
    // Text order of the 16 bytes; the first three groups are stored little-endian.
    static constexpr int kStored[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    jet::Guid g;
    size_t pos = 0;
    for (int i = 0; i < 16; ++i) {
        if (pos < t.size() && t[pos] == '-' && (pos == 8 || pos == 13 || pos == 18 || pos == 23)) ++pos;
        if (pos + 2 > t.size()) refuse(column, describe(v) + " is not a GUID");
        const int hi = hexDigit(t[pos]), lo = hexDigit(t[pos + 1]);
        if (hi < 0 || lo < 0) refuse(column, describe(v) + " is not a GUID");
        g.bytes[static_cast<size_t>(kStored[i])] = static_cast<uint8_t>(hi * 16 + lo);
        pos += 2;
    }
    if (pos != t.size()) refuse(column, describe(v) + " is not a GUID");
    return g;
}

// An extended date keeps all seven decimals when it comes as its own text;
// any other date (a serial, a date literal's text) is taken to the second.
jet::ExtDateTime extDateTimeFor(sqlite3_value* v, const jet::Column& column) {
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        if (auto x = jet::parseExtDateTime(value::textView(v))) return *x;
    const auto serial = value::date(v);
    const auto parts = serial ? fromSerial(*serial) : std::nullopt;
    if (!parts) refuse(column, describe(v) + " is not a date (type mismatch)");
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", parts->year, parts->month, parts->day,
                  parts->hour, parts->minute, parts->second);
    if (auto x = jet::parseExtDateTime(text)) return *x;
    refuse(column, describe(v) + " is outside the years 1 to 9999");
}

jet::Value textFor(sqlite3_value* v, const jet::Column& column) {
    std::string text = sqlite3_value_type(v) == SQLITE_TEXT || sqlite3_value_type(v) == SQLITE_BLOB
                           ? std::string(value::textView(v))
                           : value::text(v);
    if (column.type() == ColumnType::Text && column.length > 0) {
        const size_t limit = column.length / 2;  // Jet 4 stores two bytes a character
        const size_t chars = jet::utf8::length(text);
        if (chars > limit)
            refuse(column, "a text of " + std::to_string(chars) + " characters does not fit its " +
                               std::to_string(limit) + " (the field is too small)");
    }
    return text;
}

}  // namespace

std::string sqliteDeclaration(const jet::Column& column) {
    switch (column.valueType()) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::BigInt:
        case ColumnType::Complex:
            // Numbers never meet the collation, but the statements compare
            // and sort every column COLLATE JETTEXT: declared alike, an
            // ORDER BY or GROUP BY on a number column reaches the index
            // plans.
            return "INTEGER COLLATE JETTEXT";
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime:
        case ColumnType::Numeric:
            return "REAL COLLATE JETTEXT";
        case ColumnType::Text:
        case ColumnType::Memo:
        case ColumnType::Guid:
        case ColumnType::ExtendedDateTime:
            return "TEXT COLLATE JETTEXT";
        case ColumnType::Binary:
        case ColumnType::Ole:
            return "BLOB";
    }
    return "";
}

double sqliteDoubleOf(const jet::Decimal& value) {
    const double d = static_cast<double>(value.magnitude) / std::pow(10.0, value.scale);
    return value.negative ? -d : d;
}

void resultJetValue(sqlite3_context* ctx, const jet::Value& value) {
    std::visit(
        [ctx](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                sqlite3_result_null(ctx);
            else if constexpr (std::is_same_v<T, bool>)
                sqlite3_result_int(ctx, v ? -1 : 0);
            else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> ||
                               std::is_same_v<T, int64_t>)
                sqlite3_result_int64(ctx, v);
            else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                sqlite3_result_double(ctx, v);
            else if constexpr (std::is_same_v<T, jet::Currency>)
                value::resultCurrency(ctx, static_cast<double>(v.units) / 10000.0);
            else if constexpr (std::is_same_v<T, jet::DateTime>)
                value::resultDate(ctx, v.days);
            else if constexpr (std::is_same_v<T, std::string>)
                sqlite3_result_text(ctx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else if constexpr (std::is_same_v<T, jet::Bytes>)
                sqlite3_result_blob(ctx, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else if constexpr (std::is_same_v<T, jet::Guid>) {
                const std::string text = jet::formatGuid(v);
                sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<T, jet::Decimal>) {
                sqlite3_result_double(ctx, sqliteDoubleOf(v));
            } else if constexpr (std::is_same_v<T, jet::ExtDateTime>) {
                const std::string text = jet::formatExtDateTime(v);
                sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<T, jet::ComplexKey>)
                sqlite3_result_int64(ctx, v.id);
        },
        value);
}

jet::Value jetValueOf(sqlite3_value* v, const jet::Column* column) {
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL) return {};
    if (column) {
        switch (column->type()) {
            case ColumnType::Boolean:
                if (type == SQLITE_INTEGER) return sqlite3_value_int64(v) != 0;
                break;
            case ColumnType::Byte:
            case ColumnType::Integer:
            case ColumnType::Long:
                if (type == SQLITE_INTEGER) {
                    const int64_t n = sqlite3_value_int64(v);
                    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int32_t>(n);
                    return n;
                }
                break;
            case ColumnType::Currency:
                if (int64_t units = 0; type == SQLITE_INTEGER &&
                                       !__builtin_mul_overflow(sqlite3_value_int64(v), value::kCurrencyUnitsPerOne, &units))
                    return jet::Currency{units};
                if (type == SQLITE_FLOAT)
                    if (const auto units = value::currencyUnits(sqlite3_value_double(v))) return jet::Currency{*units};
                break;
            case ColumnType::DateTime:
                if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return jet::DateTime{sqlite3_value_double(v)};
                break;
            case ColumnType::ExtendedDateTime:
                if (type == SQLITE_TEXT)
                    if (auto x = jet::parseExtDateTime(value::textView(v))) return *x;
                break;
            default:
                break;
        }
    }
    switch (type) {
        case SQLITE_INTEGER:
            return static_cast<int64_t>(sqlite3_value_int64(v));
        case SQLITE_FLOAT:
            return sqlite3_value_double(v);
        case SQLITE_BLOB: {
            const auto* p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
            return jet::Bytes(p, p + sqlite3_value_bytes(v));
        }
        default:
            return std::string(value::textView(v));
    }
}

jet::Value valueForColumn(sqlite3_value* v, const jet::Column& column) {
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        if (column.type() == ColumnType::Boolean) return false;  // Yes/No has no null: it lives in the null mask
        return {};
    }
    switch (column.type()) {
        case ColumnType::Boolean:
            return numberFor(v, column) != 0;
        case ColumnType::Byte:
            return static_cast<uint8_t>(wholeFor(v, column, 0, 255));
        case ColumnType::Integer:
            return static_cast<int16_t>(wholeFor(v, column, INT16_MIN, INT16_MAX));
        case ColumnType::Long:
            return static_cast<int32_t>(wholeFor(v, column, INT32_MIN, INT32_MAX));
        case ColumnType::BigInt:
            return static_cast<int64_t>(
                wholeFor(v, column, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
        case ColumnType::Currency: {
            if (int64_t units = 0; sqlite3_value_type(v) == SQLITE_INTEGER &&
                                   !__builtin_mul_overflow(sqlite3_value_int64(v), value::kCurrencyUnitsPerOne, &units))
                return jet::Currency{units};
            const auto units = value::currencyUnits(numberFor(v, column));
            if (!units) refuse(column, describe(v) + " does not fit a Currency (overflow)");
            return jet::Currency{*units};
        }
        case ColumnType::Single:
            return static_cast<float>(numberFor(v, column));
        case ColumnType::Double:
            return numberFor(v, column);
        case ColumnType::DateTime: {
            if (auto d = value::date(v)) return jet::DateTime{*d};
            refuse(column, describe(v) + " is not a date (type mismatch)");
        }
        case ColumnType::ExtendedDateTime:
            return extDateTimeFor(v, column);
        case ColumnType::Text:
        case ColumnType::Memo:
            return textFor(v, column);
        case ColumnType::Binary:
        case ColumnType::Ole: {
            const auto* p = static_cast<const uint8_t*>(sqlite3_value_blob(v));
            jet::Bytes bytes(p, p + sqlite3_value_bytes(v));
            if (column.type() == ColumnType::Binary && column.length > 0 && bytes.size() > column.length)
                refuse(column, std::to_string(bytes.size()) + " bytes do not fit its " + std::to_string(column.length));
            return bytes;
        }
        case ColumnType::Guid:
            return guidFor(v, column);
        case ColumnType::Numeric: {
            const double d = numberFor(v, column);
            const double scaled = value::roundHalfEven(std::fabs(d) * std::pow(10.0, column.scale), 0);
            if (!std::isfinite(scaled) || scaled >= std::pow(10.0, column.precision))
                refuse(column, describe(v) + " does not fit its precision (overflow)");
            jet::Decimal dec;
            dec.negative = d < 0;
            dec.magnitude = static_cast<unsigned __int128>(scaled);
            dec.precision = column.precision;
            dec.scale = column.scale;
            return dec;
        }
        default:
            break;
    }
    refuse(column, "columns of type " + jet::typeName(column.typeByte) + " cannot be written");
}

}  // namespace jetsql
