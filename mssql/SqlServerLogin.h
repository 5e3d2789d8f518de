// What a connection to SQL Server needs, read from an OLE DB connection string
// of the SQL Server provider (Provider=SQLOLEDB.1 and its successors):
//
//   Data Source (Server)      host, host\instance, host,port, tcp:host,port;
//                             "." and "(local)" mean this machine
//   Initial Catalog (Database) the database the session starts in
//   Integrated Security=SSPI  Kerberos login (FreeTDS Trusted_Connection)
//   User ID / Password        SQL Server login otherwise
//   Network Library=DBMSSOCN  TCP/IP, the only network library available here
//   Connect Timeout           login time-out in seconds (0: no limit)
//   Application Name, Workstation ID  passed on to the server
//
// Other keys (Persist Security Info, Auto Translate, ...) do not change the
// connection and are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ConnectionString;

namespace kavro::mssql {

// The parts of a Data Source value.
struct ServerAddress {
    std::string host;
    std::string instance;               // empty for the default instance
    std::optional<std::uint16_t> port;  // given after ','
};

// Raises SqlServerError naming the Data Source when it is empty, names another
// protocol than TCP, or has a bad port or an empty instance name.
ServerAddress parseDataSource(std::string_view dataSource);

struct SqlServerLogin {
    std::string dataSource;  // as written: the server's name in messages
    ServerAddress address;
    std::string database;  // empty: the login's default database
    bool integratedSecurity = false;
    std::string userId;
    std::string password;
    std::optional<int> connectTimeoutSeconds;
    std::string applicationName;
    std::string workstationId;
};

// Reads an OLE DB connection string. Raises SqlServerError for another
// provider, a missing Data Source, an unknown Integrated Security or Network
// Library value, or a bad Connect Timeout; messages never show the password.
SqlServerLogin loginFromOleDb(const ConnectionString& connectionString);
// The same from text (UTF-8); a string that does not parse raises SqlServerError too.
SqlServerLogin loginFromOleDb(std::string_view connectionString);

}  // namespace kavro::mssql
