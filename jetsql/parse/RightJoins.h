// RightJoins: a statement's RIGHT JOINs written as LEFT JOINs with their
// sides swapped, on the statement's tokens, before the rewriter reads them.
//
//   x RIGHT [OUTER] JOIN y ON c   ->   y LEFT JOIN x ON c
//
// where x is everything the join's left side holds (a table, a bracketed
// join, or a run of joins, which is then put in brackets). SQLite plans a
// LEFT JOIN freely, seeking the optional side through its indexes from the
// kept one, while its RIGHT JOIN reads the left side first, whole.
//
// The result has the same rows, and the same columns in the same order:
// a bare * in the select list of a SELECT whose FROM clause swapped a join
// is written as each of that clause's tables, in the order written, t.*.
// What cannot be told apart safely (no ON at the join's level) is left as
// written, for SQLite to run as a RIGHT JOIN.
#pragma once

#include <vector>

#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

std::vector<Token> swapRightJoins(std::vector<Token> tokens);

}  // namespace jetsql
