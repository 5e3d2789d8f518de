// JetVirtualTable: the SQLite module "jet" that shows one Jet table as a
// virtual table whose rowid is the Jet RowId (packed page and slot).
//
//   CREATE VIRTUAL TABLE "name" USING jet('JetTableName')
//
// Columns are the table's, in table order, with the SQLite types of
// JetSqliteValue (text with the JETTEXT collation). Reads are a forward scan
// or, through JetIndexPlan, seeks by rowid and by index. Writes (xUpdate)
// go to the source's writer, one engine transaction per SQLite transaction
// (xBegin ... xSync/xRollback; the engine commits in xSync so that a
// failed commit fails the statement); without a writer every write fails with
// the source's read-only message.
//
// The module keeps no state of its own: the source outlives every virtual
// table made with it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/RowId.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jetsql {

// How a table was read: the way in (in Access terms), how often it was
// taken and the rows it gave, over every cursor that read it so.
struct JetTableRead {
    std::string table;
    std::string how;      // "read whole", "seek index BagliSirketID (=)", ...
    uint64_t starts = 0;  // scans or seeks run
    uint64_t rows = 0;    // rows they yielded
};

// What the SQL layer did, for tests and diagnostics.
struct JetSqlStats {
    uint64_t rowsRead = 0;    // rows decoded, by scans and seeks
    uint64_t indexSeeks = 0;  // Equal and Range plans run
    uint64_t rowidSeeks = 0;  // Rowid plans run
    uint64_t fullScans = 0;   // Scan plans run
    // In the order first taken; all are dropped past a few hundred ways
    // (readsDropped counts it), so a long session keeps its latest ones.
    std::vector<JetTableRead> reads;
    uint64_t readsDropped = 0;
};

// The engine's writing side as the module needs it.
class JetRowWriter {
public:
    virtual ~JetRowWriter() = default;
    virtual void begin() = 0;
    virtual jet::RowId insertRow(const jet::TableDef& table, std::vector<jet::Value> values) = 0;
    virtual void updateRow(const jet::TableDef& table, jet::RowId row, std::vector<jet::Value> values) = 0;
    virtual void deleteRow(const jet::TableDef& table, jet::RowId row) = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
};

class JetTableSource {
public:
    virtual ~JetTableSource() = default;
    virtual jet::Database& database() = 0;
    // The current definition of a table by its Jet name; throws jet::JetError(NotFound).
    virtual std::shared_ptr<const jet::TableDef> table(const std::string& jetName) = 0;
    virtual JetSqlStats& stats() = 0;
    // Null when the database cannot be written; readOnlyReason() says why.
    virtual JetRowWriter* writer() = 0;
    virtual std::string readOnlyReason() const = 0;
};

// Registers the module "jet" on db for `source`.
void registerJetModule(sqlite3* db, JetTableSource& source);

}  // namespace jetsql
