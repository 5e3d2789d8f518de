// JetQuery: the cursor over one statement a JetSqlSession runs.
//
// Rows come one at a time; each result column says where it comes from
// (ResultColumnInfo) and each value comes in SQLite's form or the engine's
// own types. The cursor holds the engine's read scope until it is
// destroyed or has delivered its last row, and counts as an open query of
// its session while it lives. Errors while stepping are the session's
// (JetSqlError, naming the file and the statement as written).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/Value.h"
#include "jetsql/SqliteDb.h"

namespace jetsql {

class JetSqlSession;

// Where a result column comes from: a column of a Jet table, or an
// expression (table empty, column null). An expression without an alias is
// named as Jet names it: Expr1000, Expr1001, ...; an alias is kept as
// written.
struct ResultColumnInfo {
    std::string name;
    std::string table;                         // the Jet table's name
    std::shared_ptr<const jet::TableDef> def;  // keeps `column` alive
    const jet::Column* column = nullptr;
    // For an expression whose Jet type the statement fixes (a #date#, a
    // conversion, an aggregate or IIf of a column); without it, a value's
    // subtype (a date, Currency) gives its type row by row.
    std::optional<jet::ColumnType> type;
};

// A statement being run. Rows come one at a time; the statement holds the
// engine's read scope until it is destroyed or has delivered its last row.
class JetQuery {
public:
    ~JetQuery();
    JetQuery(const JetQuery&) = delete;
    JetQuery& operator=(const JetQuery&) = delete;

    int columnCount() const { return static_cast<int>(columns_.size()); }
    const ResultColumnInfo& column(int i) const { return columns_.at(static_cast<size_t>(i)); }

    // Moves to the next row; false at the end. Throws JetSqlError.
    bool next();
    sqlite3_value* raw(int i) const;
    // The value in the engine's own types (as kavro-jet export spells them).
    jet::Value value(int i) const;
    // The Jet type of the current row's value: the column's, the type the
    // statement fixes, or the one the value's subtype names; nullopt for
    // Null and for an expression of none of these (its storage class decides).
    std::optional<jet::ColumnType> valueType(int i) const;

    // The Jet table every row's key belongs to, and the current row's
    // RowId in it, when the statement reads rows of a single table such that
    // each result row is one table row; empty otherwise.
    const std::string& keyTable() const { return keyTable_; }
    std::optional<int64_t> rowKey() const;
    // For a statement without rows: the number of rows it changed.
    int64_t rowsChanged() const { return rowsChanged_; }

private:
    friend class JetSqlSession;
    JetQuery(JetSqlSession& session, SqliteStatement statement, std::vector<ResultColumnInfo> columns,
             std::string keyTable, int keyColumn, std::string accessSql);

    JetSqlSession& session_;
    std::string accessSql_;
    SqliteStatement statement_;
    std::vector<ResultColumnInfo> columns_;
    std::string keyTable_;
    int keyColumn_ = -1;  // the hidden rowid column, after the visible ones
    bool done_ = false;
    int64_t rowsChanged_ = 0;
    std::unique_ptr<jet::Database::ReadScope> scope_;
};

}  // namespace jetsql
