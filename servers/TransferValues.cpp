#include "servers/TransferValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kavro::servers {
namespace {

using jet::ColumnType;

std::string hexOf(const jet::Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0xF];
    }
    return text;
}

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "12.3400" -> "12.34", "-0.00" -> "0", "5." -> "5".
std::string plainDecimal(std::string text) {
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    bool negative = !text.empty() && text.front() == '-';
    std::string digits = negative ? text.substr(1) : text;
    std::size_t lead = 0;
    while (lead + 1 < digits.size() && digits[lead] == '0' && digits[lead + 1] != '.') ++lead;
    digits.erase(0, lead);
    if (digits.empty() || digits == "0") return "0";
    return negative ? "-" + digits : digits;
}

std::string doubleText(double value) {
    if (value == 0) value = 0;  // -0 and 0 are one value
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

std::string floatText(float value) {
    if (value == 0) value = 0;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    return buffer;
}

// 1970-01-01 is day 0; Howard Hinnant's civil_from_days.
void civilFromDays(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2);
}

// An extended date's text at the microsecond: "YYYY-MM-DD HH:MM:SS.ffffff".
std::string extDateTimeText(const jet::ExtDateTime& value) {
    std::string text = jet::formatExtDateTime(value);
    if (text.size() > 10) text[10] = ' ';
    if (text.size() == 19) text += ".";
    while (text.size() < 26) text += '0';
    return text.substr(0, 26);
}

std::string serverDateText(const std::string& cell, std::size_t length) {
    std::string text = cell.substr(0, std::min(cell.size(), length));
    if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
    if (text.size() == 19) text += '.';
    while (text.size() < length) text += '0';
    return text;
}

}  // namespace

mssql::ParameterKind parameterKindOf(jet::ColumnType type) {
    switch (type) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::BigInt:
            return mssql::ParameterKind::Integer;
        case ColumnType::Single:
        case ColumnType::Double:
            return mssql::ParameterKind::Double;
        case ColumnType::Binary:
        case ColumnType::Ole:
            return mssql::ParameterKind::Binary;
        default:
            return mssql::ParameterKind::Text;
    }
}

std::string dateTimeText(jet::DateTime value) {
    const double whole = std::trunc(value.days);
    auto milliseconds = static_cast<std::int64_t>(std::llround(std::fabs(value.days - whole) * 86400000.0));
    auto day = static_cast<std::int64_t>(whole);
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        day += 1;
    }
    std::int64_t year = 0;
    unsigned month = 0, dayOfMonth = 0;
    civilFromDays(day - 25569, year, month, dayOfMonth);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02d:%02d:%02d.%03d", static_cast<long long>(year), month,
                  dayOfMonth, static_cast<int>(milliseconds / 3600000), static_cast<int>(milliseconds / 60000 % 60),
                  static_cast<int>(milliseconds / 1000 % 60), static_cast<int>(milliseconds % 1000));
    return buffer;
}

void stageValue(mssql::OdbcBatchInsert& insert, std::size_t parameter, jet::ColumnType, const jet::Value& value) {
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate> || std::is_same_v<V, jet::ComplexKey>) {
                insert.setNull(parameter);
            } else if constexpr (std::is_same_v<V, bool>) {
                insert.setInteger(parameter, v ? 1 : 0);
            } else if constexpr (std::is_integral_v<V>) {
                insert.setInteger(parameter, static_cast<std::int64_t>(v));
            } else if constexpr (std::is_floating_point_v<V>) {
                insert.setDouble(parameter, static_cast<double>(v));
            } else if constexpr (std::is_same_v<V, jet::Currency>) {
                insert.setText(parameter, jet::formatCurrency(v));
            } else if constexpr (std::is_same_v<V, jet::Decimal>) {
                insert.setText(parameter, jet::formatDecimal(v));
            } else if constexpr (std::is_same_v<V, jet::DateTime>) {
                insert.setText(parameter, dateTimeText(v));
            } else if constexpr (std::is_same_v<V, jet::ExtDateTime>) {
                insert.setText(parameter, extDateTimeText(v));
            } else if constexpr (std::is_same_v<V, jet::Guid>) {
                insert.setText(parameter, jet::formatGuid(v));
            } else if constexpr (std::is_same_v<V, std::string>) {
                insert.setText(parameter, v);
            } else if constexpr (std::is_same_v<V, jet::Bytes>) {
                insert.setBinary(parameter, v);
            }
        },
        value);
}

