// DriverInfo: what SQLGetInfo and SQLGetFunctions answer, truthfully for
// this driver and the open file.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>

namespace odbc {

class Connection;

struct InfoValue {
    enum class Kind { Text, Short, Integer } kind = Kind::Text;
    std::string text;
    SQLUSMALLINT shortValue = 0;
    SQLUINTEGER integerValue = 0;
};

// nullopt for an information type ODBC does not define (HY096).
std::optional<InfoValue> infoValue(SQLUSMALLINT type, const Connection& connection);

// Whether the driver implements the function (SQL_API_...).
bool implementsFunction(SQLUSMALLINT function);

}  // namespace odbc
