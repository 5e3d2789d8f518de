/*
 * Implements the two result sets. Rows keeps its rows in memory and moves over them by index.
 * QueryRows streams a SQL layer query, reading its first row in the constructor and each value of
 * a row at most once. Both describe their columns with describe: a column backed by a table column
 * takes its type, nullability and flags from that column, and any other column takes a type from
 * the query's report or its first value. textColumn, shortColumn and longColumn build the columns
 * of catalog answers.
 */
#include "odbc/ResultSet.h"

#include <limits>

namespace odbc {

namespace {

// Returned by reference for any position or column with no value, so it must outlive every caller.
const jet::Value kNull{};

// A column without a table column gets its type from info.type, else from firstType, else from the
// first value's type, and falls back to Text.
ResultColumn describe(const jetsql::ResultColumnInfo& info, const jet::Value* first, std::optional<jet::ColumnType> firstType) {
    ResultColumn c;
    c.name = info.name;
    c.baseTable = info.table;
    if (info.column) {
        c.baseColumn = info.column->name;
        c.type = typeOfColumn(*info.column);
        c.nullable = info.column->nullable() ? SQL_NULLABLE : SQL_NO_NULLS;
        c.autoIncrement = info.column->autonumber();
        c.updatable = !c.autoIncrement && !info.column->calculated();
        return c;
    }
    std::optional<jet::ColumnType> type = info.type;
    if (!type) type = firstType;
    if (!type && first) type = jetTypeOfValue(*first);
    // A whole number that fits 32 bits reads as Access's Long (Count(*), sums of Longs ...).
    if (type == jet::ColumnType::BigInt && first) {
        const auto* v = std::get_if<int64_t>(first);
        if (!v || (*v >= std::numeric_limits<int32_t>::min() && *v <= std::numeric_limits<int32_t>::max()))
            type = jet::ColumnType::Long;
    }
    c.type = typeOfJetType(type.value_or(jet::ColumnType::Text));
    // Text whose first value is longer than 255 bytes is described as Memo.
    if (c.type.jetType == jet::ColumnType::Text && first) {
        if (const auto* s = std::get_if<std::string>(first); s && s->size() > 255)
            c.type = typeOfJetType(jet::ColumnType::Memo);
    }
    c.nullable = SQL_NULLABLE_UNKNOWN;
    return c;
}

}  // namespace

Rows::Rows(std::vector<ResultColumn> columns) {
    columns_ = std::move(columns);
}

std::unique_ptr<Rows> Rows::readAll(ResultSet& source) {
    auto rows = std::make_unique<Rows>(source.columns());
    while (source.next()) {
        std::vector<jet::Value> row;
        row.reserve(source.columns().size());
        for (size_t i = 0; i < source.columns().size(); ++i) row.push_back(source.value(i));
        rows->add(std::move(row));
    }
    return rows;
}

bool Rows::next() {
    // at_ stops at rows_.size(), so calls past the end keep returning false.
    if (at_ < static_cast<long>(rows_.size())) ++at_;
    return at_ < static_cast<long>(rows_.size());
}

const jet::Value& Rows::value(size_t column) {
    if (at_ < 0 || at_ >= static_cast<long>(rows_.size()) || column >= rows_[static_cast<size_t>(at_)].size())
        return kNull;
    return rows_[static_cast<size_t>(at_)][column];
}

void Rows::moveTo(long index) {
    const long last = static_cast<long>(rows_.size());
    // Clamps to the range from -1 to size(): with 3 rows, moveTo(-5) gives -1 and moveTo(7) gives
    // 3.
    at_ = index < -1 ? -1 : index > last ? last : index;
}

QueryRows::QueryRows(std::unique_ptr<jetsql::JetQuery> query) : query_(std::move(query)) {
    const size_t count = static_cast<size_t>(query_->columnCount());
    row_.resize(count);
    read_.assign(count, false);
    // With no columns no row is read, and the cursor reports no rows.
    firstExists_ = count > 0 && query_->next();
    firstReady_ = true;
    for (size_t i = 0; i < count; ++i) {
        const jetsql::ResultColumnInfo& info = query_->column(static_cast<int>(i));
        // Only columns without a table column need their first value. value() later reads that
        // value from the query again, since row_ is not filled here.
        if (firstExists_ && !info.column) {
            const jet::Value first = query_->value(static_cast<int>(i));
            columns_.push_back(describe(info, &first, query_->valueType(static_cast<int>(i))));
        } else {
            columns_.push_back(describe(info, nullptr, std::nullopt));
        }
    }
}

bool QueryRows::next() {
    read_.assign(read_.size(), false);
    // The first call hands out the row read ahead in the constructor rather than advancing the
    // query.
    if (firstReady_) {
        firstReady_ = false;
        onRow_ = firstExists_;
        return onRow_;
    }
    // Once the rows have run out, the query is not asked for another row.
    if (!onRow_) return false;
    onRow_ = query_->next();
    return onRow_;
}

const jet::Value& QueryRows::value(size_t column) {
    if (!onRow_ || column >= row_.size()) return kNull;
    // read_ is cleared on each next(), so each value is taken from the query once per row.
    if (!read_[column]) {
        row_[column] = query_->value(static_cast<int>(column));
        // The SQL layer gives a GUID column's values as their text.
        if (columns_[column].type.jetType == jet::ColumnType::Guid)
            if (const auto* text = std::get_if<std::string>(&row_[column]))
                if (const auto guid = guidOfText(*text)) row_[column] = *guid;
        read_[column] = true;
    }
    return row_[column];
}

namespace {

ResultColumn catalogColumn(const std::string& name, jet::ColumnType type, SQLSMALLINT nullable) {
    ResultColumn c;
    c.name = name;
    c.type = typeOfJetType(type);
    c.nullable = nullable;
    return c;
}

}  // namespace

ResultColumn textColumn(const std::string& name, SQLSMALLINT nullable) {
    ResultColumn c = catalogColumn(name, jet::ColumnType::Text, nullable);
    // Keeps Text's sizes but reports the narrow SQL_VARCHAR in place of SQL_WVARCHAR.
    c.type.sqlType = SQL_VARCHAR;
    return c;
}

ResultColumn shortColumn(const std::string& name, SQLSMALLINT nullable) {
    return catalogColumn(name, jet::ColumnType::Integer, nullable);
}

ResultColumn longColumn(const std::string& name, SQLSMALLINT nullable) {
    return catalogColumn(name, jet::ColumnType::Long, nullable);
}

}  // namespace odbc
