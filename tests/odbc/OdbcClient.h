// OdbcClient: a test's side of unixODBC. Sets the driver manager up to load
// the driver just built (an odbcinst.ini of its own), opens a connection to
// an Access file and runs statements, failing the test with the driver's
// diagnostics when a call fails. Test-only.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <vector>

namespace odbctest {

// Points the driver manager at an odbcinst.ini of the process's own naming
// the built driver "Kavro Access Driver" (once per process, before the
// first handle).
void useBuiltDriver();

// The SQLSTATE and message of a handle's first diagnostic record.
struct Diagnostic {
    std::string state;
    std::string message;
};
Diagnostic diagnosticOf(SQLSMALLINT type, SQLHANDLE handle);

class Connection {
public:
    // Connects with SQLDriverConnect; on failure `failure` holds the diagnostic
    // (the test checks it) and connected() is false.
    explicit Connection(const std::string& connectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool connected() const { return connected_; }
    const Diagnostic& failure() const { return failure_; }
    SQLHDBC handle() const { return dbc_; }

    // A new statement handle (freed by the caller through Statement).
    SQLHSTMT statement();
    // Runs `sql`; an assertion fails with the diagnostic when it does not succeed.
    void run(const std::string& sql);
    // Runs `sql` expecting failure; returns the SQLSTATE.
    std::string failingState(const std::string& sql);
    // Every row of `sql`, values as text (SQL_C_CHAR), NULL for null, joined by '|'.
    std::vector<std::string> rows(const std::string& sql);

private:
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    Diagnostic failure_;
};

// Every row of an executed statement, as Connection::rows gives them.
std::vector<std::string> fetchAll(SQLHSTMT stmt);

}  // namespace odbctest
