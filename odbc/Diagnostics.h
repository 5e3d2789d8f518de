// Diagnostics: the records SQLGetDiagRec and SQLGetDiagField read, and the
// SQLSTATE each failure of the engine or the SQL layer is reported under.
//
// Every handle keeps its own list; a call clears it first. A record is an
// SQLSTATE, a native code and a message that starts with the driver's
// prefix, as ODBC asks ("[Kavro][Access Driver]...").
#pragma once

#include <sql.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace odbc {

struct DiagRecord {
    std::string state;  // five characters
    SQLINTEGER native = 0;
    std::string message;
};

// A failure with the SQLSTATE it is reported under.
class OdbcError : public std::runtime_error {
public:
    OdbcError(std::string state, const std::string& message) : std::runtime_error(message), state_(std::move(state)) {}
    const std::string& state() const { return state_; }

private:
    std::string state_;
};

class Diagnostics {
public:
    void clear() {
        records_.clear();
        rowCount_ = 0;
    }
    void add(const std::string& state, const std::string& message, SQLINTEGER native = 0);
    // The record of an exception: its SQLSTATE (stateOf) and its message.
    void add(const std::exception& e);
    const std::vector<DiagRecord>& records() const { return records_; }

    // SQL_DIAG_CURSOR_ROW_COUNT and friends are not kept; SQL_DIAG_ROW_COUNT is.
    SQLLEN rowCount() const { return rowCount_; }
    void setRowCount(SQLLEN n) { rowCount_ = n; }

private:
    std::vector<DiagRecord> records_;
    SQLLEN rowCount_ = 0;
};

// The SQLSTATE of a failure: OdbcError's own; for the engine's errors by
// their code (28000 a wrong password, 23000 a rule or key refused the row,
// 42S02 no such table, HYT00 the file is busy ...); for the SQL layer's by
// what its message says (42S02, 42S22 no such column, 42000 syntax,
// 07002 a parameter without a value); HY000 otherwise.
std::string stateOf(const std::exception& e);

// The class of an SQLSTATE ("01" warnings are SQL_SUCCESS_WITH_INFO).
inline bool isWarning(const std::string& state) {
    return state.rfind("01", 0) == 0;
}

}  // namespace odbc
