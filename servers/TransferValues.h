// TransferValues: how a Jet value travels to a server column and how a value
// is compared after the trip.
//
// Whole numbers and Yes/No go as integers, Single and Double as doubles,
// Binary and OLE as bytes; everything else goes as text the server converts
// exactly: Currency and Decimal as their exact decimal text, dates as
// "YYYY-MM-DD HH:MM:SS.fff" (milliseconds, the resolution of Access's
// Date/Time), GUIDs as "{...}".
//
// The comparison text of a value is the same whether it is made from the
// Jet value or from what the server gives back for the verification query:
// decimals without trailing zeros, floating-point numbers with every digit
// (a Single as the float it is), dates to the millisecond, binary values as
// upper-case hex, GUIDs without braces in upper case. A TableDigest sums a
// 64-bit hash of each row's comparison texts, so the order in which the two
// sides deliver their rows does not matter.
#pragma once

#include "servers/ServerDialect.h"

#include "jet/Value.h"
#include "jet/write/Writer.h"
#include "mssql/OdbcBatchInsert.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro::servers {

mssql::ParameterKind parameterKindOf(jet::ColumnType type);

// Stages `value` (of a column of `type`) as parameter `parameter` of the insert.
void stageValue(mssql::OdbcBatchInsert& insert, std::size_t parameter, jet::ColumnType type, const jet::Value& value);

// "YYYY-MM-DD HH:MM:SS.fff" of a Jet Date/Time, rounded to the millisecond.
std::string dateTimeText(jet::DateTime value);

// The comparison text of a Jet value; nullopt for null.
std::optional<std::string> comparisonText(jet::ColumnType type, const jet::Value& value);
// The comparison text of a server's cell of the verification query.
std::optional<std::string> comparisonText(jet::ColumnType type, const std::optional<std::string>& cell);

// SELECT of every column of the table in the forms comparisonText reads
// (binary values as hex, dates in a fixed format).
std::string verificationQuery(ServerDialect dialect, const jet::TableSpec& table);

class TableDigest {
public:
    void add(const std::vector<std::optional<std::string>>& row);
    std::uint64_t rows() const { return rows_; }
    // 16 hex digits.
    std::string text() const;
    bool operator==(const TableDigest& other) const { return rows_ == other.rows_ && sum_ == other.sum_; }
    // The positions of the columns whose values differ between the two digests.
    std::vector<std::size_t> differingColumns(const TableDigest& other) const;

private:
    std::uint64_t rows_ = 0;
    std::uint64_t sum_ = 0;
    std::vector<std::uint64_t> columnSums_;  // each column's values alone
};

}  // namespace kavro::servers