std::optional<std::string> comparisonText(jet::ColumnType type, const jet::Value& value) {
    if (jet::isNull(value) || std::holds_alternative<jet::ComplexKey>(value)) return std::nullopt;
    return std::visit(
        [&](const auto& v) -> std::optional<std::string> {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, bool>) {
                return v ? "1" : "0";
            } else if constexpr (std::is_same_v<V, float>) {
                return floatText(v);
            } else if constexpr (std::is_same_v<V, double>) {
                return type == ColumnType::Single ? floatText(static_cast<float>(v)) : doubleText(v);
            } else if constexpr (std::is_integral_v<V>) {
                return std::to_string(static_cast<std::int64_t>(v));
            } else if constexpr (std::is_same_v<V, jet::Currency>) {
                return plainDecimal(jet::formatCurrency(v));
            } else if constexpr (std::is_same_v<V, jet::Decimal>) {
                return plainDecimal(jet::formatDecimal(v));
            } else if constexpr (std::is_same_v<V, jet::DateTime>) {
                return dateTimeText(v);
            } else if constexpr (std::is_same_v<V, jet::ExtDateTime>) {
                return extDateTimeText(v);
            } else if constexpr (std::is_same_v<V, jet::Guid>) {
                std::string text = jet::formatGuid(v);
                return upper(text.substr(1, text.size() - 2));
            } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, jet::Bytes>) {
                return hexOf(v);
            } else {
                return std::nullopt;
            }
        },
        value);
}

std::optional<std::string> comparisonText(jet::ColumnType type, const std::optional<std::string>& cell) {
    if (!cell) return std::nullopt;
    const std::string& text = *cell;
    switch (type) {
        case ColumnType::Currency:
        case ColumnType::Numeric:
            return plainDecimal(text);
        case ColumnType::Single:
            return floatText(std::strtof(text.c_str(), nullptr));
        case ColumnType::Double:
            return doubleText(std::strtod(text.c_str(), nullptr));
        case ColumnType::DateTime:
            return serverDateText(text, 23);
        case ColumnType::ExtendedDateTime:
            return serverDateText(text, 26);
        case ColumnType::Guid: {
            std::string plain = text;
            if (plain.size() == 38 && plain.front() == '{') plain = plain.substr(1, 36);
            return upper(plain);
        }
        case ColumnType::Binary:
        case ColumnType::Ole:
            return upper(text.rfind("0x", 0) == 0 ? text.substr(2) : text);
        default:
            return text;
    }
}

std::string verificationQuery(ServerDialect dialect, const jet::TableSpec& table) {
    const bool ms = dialect == ServerDialect::SqlServer;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const jet::ColumnSpec& column = table.columns[i];
        const std::string name = quoteName(dialect, column.name);
        if (i) sql += ", ";
        switch (column.type) {
            case ColumnType::Binary:
            case ColumnType::Ole:
                sql += ms ? "CONVERT(VARCHAR(MAX), " + name + ", 2)" : "HEX(" + name + ")";
                break;
            case ColumnType::DateTime:
            case ColumnType::ExtendedDateTime:
                sql += ms ? "CONVERT(VARCHAR(27), " + name + ", 121)"
                          : "DATE_FORMAT(" + name + ", '%Y-%m-%d %H:%i:%s.%f')";
                break;
            case ColumnType::Single:
                // MySQL shows a FLOAT with six digits; as a DOUBLE it shows all of it.
                sql += ms ? "CONVERT(VARCHAR(40), " + name + ", 3)" : "CAST(" + name + " AS DOUBLE)";
                break;
            case ColumnType::Double:
                sql += ms ? "CONVERT(VARCHAR(40), " + name + ", 3)" : name;
                break;
            default:
                sql += name;
        }
    }
    return sql + " FROM " + quoteName(dialect, table.name);
}

namespace {

// FNV-1a over the value's length and bytes; a null differs from every text.
void mixValue(std::uint64_t& hash, const std::optional<std::string>& value) {
    auto mix = [&hash](unsigned char c) {
        hash ^= c;
        hash *= 1099511628211ull;
    };
    if (!value) {
        mix(0xFF);
        mix(0x00);
        return;
    }
    for (std::size_t n = value->size(), i = 0; i < 8; ++i, n >>= 8) mix(static_cast<unsigned char>(n & 0xFF));
    for (char c : *value) mix(static_cast<unsigned char>(c));
}

// A final avalanche, so that sums of similar rows do not cancel.
std::uint64_t finished(std::uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return hash;
}

constexpr std::uint64_t kHashStart = 14695981039346656037ull;

}  // namespace

void TableDigest::add(const std::vector<std::optional<std::string>>& row) {
    std::uint64_t hash = kHashStart;
    if (columnSums_.size() < row.size()) columnSums_.resize(row.size());
    for (std::size_t i = 0; i < row.size(); ++i) {
        mixValue(hash, row[i]);
        std::uint64_t own = kHashStart;
        mixValue(own, row[i]);
        columnSums_[i] += finished(own);
    }
    sum_ += finished(hash);
    ++rows_;
}

std::vector<std::size_t> TableDigest::differingColumns(const TableDigest& other) const {
    std::vector<std::size_t> columns;
    for (std::size_t i = 0; i < std::max(columnSums_.size(), other.columnSums_.size()); ++i) {
        const std::uint64_t mine = i < columnSums_.size() ? columnSums_[i] : 0;
        const std::uint64_t theirs = i < other.columnSums_.size() ? other.columnSums_[i] : 0;
        if (mine != theirs) columns.push_back(i);
    }
    return columns;
}

std::string TableDigest::text() const {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(sum_));
    return buffer;
}

}  // namespace kavro::servers
