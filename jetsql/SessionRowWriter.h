// SessionRowWriter: the one way a JetSqlSession's statements and writeRow
// change rows of the Jet file.
//
// It holds the engine's write transaction of the statement being run,
// begun on the first change and ended by commit() or rollback(). Before
// any row is inserted, updated or deleted it asks the session's guard,
// which throws for a table that no statement may change (a system table),
// so nothing written through it ever touches one. An INSERT that names its
// columns gives the others their DefaultValue (setInsertTarget).
//
// Between beginExplicit() and commitExplicit()/rollbackExplicit() the
// transaction spans statements: a statement's commit() only ends the
// statement. The engine's transaction (and the file's writer lock) starts
// with the first change, so a reader that never writes locks nothing. A statement that fails after it changed something cannot be
// undone alone (the engine keeps no savepoints), so its rollback() rolls
// the whole transaction back and lostTransaction() reports it once; a
// statement that fails before any change leaves the transaction as it was.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/write/Writer.h"
#include "jetsql/JetVirtualTable.h"
#include "jetsql/parse/InsertTarget.h"

namespace jetsql {

class SessionRowWriter final : public JetRowWriter {
public:
    // Throws for a table that may not be changed; returns otherwise.
    using TableGuard = std::function<void(const std::string& table)>;

    SessionRowWriter(jet::Database& db, TableGuard guard);

    void begin() override;
    jet::RowId insertRow(const jet::TableDef& table, std::vector<jet::Value> values) override;
    void updateRow(const jet::TableDef& table, jet::RowId row, std::vector<jet::Value> values) override;
    void deleteRow(const jet::TableDef& table, jet::RowId row) override;
    void commit() override;
    void rollback() noexcept override;

    // The transaction of the statement being run, begun when there is none.
    // Counts as a change of the statement: its caller is about to write.
    jet::WriteTransaction& transaction();

    void beginExplicit();
    void commitExplicit();
    void rollbackExplicit() noexcept;
    bool explicitOpen() const { return explicit_; }
    // Before a statement that reads: in an explicit transaction with
    // changes since the last flush, makes them visible to index reads.
    void flushForReading();
    // True once after a failed statement rolled an explicit transaction back.
    bool lostTransaction();
    // The INSERT being run: the columns it sets take their values, the
    // others their DefaultValue. Without one, every column is set.
    void setInsertTarget(std::optional<InsertTarget> target) { insert_ = std::move(target); }
    // Inserts a row setting only the columns marked in `given`.
    jet::RowId insertRow(const jet::TableDef& table, std::vector<jet::Value> values, const std::vector<bool>& given);

private:
    std::vector<bool> givenColumns(const jet::TableDef& table) const;

    jet::Database& db_;
    TableGuard guard_;
    std::unique_ptr<jet::WriteTransaction> tx_;
    std::optional<InsertTarget> insert_;
    bool explicit_ = false;
    bool changedInStatement_ = false;
    bool unflushed_ = false;  // changes index reads would not see yet
    bool lost_ = false;
};

}  // namespace jetsql
