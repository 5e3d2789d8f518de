// A session with one SQL Server over unixODBC and the FreeTDS driver.
//
// Opening resolves the Data Source (a named instance without a port is looked
// up with the SQL Server Browser of its host), builds the DSN-less connection
// string and logs in. The login time-out is the Connect Timeout of the OLE DB
// string or else ConnectOptions::loginTimeoutSeconds (5 s): it bounds the TCP
// connect, the pre-login and the login together, so an unreachable or silent
// server fails after it instead of hanging. Statements run without a time-out
// unless one is set (creating a database may take a while).
//
// Statement text reaches the server exactly as given: ODBC escape scanning is
// off, text goes out as UTF-16. Every failure raises SqlServerError naming the
// Data Source with the server's message; no message holds the password. A
// session is used from one thread at a time.
#pragma once

#include "mssql/SqlServerLogin.h"
#include "mssql/SsrpDiscovery.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro::mssql {

// The query behind listDatabases: every database the login may see, system
// databases included, sorted by name as the OLE DB catalogs rowset is.
inline constexpr std::string_view kDatabaseListQuery = "SELECT name FROM sys.databases ORDER BY name";

struct ConnectOptions {
    std::string driver;  // DRIVER value; empty: locateFreeTdsDriver()
    int loginTimeoutSeconds = 5;
    int queryTimeoutSeconds = 0;  // 0: no limit
    std::uint16_t browserPort = kSqlBrowserPort;
    std::chrono::milliseconds browserTimeout{2000};
    // Text travels as UTF-8 bytes (SQL_C_CHAR) both ways instead of UTF-16:
    // for a connection whose character set is UTF-8 through a driver whose
    // UTF-16 conversions are unreliable (MariaDB's loses or adds characters
    // in non-ASCII text).
    bool utf8Text = false;
};

enum class ColumnKind { Integer, Decimal, Float, Boolean, Text, Date, Time, DateTime, Binary, Guid, Other };

struct ResultColumn {
    std::string name;
    short sqlType = 0;  // the ODBC SQL type (SQL_INTEGER, SQL_WVARCHAR, ...)
    ColumnKind kind = ColumnKind::Other;
    std::size_t size = 0;  // characters for text, digits for numbers
    bool nullable = true;
};

// A cell as text in the server's own rendering ("42", "1" for a true bit,
// "2024-01-31 00:00:00.000"); nullopt is SQL NULL.
using Cell = std::optional<std::string>;

struct QueryResult {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Cell>> rows;
};

class OdbcSession {
public:
    // Connects; raises SqlServerError when the server cannot be reached or
    // refuses the login.
    OdbcSession(const SqlServerLogin& login, const ConnectOptions& options = {});
    // Reads an OLE DB connection string (SqlServerLogin.h) and connects.
    static OdbcSession open(std::string_view oledbConnectionString, const ConnectOptions& options = {});
    // Connects with a complete ODBC connection string for any installed
    // driver (MySQL and MariaDB through the MariaDB driver). `product` and
    // `server` name the server in errors ("MySQL server", "db1:3306"); the
    // string itself, which holds the password, never appears in one.
    static OdbcSession connect(const std::string& odbcConnectionString, std::string server, std::string product,
                               const ConnectOptions& options = {});

    ~OdbcSession();
    OdbcSession(OdbcSession&& other) noexcept;
    OdbcSession& operator=(OdbcSession&& other) noexcept;
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    // Runs a batch to its end; returns the rows it affected in total, or -1
    // when it reported no count. A server error anywhere in the batch raises.
    std::int64_t execute(std::string_view sql);
    // Runs a batch and returns its first result set (no columns when it has
    // none); errors after the rows raise too.
    QueryResult query(std::string_view sql);
    // Runs a query and hands each row of its first result set to `row` as it
    // arrives, without keeping the result in memory.
    void forEachRow(std::string_view sql,
                    const std::function<void(const std::vector<ResultColumn>&, std::vector<Cell>&)>& row);
    // The names of the server's databases (kDatabaseListQuery).
    std::vector<std::string> listDatabases();

    // Explicit transactions: between begin and commit or rollback the
    // session's statements run in one transaction; otherwise each commits
    // by itself.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();

    void close();
    bool isOpen() const;
    // The Data Source as written in the connection string.
    const std::string& serverName() const { return server_; }
    // What errors call the server: "SQL Server" unless connect() said otherwise.
    const std::string& product() const { return product_; }
    bool utf8Text() const { return utf8Text_; }

private:
    friend class OdbcBatchInsert;
    struct Handles;
    OdbcSession() = default;
    void requireOpen() const;
    // The ODBC connection handle (SQLHDBC) of an open session.
    void* connectionHandle() const;
    void connectWith(const std::string& odbcConnectionString, int loginTimeoutSeconds);
    void endTransaction(bool commit);

    std::string server_;
    std::string product_ = "SQL Server";
    int queryTimeoutSeconds_ = 0;
    bool utf8Text_ = false;
    std::unique_ptr<Handles> handles_;
};

}  // namespace kavro::mssql
