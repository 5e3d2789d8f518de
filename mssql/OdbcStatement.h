// One ODBC statement handle of a session: runs a batch with escape scanning
// off and walks its results. Internal to the SQL Server layer.
#pragma once

#include "mssql/OdbcSession.h"

#include <sql.h>

namespace kavro::mssql {

class OdbcStatement {
public:
    // Raises SqlServerError when the handle cannot be made.
    // `server` and `product` name the server in errors.
    OdbcStatement(SQLHDBC dbc, const std::string& server, int queryTimeoutSeconds,
                  const std::string& product = "SQL Server");
    ~OdbcStatement();
    OdbcStatement(const OdbcStatement&) = delete;
    OdbcStatement& operator=(const OdbcStatement&) = delete;

    // Cells are read as UTF-8 bytes (SQL_C_CHAR) rather than UTF-16.
    void setUtf8Text(bool utf8) { utf8_ = utf8; }
    // Sends the batch; raises on an error in its first result.
    void run(std::string_view sql);
    // True while positioned on a result; moves to the next one, raising on its error.
    bool nextResult();
    bool hasColumns();
    // Rows affected by the current result, -1 when not reported.
    std::int64_t rowCount();
    // Reads the current result set to its end.
    QueryResult readResultSet();
    // Hands each row of the current result set to `row`, to its end.
    void readRows(const std::function<void(const std::vector<ResultColumn>&, std::vector<Cell>&)>& row);

private:
    [[noreturn]] void fail(const std::string& what);
    std::vector<ResultColumn> describeColumns();
    Cell readCell(SQLUSMALLINT column);
    Cell readUtf8Cell(SQLUSMALLINT column);

    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    const std::string& server_;
    const std::string& product_;
    bool utf8_ = false;
};

}  // namespace kavro::mssql
