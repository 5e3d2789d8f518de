// The MySQL provider of the data-access layer: connection strings whose
// Provider is MySQLProv open a session with a MySQL or MariaDB server through
// unixODBC's MariaDB driver ("MariaDB Unicode", Debian's odbc-mariadb).
//
// The connection string uses the keys the SQL Server provider reads:
//
//   Data Source (Server)        host, host:port or host,port (port 3306 when none)
//   Initial Catalog (Database)  the database the session starts in; none when empty
//   User ID / Password          the MySQL login
//   Connect Timeout             login time-out in seconds (else ConnectOptions)
//
// Every value reaches the driver wrapped in braces with '}' doubled, as the
// driver reads them, so no user value can add or change a key. The session's
// character set is utf8mb4 and text travels as UTF-8 both ways. Results and
// errors are those of ServerDataSession: errors read "MySQL server <Data
// Source>: <reason>" and never hold the password; rows cannot be written back.
#pragma once

#include "mssql/OdbcSession.h"
#include "platform/data/DataProvider.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro::mssql {

// The name the provider is registered under.
inline constexpr std::string_view kMySqlProviderName = "MySQLProv";
// The unixODBC driver it uses unless ConnectOptions::driver names another.
inline constexpr std::string_view kMariaDbDriverName = "MariaDB Unicode";
inline constexpr std::uint16_t kMySqlDefaultPort = 3306;
// How errors name the kind of server.
inline constexpr std::string_view kMySqlProduct = "MySQL server";
// The query behind the database list of a MySQL server.
inline constexpr std::string_view kMySqlDatabaseListQuery = "SHOW DATABASES";

struct MySqlAddress {
    std::string host;
    std::uint16_t port = kMySqlDefaultPort;
};

// Reads "host", "host:port" or "host,port"; raises SqlServerError naming the
// Data Source when it is empty or its port is not a number from 1 to 65535.
MySqlAddress parseMySqlDataSource(std::string_view dataSource);

// "{value}" with every '}' doubled.
std::string mariaDbQuote(std::string_view value);

// The DSN-less ODBC string for an OLE DB string of this provider. Holds the
// password: never log it. Raises SqlServerError for a bad Data Source or
// Connect Timeout.
std::string mySqlOdbcConnectionString(const ConnectionString& connection, const std::string& driver);

class MySqlProvider : public DataProvider {
public:
    explicit MySqlProvider(ConnectOptions options = {});
    std::unique_ptr<DataSession> open(const ConnectionString& connection, const SessionOptions& options) override;

private:
    ConnectOptions options_;
};

// Registers a MySqlProvider under kMySqlProviderName.
void registerMySqlProvider(ConnectOptions options = {});

}  // namespace kavro::mssql
