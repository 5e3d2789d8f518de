// DistinctRowKeys: what SELECT DISTINCTROW means for one SELECT, found from
// its tokens.
//
// Access's DISTINCTROW keeps one row for each distinct combination of rows
// of the tables the select list draws from: it matters only when those are
// some, not all, of the tables the SELECT reads (Customers joined to Orders,
// Customers' columns selected: each customer once). Rows of the tables read
// are distinct by themselves, so when the select list draws from every table
// (or from the only one) DISTINCTROW changes nothing.
//
// The rendering is a GROUP BY over the rowids of the tables drawn from
// ("c".rowid): one row a combination, its columns those of that combination.
// It is given only when it can be told safely from the text: every column of
// the select list qualified by a table of the FROM clause (t.col, t.*), no
// aggregate and no subquery in the select list, no subquery in the FROM
// clause, no GROUP BY or UNION of the SELECT's own, and no table drawn from that is one of `savedQueries` (a saved
// query has no rowid). In every other case there is none, and DISTINCTROW is left out as changing nothing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

// `selectList` is the index of the select list's first token (after the
// SELECT modifiers). Returns the GROUP BY items ("c".rowid, ...), or none.
std::optional<std::string> distinctRowKeys(const std::vector<Token>& tokens, std::size_t selectList,
                                           const std::vector<std::string>& savedQueries);

}  // namespace jetsql
