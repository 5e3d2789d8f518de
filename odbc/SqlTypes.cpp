/*
 * Describes Access column types in ODBC's terms. typeOfJetType gives each type's SQL type, name,
 * sizes, radix and search support. typeOfColumn narrows the sizes to a table column's length,
 * precision and scale and renames fixed-length and autonumber columns. jetTypeOfValue infers a
 * type from a value's variant alternative. guidOfText parses GUID text into Guid's byte layout,
 * defaultCType picks the C type a SQL type reads as by default, and allTypes builds, once, the
 * rows of the type catalog, ordered by SQL type.
 */
#include "odbc/SqlTypes.h"

#include <algorithm>
#include <cctype>

namespace odbc {

namespace {

// Arguments set column size, decimal digits, octet length and display size in that order; radix,
// signedness and searchability keep SqlTypeInfo's defaults unless a case sets them.
SqlTypeInfo make(SQLSMALLINT sqlType, const char* name, SQLULEN size, SQLSMALLINT digits, SQLLEN octets,
                 SQLLEN display, jet::ColumnType jetType) {
    SqlTypeInfo t;
    t.sqlType = sqlType;
    t.typeName = name;
    t.columnSize = size;
    t.decimalDigits = digits;
    t.octetLength = octets;
    t.displaySize = display;
    t.jetType = jetType;
    return t;
}

constexpr SQLULEN kLongSize = 1073741823;  // what Access's driver reports for memo and OLE columns

}  // namespace

SqlTypeInfo typeOfJetType(jet::ColumnType type) {
    using jet::ColumnType;
    SqlTypeInfo t;
    switch (type) {
        case ColumnType::Boolean:
            t = make(SQL_BIT, "BIT", 1, 0, 1, 1, type);
            break;
        case ColumnType::Byte:
            t = make(SQL_TINYINT, "BYTE", 3, 0, 1, 3, type);
            t.isUnsigned = true;
            t.radix = 10;
            break;
        case ColumnType::Integer:
            // Display sizes count the sign: -32768 is 6 characters, and -2147483648 and
            // -9223372036854775808 give 11 and 20 below. BYTE is unsigned, so 255 needs 3.
            t = make(SQL_SMALLINT, "SMALLINT", 5, 0, 2, 6, type);
            t.radix = 10;
            break;
        case ColumnType::Long:
        case ColumnType::Complex:
            t = make(SQL_INTEGER, "INTEGER", 10, 0, 4, 11, type);
            t.radix = 10;
            break;
        case ColumnType::BigInt:
            t = make(SQL_BIGINT, "BIGINT", 19, 0, 8, 20, type);
            t.radix = 10;
            break;
        case ColumnType::Currency:
            // Nineteen digits with four after the point; 21 adds room for the sign and the decimal
            // point.
            t = make(SQL_NUMERIC, "CURRENCY", 19, 4, 21, 21, type);
            t.fixedPrecisionScale = true;
            t.radix = 10;
            break;
        case ColumnType::Single:
            // With radix 2 the column size counts mantissa bits: 24 for single precision and 53
            // for double.
            t = make(SQL_REAL, "REAL", 24, 0, 4, 14, type);
            t.radix = 2;
            break;
        case ColumnType::Double:
            t = make(SQL_DOUBLE, "DOUBLE", 53, 0, 8, 24, type);
            t.radix = 2;
            break;
        case ColumnType::DateTime:
        case ColumnType::ExtendedDateTime:
            // 19 is the length of "yyyy-mm-dd hh:mm:ss"; 16 is the size of SQL_TIMESTAMP_STRUCT
            // (six 2-byte fields and a 4-byte fraction).
            t = make(SQL_TYPE_TIMESTAMP, "DATETIME", 19, 0, 16, 19, type);
            break;
        case ColumnType::Binary:
            // The display size is two hex digits per byte: 510 bytes show as 1020 characters.
            t = make(SQL_VARBINARY, "VARBINARY", 510, 0, 510, 1020, type);
            t.searchable = SQL_PRED_BASIC;
            break;
        case ColumnType::Ole:
            t = make(SQL_LONGVARBINARY, "LONGBINARY", kLongSize, 0, static_cast<SQLLEN>(kLongSize),
                     static_cast<SQLLEN>(kLongSize), type);
            t.searchable = SQL_PRED_NONE;
            break;
        case ColumnType::Memo:
            t = make(SQL_WLONGVARCHAR, "LONGCHAR", kLongSize, 0, static_cast<SQLLEN>(kLongSize),
                     static_cast<SQLLEN>(kLongSize), type);
            t.searchable = SQL_PRED_CHAR;
            break;
        case ColumnType::Guid:
            // 36 characters of text form, 16 bytes as stored.
            t = make(SQL_GUID, "GUID", 36, 0, 16, 36, type);
            t.searchable = SQL_PRED_BASIC;
            break;
        case ColumnType::Numeric:
            t = make(SQL_NUMERIC, "DECIMAL", 18, 0, 20, 20, type);
            t.radix = 10;
            break;
        case ColumnType::Text:
        // Any type without a case is described as Text, and jetType is set to Text so callers that
        // check for Text see it.
        default:
            // 255 characters at two bytes each give the 510-byte octet length.
            t = make(SQL_WVARCHAR, "VARCHAR", 255, 0, 510, 255, ColumnType::Text);
            break;
    }
    return t;
}

SqlTypeInfo typeOfColumn(const jet::Column& column) {
    const jet::ColumnType type = column.valueType();
    SqlTypeInfo t = typeOfJetType(type);
    // Only an autonumber Long is named COUNTER; other autonumber types keep their type's name.
    if (column.autonumber() && type == jet::ColumnType::Long) t.typeName = "COUNTER";
    if (type == jet::ColumnType::Text) {
        // length is halved into characters: 100 gives 50 characters and 100 octets, and 0 or 1
        // still gives 1 character.
        const SQLULEN chars = std::max<SQLULEN>(1, column.length / 2);
        t.columnSize = chars;
        t.octetLength = static_cast<SQLLEN>(chars * 2);
        t.displaySize = static_cast<SQLLEN>(chars);
        if (column.fixed()) {
            t.sqlType = SQL_WCHAR;
            t.typeName = "CHAR";
        }
    } else if (type == jet::ColumnType::Binary) {
        // Binary length is bytes as it stands, shown as two hex digits each: 16 gives display size
        // 32.
        t.columnSize = std::max<uint16_t>(1, column.length);
        t.octetLength = static_cast<SQLLEN>(t.columnSize);
        t.displaySize = static_cast<SQLLEN>(t.columnSize * 2);
        if (column.fixed()) {
            t.sqlType = SQL_BINARY;
            t.typeName = "BINARY";
        }
    } else if (type == jet::ColumnType::Numeric) {
        // precision + 2 leaves room for the sign and the decimal point, as for CURRENCY.
        t.columnSize = column.precision;
        t.decimalDigits = column.scale;
        t.octetLength = column.precision + 2;
        t.displaySize = column.precision + 2;
    }
    return t;
}

std::optional<jet::ColumnType> jetTypeOfValue(const jet::Value& value) {
    using jet::ColumnType;
    return std::visit(
        [](const auto& v) -> std::optional<ColumnType> {
            using T = std::decay_t<decltype(v)>;
            // A null gives no type, so describe falls back to its other sources or to Text.
            // ComplexKey maps to Long, matching Complex's INTEGER description.
            if constexpr (std::is_same_v<T, std::monostate>) return std::nullopt;
            if constexpr (std::is_same_v<T, bool>) return ColumnType::Boolean;
            if constexpr (std::is_same_v<T, uint8_t>) return ColumnType::Byte;
            if constexpr (std::is_same_v<T, int16_t>) return ColumnType::Integer;
            if constexpr (std::is_same_v<T, int32_t>) return ColumnType::Long;
            if constexpr (std::is_same_v<T, int64_t>) return ColumnType::BigInt;
            if constexpr (std::is_same_v<T, float>) return ColumnType::Single;
            if constexpr (std::is_same_v<T, double>) return ColumnType::Double;
            if constexpr (std::is_same_v<T, jet::Currency>) return ColumnType::Currency;
            if constexpr (std::is_same_v<T, jet::DateTime>) return ColumnType::DateTime;
            if constexpr (std::is_same_v<T, std::string>) return ColumnType::Text;
            if constexpr (std::is_same_v<T, jet::Bytes>) return ColumnType::Ole;
            if constexpr (std::is_same_v<T, jet::Guid>) return ColumnType::Guid;
            if constexpr (std::is_same_v<T, jet::Decimal>) return ColumnType::Numeric;
            if constexpr (std::is_same_v<T, jet::ExtDateTime>) return ColumnType::ExtendedDateTime;
            if constexpr (std::is_same_v<T, jet::ComplexKey>) return ColumnType::Long;
            return std::nullopt;
        },
        value);
}

std::optional<jet::Guid> guidOfText(std::string_view text) {
    // The braced 38-character form is accepted by dropping its braces; any other length than 36
    // fails.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() != 36) return std::nullopt;
    std::string hex;
    for (size_t i = 0; i < text.size(); ++i) {
        // Dashes must stand exactly at positions 8, 13, 18 and 23 and every other character must
        // be a hex digit, so hex ends with exactly 32 digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return std::nullopt;
        if (!dash) {
            if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
            hex.push_back(text[i]);
        }
    }
    uint8_t bytes[16];
    // Bytes in text order: each pair of hex digits makes one byte.
    for (size_t i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    // Data1 (4 bytes), Data2 and Data3 (2 each) little-endian; the last 8 as written.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    jet::Guid g;
    for (size_t i = 0; i < 16; ++i) g.bytes[i] = bytes[order[i]];
    return g;
}

// SQL types not listed, among them SQL_NUMERIC for CURRENCY and DECIMAL and the narrow text types,
// read as SQL_C_CHAR.
SQLSMALLINT defaultCType(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_BIT:
            return SQL_C_BIT;
        case SQL_TINYINT:
            return SQL_C_UTINYINT;
        case SQL_SMALLINT:
            return SQL_C_SSHORT;
        case SQL_INTEGER:
            return SQL_C_SLONG;
        case SQL_BIGINT:
            return SQL_C_SBIGINT;
        case SQL_REAL:
            return SQL_C_FLOAT;
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return SQL_C_DOUBLE;
        case SQL_TYPE_TIMESTAMP:
            return SQL_C_TYPE_TIMESTAMP;
        case SQL_TYPE_DATE:
            return SQL_C_TYPE_DATE;
        case SQL_TYPE_TIME:
            return SQL_C_TYPE_TIME;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return SQL_C_BINARY;
        case SQL_GUID:
            return SQL_C_GUID;
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return SQL_C_WCHAR;
        default:
            return SQL_C_CHAR;
    }
}

const std::vector<TypeInfoRow>& allTypes() {
    // The static local is built on the first call only; later calls return the same vector.
    static const std::vector<TypeInfoRow> rows = [] {
        using jet::ColumnType;
        auto row = [](ColumnType type, const char* name = nullptr) {
            TypeInfoRow r;
            r.type = typeOfJetType(type);
            if (name) r.type.typeName = name;
            return r;
        };
        std::vector<TypeInfoRow> out;
        // The prefix and suffix are what the type catalog reports around a literal of each type.
        TypeInfoRow guid = row(ColumnType::Guid);
        guid.literalPrefix = "{guid {";
        guid.literalSuffix = "}}";
        TypeInfoRow memo = row(ColumnType::Memo);
        memo.literalPrefix = memo.literalSuffix = "'";
        TypeInfoRow ole = row(ColumnType::Ole);
        ole.literalPrefix = "0x";
        TypeInfoRow binary = row(ColumnType::Binary);
        binary.literalPrefix = "0x";
        binary.createParams = "max length";
        TypeInfoRow text = row(ColumnType::Text);
        text.literalPrefix = text.literalSuffix = "'";
        text.createParams = "max length";
        // Copied after text's quotes and "max length" are set, so CHAR inherits them; BINARY
        // likewise inherits 0x and "max length" from binary.
        TypeInfoRow fixedText = text;
        fixedText.type.sqlType = SQL_WCHAR;
        fixedText.type.typeName = "CHAR";
        TypeInfoRow fixedBinary = binary;
        fixedBinary.type.sqlType = SQL_BINARY;
        fixedBinary.type.typeName = "BINARY";
        // Same description as INTEGER under the name COUNTER, marked as generating its own values.
        TypeInfoRow counter = row(ColumnType::Long, "COUNTER");
        counter.autoUniqueValue = true;
        TypeInfoRow currency = row(ColumnType::Currency);
        currency.minimumScale = currency.maximumScale = 4;
        TypeInfoRow decimal = row(ColumnType::Numeric);
        // The catalog gives DECIMAL a maximum precision of 28 where typeOfJetType's default size
        // is 18.
        decimal.type.columnSize = 28;
        decimal.createParams = "precision,scale";
        decimal.maximumScale = 28;
        TypeInfoRow date = row(ColumnType::DateTime);
        date.literalPrefix = date.literalSuffix = "#";
        out = {row(ColumnType::Boolean), row(ColumnType::Byte), row(ColumnType::BigInt), ole, binary, fixedBinary,
               memo, fixedText, decimal, currency, row(ColumnType::Long), counter, row(ColumnType::Integer),
               row(ColumnType::Single), row(ColumnType::Double), date, text, guid};
        // Sorted by SQL type code; the stable sort keeps list order among equal codes, so INTEGER
        // comes before COUNTER and DECIMAL before CURRENCY.
        std::stable_sort(out.begin(), out.end(),
                         [](const TypeInfoRow& a, const TypeInfoRow& b) { return a.type.sqlType < b.type.sqlType; });
        return out;
    }();
    return rows;
}

}  // namespace odbc
