// ServerDialect: the two kinds of database server a Jet file's data can move
// to (SQL Server, MySQL/MariaDB) and what differs in how they are spoken to:
// quoting of names and texts, and how a connection string tells which one it
// reaches. Quoting follows each server's own rules, so any table or column
// name and any text can be written into a statement without changing what it
// does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kavro::servers {

enum class ServerDialect { SqlServer, MySql };

// How errors name the server: "SQL Server", "MySQL server".
std::string productName(ServerDialect dialect);

// The dialect of the server an ODBC connection string reaches, read from its
// DRIVER: a MariaDB or MySQL driver is MySql, FreeTDS or a SQL Server driver
// SqlServer; nullopt for any other driver or none.
std::optional<ServerDialect> dialectOfConnectionString(std::string_view odbcConnectionString);

// The server and database an ODBC connection string names, for messages:
// "127.0.0.1:3306/firm". Never holds the user name's password.
std::string serverLabelOf(std::string_view odbcConnectionString);

// [name] with ']' doubled for SQL Server, `name` with '`' doubled for MySQL.
std::string quoteName(ServerDialect dialect, std::string_view name);

// A text literal: N'...' with quotes doubled for SQL Server, '...' with
// quotes and backslashes escaped for MySQL.
std::string quoteText(ServerDialect dialect, std::string_view text);

}  // namespace kavro::servers
