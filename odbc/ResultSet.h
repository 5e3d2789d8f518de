// ResultSet: the rows a statement gives its caller, with a description of
// each column in ODBC's terms.
//
// QueryRows streams the rows of a running statement of the SQL layer (a
// forward-only cursor): it reads the first row at once, so that a column
// without a table column behind it is described by its first value. Rows
// holds its rows in memory: the catalog functions' answers and static
// (scrollable) cursors, which read the whole statement first.
#pragma once

#include <sql.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "jet/Value.h"
#include "jetsql/JetQuery.h"
#include "odbc/SqlTypes.h"

namespace odbc {

struct ResultColumn {
    std::string name;
    std::string baseTable;
    std::string baseColumn;
    SqlTypeInfo type;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
    bool autoIncrement = false;
    bool updatable = false;
};

class ResultSet {
public:
    virtual ~ResultSet() = default;
    const std::vector<ResultColumn>& columns() const { return columns_; }

    // Moves to the next row; false past the last.
    virtual bool next() = 0;
    // The current row's value of `column` (0-based).
    virtual const jet::Value& value(size_t column) = 0;

    // Scrolling (static cursors only): the number of rows, and a move to the
    // row at `index` (0-based; -1 before the first, size() after the last).
    virtual bool scrollable() const { return false; }
    virtual size_t size() const { return 0; }
    virtual void moveTo(long index) { (void)index; }
    virtual long position() const { return -1; }

protected:
    std::vector<ResultColumn> columns_;
};

class Rows final : public ResultSet {
public:
    explicit Rows(std::vector<ResultColumn> columns);
    void add(std::vector<jet::Value> row) { rows_.push_back(std::move(row)); }
    // Reads every row of `source` (its position moves to the end).
    static std::unique_ptr<Rows> readAll(ResultSet& source);

    bool next() override;
    const jet::Value& value(size_t column) override;
    bool scrollable() const override { return true; }
    size_t size() const override { return rows_.size(); }
    void moveTo(long index) override;
    long position() const override { return at_; }

private:
    std::vector<std::vector<jet::Value>> rows_;
    long at_ = -1;
};

class QueryRows final : public ResultSet {
public:
    // Takes the running statement; reads its first row (throws as next() does).
    explicit QueryRows(std::unique_ptr<jetsql::JetQuery> query);
    bool next() override;
    const jet::Value& value(size_t column) override;

private:
    void readRow();

    std::unique_ptr<jetsql::JetQuery> query_;
    bool firstReady_ = false;  // the first row was read ahead and not yet handed out
    bool firstExists_ = false;
    bool onRow_ = false;
    std::vector<jet::Value> row_;
    std::vector<bool> read_;  // which values of row_ hold the current row's
};

// A column of a catalog answer: text, or a small integer.
ResultColumn textColumn(const std::string& name, SQLSMALLINT nullable = SQL_NULLABLE);
ResultColumn shortColumn(const std::string& name, SQLSMALLINT nullable = SQL_NULLABLE);
ResultColumn longColumn(const std::string& name, SQLSMALLINT nullable = SQL_NULLABLE);

}  // namespace odbc
