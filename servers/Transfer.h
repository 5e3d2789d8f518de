// Transfer: moves a Jet file's tables into a server database (SQL Server or
// MySQL/MariaDB) over an open ODBC session.
//
// In order: the schema is read and checked (a column kind no server holds,
// a table name the target already has without `replace`, refuse before the
// target is touched); each table is created with its columns, NOT NULL,
// DEFAULT and primary key; its rows go over in batches, committed every
// `rowsPerTransaction` rows, autonumbers keeping their values; then its
// other indexes, then the relationships as foreign keys with their cascades;
// last a verification pass reads every table back and compares row counts
// and a checksum of every value (TransferValues.h) with the file's.
//
// Nothing half-copied stays behind: on any failure, a failed verification
// included, the tables the transfer created are dropped, and tables it was
// told to replace, which it renamed aside at the start, get their names back;
// only after a verified copy are the replaced tables dropped. The Jet file is
// only read. Errors are TransferError naming the table and the server.
#pragma once

#include "servers/JetSchema.h"
#include "servers/ServerDialect.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace jet {
class Database;
}
namespace kavro::mssql {
class OdbcSession;
}

namespace kavro::servers {

class TransferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The target already holds tables of these names and replacing them was not
// asked for; nothing was changed.
class TablesExistError : public TransferError {
public:
    TablesExistError(const std::string& message, std::vector<std::string> tables)
        : TransferError(message), tables_(std::move(tables)) {}
    const std::vector<std::string>& tables() const { return tables_; }

private:
    std::vector<std::string> tables_;
};

struct TransferProgress {
    std::string table;
    std::size_t tableNumber = 0;  // from 1
    std::size_t tableCount = 0;
    std::uint64_t rowsDone = 0;  // of this table
    std::uint64_t rowsTotal = 0;
    std::string stage;  // "creating", "copying", "indexing", "verifying"
};

struct TransferOptions {
    bool replace = false;             // tables of the same name on the server are replaced
    std::vector<std::string> tables;  // empty: every user table
    std::size_t batchRows = 1000;
    std::uint64_t rowsPerTransaction = 50000;
    std::function<void(const TransferProgress&)> progress;
};

struct TableVerification {
    std::string table;
    std::uint64_t sourceRows = 0;
    std::uint64_t targetRows = 0;
    std::string sourceChecksum;
    std::string targetChecksum;
    bool matches() const { return sourceRows == targetRows && sourceChecksum == targetChecksum; }
};

struct TransferReport {
    std::vector<TableVerification> tables;
    std::vector<std::string> notes;  // what did not travel, and why
    std::uint64_t rows = 0;
    bool verified() const;
    // The verification as lines of text, one per table, for the screen and the log.
    std::vector<std::string> lines() const;
};

// `label` names the server and database in messages (serverLabelOf).
TransferReport transferToServer(jet::Database& source, mssql::OdbcSession& target, ServerDialect dialect,
                                const std::string& label, const TransferOptions& options = {});

}  // namespace kavro::servers
