// SessionRowWriter: the one way a JetSqlSession's statements and writeRow
// change rows of the Jet file.
//
// It holds the engine's write transaction of the statement being run,
// begun on the first change and ended by commit() or rollback(). Before
// any row is inserted, updated or deleted it asks the session's guard,
// which throws for a table that no statement may change (a system table),
// so nothing written through it ever touches one. An INSERT that names its
// columns gives the others their DefaultValue (setInsertTarget).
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
    jet::WriteTransaction& transaction();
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
};

}  // namespace jetsql
