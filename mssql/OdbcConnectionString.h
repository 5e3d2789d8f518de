// The DSN-less ODBC connection string for the FreeTDS driver, built from a
// SqlServerLogin whose server address has been resolved to host and port.
//
// Every value that comes from the user is wrapped in braces, so ';', '=',
// braces and blanks in a password or name cannot change the meaning of the
// string. The FreeTDS driver (1.3) reads a braced value up to the first "};"
// and keeps every other character as it stands: a '}' is therefore written
// once, not doubled as the ODBC rules have it (a doubled one would reach the
// server doubled), and a value holding "};" cannot be written at all. The TDS version is pinned to 7.4 (SQL Server 2012
// and later; older servers answer with their own version).
#pragma once

#include "mssql/SqlServerLogin.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro::mssql {

// "{value}" as the FreeTDS driver reads it; raises SqlServerError for a value
// holding "};".
std::string odbcQuote(std::string_view value);

// DRIVER={driver};SERVER={host};PORT=port;DATABASE={...};UID={...};PWD={...};
// TDS_Version=7.4;ClientCharset=UTF-8; (Trusted_Connection=Yes in place of
// UID and PWD for integrated security). Holds the password: never log it.
std::string odbcConnectionString(const SqlServerLogin& login, const std::string& driver, const std::string& host,
                                 std::uint16_t port);

}  // namespace kavro::mssql
