// The one error type of the SQL Server layer. It names the server (the Data
// Source as the caller wrote it) and carries the server's or the driver's own
// message, the ODBC SQLSTATE and the server's error number when there is one.
// Messages never contain a password or a connection string. The same type
// serves the other servers reached over ODBC (MySQL, MariaDB).
#pragma once

#include <stdexcept>
#include <string>

namespace kavro::mssql {

class SqlServerError : public std::runtime_error {
public:
    // `product` names the kind of server in the message ("SQL Server", "MySQL server").
    SqlServerError(std::string server, std::string message, std::string sqlState = {}, long nativeError = 0,
                   const std::string& product = "SQL Server");

    const std::string& server() const { return server_; }
    // The message alone, without the server name.
    const std::string& message() const { return message_; }
    const std::string& sqlState() const { return sqlState_; }
    long nativeError() const { return nativeError_; }

private:
    std::string server_;
    std::string message_;
    std::string sqlState_;
    long nativeError_;
};

}  // namespace kavro::mssql
