// Times a full fetch through an ODBC driver without a script language in
// between: the columns bound once (numbers as numbers, the rest as text) and
// the rows fetched in rowsets of the given size (one row at a time when the
// driver refuses rowsets). Shows what a driver itself costs per row.
//
// Usage: odbc_fetch_blocks CONNECTION_STRING SQL ROWSET_SIZE
// Prints: rows, seconds, the rowset size used and a checksum of the numbers.
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct BoundColumn {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLLEN width = 0;
    std::vector<char> values;
    std::vector<SQLLEN> lengths;
};

[[noreturn]] void failOn(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    std::fprintf(stderr, "%s failed: %s %s\n", what, state, message);
    std::exit(1);
}

SQLSMALLINT cTypeFor(SQLSMALLINT sqlType) {
    switch (sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT:
            return SQL_C_SLONG;
        case SQL_BIGINT:
            return SQL_C_SBIGINT;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return SQL_C_DOUBLE;
        default:
            return SQL_C_CHAR;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s CONNECTION_STRING SQL ROWSET_SIZE\n", argv[0]);
        return 2;
    }
    const std::string connection = argv[1];
    const std::string sql = argv[2];
    SQLULEN rowset = std::strtoul(argv[3], nullptr, 10);
    if (rowset == 0) rowset = 1;

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connection.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                        SQL_DRIVER_NOPROMPT)))
        failOn(SQL_HANDLE_DBC, dbc, "SQLDriverConnect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rowset), 0)))
        rowset = 1;
    SQLULEN fetched = 0;
    if (rowset > 1) SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);

    const auto start = std::chrono::steady_clock::now();
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS))) failOn(SQL_HANDLE_STMT, stmt, "SQLExecDirect");
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt, &count);
    std::vector<BoundColumn> columns(static_cast<size_t>(count));
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLCHAR name[256];
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, i, name, sizeof name, &nameLength, &sqlType, &size, &digits, &nullable);
        BoundColumn& c = columns[i - 1];
        c.cType = cTypeFor(sqlType);
        c.width = c.cType == SQL_C_SLONG ? sizeof(SQLINTEGER) : c.cType == SQL_C_CHAR ? 256 : 8;
        c.values.resize(static_cast<size_t>(c.width) * rowset);
        c.lengths.resize(rowset);
        if (!SQL_SUCCEEDED(SQLBindCol(stmt, i, c.cType, c.values.data(), c.width, c.lengths.data())))
            failOn(SQL_HANDLE_STMT, stmt, "SQLBindCol");
    }
    long long rows = 0;
    double checksum = 0;
    for (;;) {
        const SQLRETURN r = SQLFetch(stmt);
        if (r == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(r)) failOn(SQL_HANDLE_STMT, stmt, "SQLFetch");
        const SQLULEN got = rowset > 1 ? fetched : 1;
        for (const BoundColumn& c : columns)
            for (SQLULEN row = 0; row < got; ++row) {
                if (c.lengths[row] == SQL_NULL_DATA) continue;
                const char* at = c.values.data() + row * static_cast<SQLULEN>(c.width);
                if (c.cType == SQL_C_SLONG)
                    checksum += *reinterpret_cast<const SQLINTEGER*>(at);
                else if (c.cType == SQL_C_DOUBLE)
                    checksum += *reinterpret_cast<const double*>(at);
                else if (c.cType == SQL_C_SBIGINT)
                    checksum += static_cast<double>(*reinterpret_cast<const SQLBIGINT*>(at));
            }
        rows += static_cast<long long>(got);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld %.3f %lu %.2f\n", rows, seconds, static_cast<unsigned long>(rowset), checksum);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return 0;
}
