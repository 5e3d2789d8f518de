// SqlTypes: how each Access column type appears to ODBC callers.
//
// One description per type: the SQL type code (text as the wide types,
// since Access text is Unicode), the name Access's own driver gives it
// (COUNTER, VARCHAR, LONGCHAR, CURRENCY ...), its column size, decimal
// digits, length in bytes, display size and the C type SQL_C_DEFAULT means.
// The type of a result column without a table column behind it comes from
// its first value (valueTypeOf).
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/TableDef.h"
#include "jet/Value.h"

namespace odbc {

struct SqlTypeInfo {
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    std::string typeName = "VARCHAR";  // as Access's driver names it
    SQLULEN columnSize = 255;          // characters, digits or bytes
    SQLSMALLINT decimalDigits = 0;
    SQLLEN octetLength = 510;          // bytes of the value in its default C type
    SQLLEN displaySize = 255;
    bool isUnsigned = false;
    bool caseSensitive = false;
    bool fixedPrecisionScale = false;  // money
    SQLSMALLINT searchable = SQL_PRED_SEARCHABLE;
    SQLSMALLINT radix = 0;  // 10 for exact and approximate numbers, 0 otherwise
    jet::ColumnType jetType = jet::ColumnType::Text;
};

// A column of a table. Counters are named COUNTER; long text LONGCHAR.
SqlTypeInfo typeOfColumn(const jet::Column& column);
// A result value of the Jet type `type` with no column behind it.
SqlTypeInfo typeOfJetType(jet::ColumnType type);
// The Jet type a value's alternative stands for (Text for strings, ...);
// nullopt for Null.
std::optional<jet::ColumnType> jetTypeOfValue(const jet::Value& value);

// A GUID written as text, with or without braces
// ("{01020304-0506-0708-090A-0B0C0D0E0F10}"): the first three groups are
// little-endian in Jet's bytes, as Windows keeps them. nullopt for other text.
std::optional<jet::Guid> guidOfText(std::string_view text);

// The C type SQL_C_DEFAULT means for an SQL type.
SQLSMALLINT defaultCType(SQLSMALLINT sqlType);

// Every type the driver offers, in SQLGetTypeInfo's order (by SQL type, then
// the closest match first).
struct TypeInfoRow {
    SqlTypeInfo type;
    std::string literalPrefix, literalSuffix, createParams;
    bool autoUniqueValue = false;
    SQLSMALLINT minimumScale = 0, maximumScale = 0;
};
const std::vector<TypeInfoRow>& allTypes();

}  // namespace odbc
