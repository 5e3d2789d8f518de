// AccessSqlRewriter: turns one Access (Jet) SQL statement into SQLite SQL
// that means the same against tables whose text columns use the JETTEXT
// collation and with the functions of AccessFunctions registered.
//
// What it translates:
//   "text" and 'text'      -> 'text'
//   =, <>, <, <=, >, >=,
//   In, Between            -> with COLLATE JETTEXT, so every text comparison
//                             (literals and computed text included) ignores
//                             case as Jet does; ORDER BY and GROUP BY items
//                             get the collation too
//   #date#                 -> the Jet serial date as a REAL (see JetDate.h);
//                             month/day/year or year-month-day, with time
//   [name], `name`, name   -> "name" (every identifier is quoted)
//   True / Yes / On        -> -1
//   False / No / Off       -> 0  (a [bracketed] name of that spelling stays a column)
//   TOP n                  -> LIMIT n at the end of its SELECT
//   DISTINCTROW            -> GROUP BY the rowids of the tables the select list
//                             draws from, when they are some of those read;
//                             otherwise dropped (see DistinctRowKeys.h)
//   a & b & ...            -> jet_concat(a, b, ...): Null counts as empty text
//                             and the result is Null only when every part is
//                             Null (chained by 100 operands: SQLite takes at
//                             most 127 arguments)
//   a + b + ...            -> jet_plus(a, b, ...), adding from the left: two
//                             texts join (Null if either is Null), otherwise
//                             numbers add, a text that holds a number
//                             counting as that number; a - b within such a
//                             chain adds jet_neg(b); a chain of - alone, and
//                             runs of *, And or Or, stay one flat chain, so
//                             long sums and conditions do not nest
//   a * b * ...            -> jet_times(a, b, ...): Currency stays exact
//   Sum, Avg               -> jet_sum, jet_avg: Currency stays exact
//   a / b, a \ b, a Mod b,
//   a ^ b, a Xor b         -> registered functions with Access's rules
//   IIf, Nz, Switch, Choose-> CASE / COALESCE (only the chosen branch runs)
//   Access functions       -> their registered jet_* names (AccessFunctionNames)
//   Forms!F!C, [Reports]![R]![C]
//                          -> a parameter named as written (see ParameterSlots)
//   DELETE * FROM t        -> DELETE FROM t
//   LIKE                   -> LIKE, which the registered like() matches with
//                             Access wildcards
//   x RIGHT JOIN y ON c    -> y LEFT JOIN x ON c, the columns of * kept in
//                             order (see RightJoins.h)
// Operators are parsed with Access's precedence and emitted fully
// parenthesised, so a + b & c or a Mod b * c keep their Access meaning.
// The statement's select list is described item by item (star, named by
// an alias or a column, the Jet type a #date# fixes), so that result
// columns can be named and typed as Access names and types them.
//
// Limits: a statement of at most 64 000 characters (Access's own limit) and
// at most 50 levels of nesting (brackets, function calls, subqueries, Not
// and signs; Access allows 50 levels of nested queries); deeper statements
// are refused before any recursion can come near the end of the stack.
//
// The rewriter is a pure function of its input: no SQLite state, no
// globals. It refuses, with an AccessSqlError naming the position, what it
// cannot translate faithfully: two statements, TOP n PERCENT, TOP in a
// UNION, SELECT ... INTO, UPDATE or DELETE over a join, TRANSFORM/PIVOT
// (a crosstab is run by the session as the SELECT it stands for, CrosstabQuery.h),
// PARAMETERS, Eqv/Imp, unknown functions and wrong argument counts.
// A ';' may end the statement; only blanks may follow it. Access SQL has no
// comments, and the output never puts two '-' side by side (SQLite would
// read a comment): unary minus is written "(- x)".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/types/ColumnType.h"

namespace jetsql {

inline constexpr std::size_t kMaxStatementCharacters = 64000;
inline constexpr int kMaxNesting = 50;

// One item of the select list that names a SELECT's result columns.
struct SelectItemInfo {
    bool star = false;                    // * or t.*: any number of columns
    bool named = false;                   // aliased, or a bare column (named after it)
    std::optional<jet::ColumnType> type;  // the Jet type of its value, when the item fixes it (a #date#, CDate(...))
    // The column whose Jet type the item's value has, when the item follows
    // one (Max(c), Min(c), First(c), Last(c), IIf(x, c, c), Nz(c)); for Sum(c)
    // only a Currency column gives its type (`summed`). With `type` as
    // well: that type, when the column has it (IIf(x, c, #date#)).
    std::string typeColumn;
    bool summed = false;
};

struct RewrittenStatement {
    std::string sql;
    std::vector<SelectItemInfo> selectItems;  // empty unless the statement starts with SELECT
};

// Execute: EXECUTE (or EXEC) of a saved query; CreateQuery and DropQuery:
// CREATE/DROP VIEW or PROCEDURE. A statement after PARAMETERS
// declarations has the kind of what follows them. A crosstab (TRANSFORM)
// is a Select: it gives rows.
enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    DropTable,
    CreateIndex,
    DropIndex,
    AlterTable,
    Execute,
    CreateQuery,
    DropQuery,
    Other
};

// True for the kinds the Jet engine runs itself (data definition).
bool isDataDefinition(StatementKind kind);

// The parameters a statement's text may name: a bare name (no table before
// it) listed here is written as the SQLite parameter ?n, n its place in
// `names` counted from 1, and marked used; its value is bound, never
// written into the text. A form or report reference (Forms!F!C) is a
// parameter wherever it stands: it is added under its name as written.
// A '?' marker (as ODBC and ADO callers write them) is the parameter "?n",
// n its place among the statement's markers counted from 1.
struct ParameterSlots {
    std::vector<std::string> names;
    std::vector<bool> used;

    std::optional<std::size_t> find(std::string_view name) const;  // without regard to case
    std::size_t add(std::string_view name);
};

// The kind of statement, by its first words; never throws (text that cannot
// be read at all is Other).
StatementKind classifyAccessSql(std::string_view sql);

// Throws AccessSqlError. `savedQueries` names the saved queries the
// statement may read as tables (they have no rowid; see DistinctRowKeys).
RewrittenStatement rewriteAccessStatement(std::string_view sql, ParameterSlots* parameters = nullptr,
                                          const std::vector<std::string>& savedQueries = {});
std::string rewriteAccessSql(std::string_view sql);

// A text as a SQLite string literal ('it''s').
std::string sqliteStringLiteral(std::string_view value);
// A name as a SQLite identifier ("a ""b""").
std::string sqliteIdentifier(std::string_view name);

}  // namespace jetsql
