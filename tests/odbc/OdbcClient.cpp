/*
 * Test client that points the driver manager at the freshly built driver and runs SQL through it,
 * reporting problems as gtest failures instead of exceptions. Before the first handle is
 * allocated, `useBuiltDriver` writes a per-process configuration folder and sets the driver
 * manager's environment variables to it, so the `Connection` constructor calls it first. A
 * `Connection` owns an environment handle and a connection handle. `run`, `failingState` and
 * `rows` each allocate a fresh statement from it, execute direct, and free the statement.
 * `fetchAll` turns a result set into `'|'`-joined text rows.
 */
#include "OdbcClient.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace odbctest {

namespace {

// The process's own configuration folder (tests run in parallel processes,
// each rewriting its files), removed when the process ends.
struct ConfigFolder {
    // The folder name carries the process id, so tests running in parallel processes each rewrite
    // only their own files.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("kavro-odbc-config-" + std::to_string(::getpid()));
    // Uses the error_code overload so a failed removal cannot throw out of a destructor at process
    // exit.
    ~ConfigFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

void useBuiltDriver() {
    // Only the first call writes the files and sets the variables. The static folder outlives
    // every connection and removes itself when the process ends.
    static bool done = false;
    if (done) return;
    done = true;
    static ConfigFolder folder;
    const std::filesystem::path& dir = folder.path;
    std::filesystem::create_directories(dir);
    // The Driver= line comes from the `KAVRO_ODBC_DRIVER` macro. The files are written before the
    // variables below point at them.
    std::ofstream(dir / "odbcinst.ini") << "[Kavro Access Driver]\nDescription=Kavro Access Driver (build)\nDriver="
                                         << KAVRO_ODBC_DRIVER << "\nThreading=0\n";
    // KAVRO_ODBC_TRACE=FILE has the driver manager log every call there.
    if (const char* trace = std::getenv("KAVRO_ODBC_TRACE"))
        std::ofstream(dir / "odbcinst.ini", std::ios::app) << "[ODBC]\nTrace=Yes\nTraceFile=" << trace << "\n";
    // `ODBCINI` points at this empty file, so no user-level data source definitions take part and
    // connections depend only on their connection string.
    std::ofstream(dir / "odbc.ini") << "";
    ::setenv("ODBCSYSINI", dir.c_str(), 1);
    ::setenv("ODBCINSTINI", "odbcinst.ini", 1);
    ::setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
}

Diagnostic diagnosticOf(SQLSMALLINT type, SQLHANDLE handle) {
    // Six bytes hold the five-character SQLSTATE plus its terminator. Only diagnostic record 1 is
    // read. When there is none, the state is empty and the message is a placeholder.
    SQLCHAR state[6] = {0};
    SQLCHAR message[2048] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length)))
        return {"", "(no diagnostic)"};
    return {reinterpret_cast<char*>(state), reinterpret_cast<char*>(message)};
}

Connection::Connection(const std::string& connectionString) {
    useBuiltDriver();
    // The return codes here go unchecked. Any trouble shows up through `connected_` and `failure_`
    // after `SQLDriverConnect`.
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The ODBC version must be set on the environment before a connection handle can be allocated
    // from it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // Receives the completed connection string, which nothing reads afterwards.
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN r =
        SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectionString.c_str())), SQL_NTS,
                         out, sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    // `SQL_SUCCESS_WITH_INFO` also counts as connected.
    connected_ = SQL_SUCCEEDED(r);
    if (!connected_) failure_ = diagnosticOf(SQL_HANDLE_DBC, dbc_);
}

Connection::~Connection() {
    if (connected_) {
        // Rolls back first, so work a test left uncommitted is discarded rather than leaving the
        // disconnect to face an open transaction.
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
        SQLDisconnect(dbc_);
    }
    // Freed whether or not the connect worked, since the constructor always allocated both
    // handles.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
}

SQLHSTMT Connection::statement() {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    // `EXPECT` rather than `ASSERT` lets the test go on. On failure the caller gets
    // `SQL_NULL_HSTMT`.
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt))) << diagnosticOf(SQL_HANDLE_DBC, dbc_).message;
    return stmt;
}

void Connection::run(const std::string& sql) {
    SQLHSTMT stmt = statement();
    const SQLRETURN r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // `SQL_NO_DATA` is accepted, as returned by a searched `UPDATE` or `DELETE` that touches no
    // rows.
    EXPECT_TRUE(SQL_SUCCEEDED(r) || r == SQL_NO_DATA) << sql << "\n" << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

std::string Connection::failingState(const std::string& sql) {
    SQLHSTMT stmt = statement();
    const SQLRETURN r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // The state must be read before the statement is freed, because diagnostics live on that
    // handle.
    EXPECT_EQ(SQL_ERROR, r) << sql;
    const std::string state = diagnosticOf(SQL_HANDLE_STMT, stmt).state;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return state;
}

std::vector<std::string> fetchAll(SQLHSTMT stmt) {
    std::vector<std::string> out;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    // Stops at `SQL_NO_DATA` or at the first error alike.
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        std::string row;
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            std::string value;
            char buffer[256];
            SQLLEN indicator = 0;
            SQLRETURN r;
            // Long values arrive in chunks: `SQL_SUCCESS_WITH_INFO` means more remains, and each
            // chunk is null-terminated. A 600-character value takes three calls: 255 + 255 + 90.
            while (SQL_SUCCEEDED(r = SQLGetData(stmt, c, SQL_C_CHAR, buffer, sizeof buffer, &indicator))) {
                if (indicator == SQL_NULL_DATA) {
                    value = "NULL";
                    break;
                }
                value += buffer;
                if (r == SQL_SUCCESS) break;
            }
            // A row with 1, "abc" and a null becomes "1|abc|NULL".
            row += (c > 1 ? "|" : "") + value;
        }
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> Connection::rows(const std::string& sql) {
    SQLHSTMT stmt = statement();
    const SQLRETURN r = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    // Fetching still runs after a failed execute, so the test sees the failure plus whatever rows
    // come back.
    EXPECT_TRUE(SQL_SUCCEEDED(r)) << sql << "\n" << diagnosticOf(SQL_HANDLE_STMT, stmt).message;
    std::vector<std::string> out = fetchAll(stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return out;
}

}  // namespace odbctest
