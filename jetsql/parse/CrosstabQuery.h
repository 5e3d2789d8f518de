// CrosstabQuery: a crosstab query
//   TRANSFORM aggregate SELECT row headings FROM ... [WHERE ...]
//   GROUP BY ... [HAVING ...] [ORDER BY ...] PIVOT expression [IN (values)]
// taken apart, and the ordinary Access SELECT it stands for once its
// columns are known: the row headings, then for each column the aggregate
// over only the rows whose pivot expression has that column's value
// (Sum(x) becomes Sum(IIf(pivot = value, x, Null)), Count(*) counts
// IIf(pivot = value, 1, Null)), a cell without rows of its value being Null.
// Rows are sorted by the row headings unless the query sorts them itself.
//
// Columns are the IN list's values in its order, named as written; without
// a list they are the distinct values of the pivot expression in ascending
// order (pivotValuesSql finds them: the value and its text), a Null value
// giving the column "<>". Everything is Access SQL text: the SELECT is run
// as any statement is.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jetsql {

// True when the statement (after any PARAMETERS declarations) is a crosstab.
bool isCrosstab(std::string_view sql);

struct CrosstabQuery {
    std::string parameters;  // the PARAMETERS declarations before TRANSFORM, with their ';', or ""
    std::string aggregate;   // the TRANSFORM expression, its alias dropped
    std::string selectList;  // SELECT and the row headings
    std::string source;      // FROM ... up to GROUP BY (WHERE included)
    std::string grouping;    // GROUP BY ... and any HAVING
    std::string groupItems;  // the GROUP BY items alone
    std::string ordering;    // ORDER BY ..., or ""
    std::string pivot;       // the pivot expression
    // The IN list's values as written (Access literals), when there is one.
    std::optional<std::vector<std::string>> values;
};

// Throws AccessSqlError naming the position of what is missing or wrong.
CrosstabQuery splitCrosstab(std::string_view sql);

// One column of the result: its name, and the value as an Access literal
// (nullopt: the rows whose pivot value is Null).
struct PivotColumn {
    std::string name;
    std::optional<std::string> literal;
};

// Each value of the pivot expression (values that Jet compares as equal
// once) and its text, ascending, Null first.
std::string pivotValuesSql(const CrosstabQuery& query);

// The columns the IN list names.
std::vector<PivotColumn> listedColumns(const CrosstabQuery& query);

// The Access SELECT that gives the crosstab's rows with these columns.
std::string crosstabSelectSql(const CrosstabQuery& query, const std::vector<PivotColumn>& columns);

// A text as an Access string literal ('it''s').
std::string accessStringLiteral(std::string_view text);

}  // namespace jetsql
