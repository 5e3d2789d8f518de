/*
 * Finds the GROUP BY keys for DISTINCTROW from tokens alone. selectQualifiers walks the select
 * list to its top-level FROM, collecting the table qualifiers of its columns, and leaves its index
 * there for fromTables. fromTables reads the table names and aliases of the FROM clause that
 * follows. distinctRowKeys keeps the rowids of the tables drawn from when they are fewer than the
 * tables read. Any shape these walkers do not recognise gives nullopt, which means no keys.
 */
#include "jetsql/parse/DistinctRowKeys.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "jetsql/parse/AccessSqlRewriter.h"

namespace jetsql {

namespace {

// Words of an expression that are no column.
constexpr std::array<std::string_view, 24> kNoColumnWords = {
    "AND", "OR", "XOR", "NOT", "IS",   "NULL", "BETWEEN", "IN",   "LIKE", "MOD", "TRUE", "FALSE",
    "YES", "NO", "ON",  "OFF", "CASE", "WHEN", "THEN",    "ELSE", "END",  "EQV", "IMP",  "ESCAPE"};

bool isNoColumnWord(const Token& t) {
    return std::any_of(kNoColumnWords.begin(), kNoColumnWords.end(), [&](std::string_view w) { return t.is(w); });
}

bool isAggregate(const Token& t) {
    static constexpr std::array<std::string_view, 11> kAggregates = {"SUM",  "AVG",   "COUNT",  "MIN", "MAX", "FIRST",
                                                                     "LAST", "STDEV", "STDEVP", "VAR", "VARP"};
    return std::any_of(kAggregates.begin(), kAggregates.end(), [&](std::string_view w) { return t.is(w); });
}

// Clause words that end a FROM clause, plus the statement's end and ';'.
bool endsFromClause(const Token& t) {
    return t.kind == TokenKind::End || t.isSymbol(";") || t.is("WHERE") || t.is("GROUP") || t.is("HAVING") ||
           t.is("ORDER") || t.is("UNION");
}

struct FromTable {
    std::string name;
    std::string key;  // the alias, or the name
};

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return equalsIgnoreCase(n, name); });
}

// The qualifiers the select list's columns carry; none when a column has none.
std::optional<std::vector<std::string>> selectQualifiers(const std::vector<Token>& tokens, std::size_t& i) {
    // i is left at the top-level FROM, where the caller starts fromTables. A select list with no
    // columns yields an empty vector, not nullopt, and c.Name, c.City gives c twice.
    std::vector<std::string> out;
    const std::size_t start = i;
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // SELECT marks a subquery and End a missing FROM; both give none.
        if (t.kind == TokenKind::End || t.is("SELECT")) return std::nullopt;
        if (t.isSymbol("(")) ++depth;
        if (t.isSymbol(")")) --depth;
        if (depth == 0 && t.is("FROM")) return out;
        // * alone draws from every table; t.* from t; a * b is a product.
        if (t.isSymbol("*") && (i == start || tokens[i - 1].isSymbol(","))) return std::nullopt;
        if (!t.isName() || isNoColumnWord(t)) continue;
        const Token& before = i > 0 ? tokens[i - 1] : tokens[i];
        const Token& after = i + 1 < tokens.size() ? tokens[i + 1] : tokens[i];
        // A name after '.', '!' or AS is a column or an alias, not a qualifier.
        if (i > 0 && (before.isSymbol(".") || before.isSymbol("!") || before.is("AS"))) continue;
        if (after.isSymbol("(") && t.kind == TokenKind::Word) {
            // An aggregate makes one row of all: no rows to keep apart.
            if (isAggregate(t)) return std::nullopt;
            continue;
        }
        // A name reaching here must qualify a column; a bare column means its table is unknown, so
        // the answer is none.
        if (!(after.isSymbol(".") || after.isSymbol("!"))) return std::nullopt;
        out.push_back(t.text);
    }
    return std::nullopt;
}

// The tables of the FROM clause that starts at i, with their aliases; none
// for a subquery or a name with more than one part.
std::optional<std::vector<FromTable>> fromTables(const std::vector<Token>& tokens, std::size_t i) {
    std::vector<FromTable> out;
    std::vector<bool> joinGroups;  // for each open '(': whether it groups joins
    // A name or '(' starts a table after FROM or JOIN, after ',' at the top or within a join
    // group, and right after a join group's '('. So FROM (a INNER JOIN b ON ...) reads a and b,
    // while names inside ON (...) are skipped.
    auto startsTable = [&](std::size_t at) {
        const Token& before = tokens[at - 1];
        if (before.is("FROM") || before.is("JOIN")) return true;
        if (before.isSymbol(",")) return joinGroups.empty() || joinGroups.back();
        return before.isSymbol("(") && !joinGroups.empty() && joinGroups.back();
    };
    for (++i; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // Outside every group, a clause word or a ')' closing an enclosing subquery ends the
        // clause; a clause with no table gives none.
        if (joinGroups.empty() && (endsFromClause(t) || t.isSymbol(")")))
            return out.empty() ? std::nullopt : std::optional(out);
        if (t.kind == TokenKind::End) return std::nullopt;
        if (t.is("SELECT")) return std::nullopt;
        if (t.isSymbol("(")) {
            joinGroups.push_back(startsTable(i));
            continue;
        }
        if (t.isSymbol(")")) {
            joinGroups.pop_back();
            continue;
        }
        if (!t.isName() || !startsTable(i)) continue;
        FromTable table{t.text, t.text};
        std::size_t next = i + 1;
        // A table name of more than one part cannot be keyed, so the whole answer is none.
        if (tokens[next].isSymbol(".") || tokens[next].isSymbol("!")) return std::nullopt;
        if (tokens[next].is("AS")) ++next;
        const Token& alias = tokens[next];
        // The alias becomes the key when the next token is a quoted name or a word that is no join
        // keyword and ends no clause: FROM Customers c gives c, while FROM Customers INNER JOIN
        // gives Customers.
        if (alias.kind == TokenKind::QuotedName ||
            (alias.kind == TokenKind::Word && !alias.is("INNER") && !alias.is("LEFT") && !alias.is("RIGHT") &&
             !alias.is("JOIN") && !alias.is("ON") && !alias.is("OUTER") && !alias.is("CROSS") &&
             !endsFromClause(alias)))
            table.key = alias.text;
        out.push_back(std::move(table));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> distinctRowKeys(const std::vector<Token>& tokens, std::size_t selectList,
                                           const std::vector<std::string>& savedQueries) {
    std::size_t from = selectList;
    const std::optional<std::vector<std::string>> qualifiers = selectQualifiers(tokens, from);
    // Without qualifiers no column names a table, so there is nothing to group by.
    if (!qualifiers || qualifiers->empty()) return std::nullopt;
    const std::optional<std::vector<FromTable>> tables = fromTables(tokens, from);
    if (!tables) return std::nullopt;
    // The SELECT's own GROUP BY decides its rows.
    int depth = 0;
    // Scans from FROM to the end of this SELECT; a depth below 0 means a ')' closed an enclosing
    // subquery, so later words are not this SELECT's.
    for (std::size_t i = from; i < tokens.size() && depth >= 0; ++i) {
        if (tokens[i].isSymbol("(")) ++depth;
        if (tokens[i].isSymbol(")")) --depth;
        if (depth == 0 && (tokens[i].is("GROUP") || tokens[i].is("UNION"))) return std::nullopt;
    }
    std::vector<std::string> drawn;
    for (const FromTable& table : *tables) {
        if (!containsName(*qualifiers, table.key)) continue;
        // A drawn table that is a saved query has no rowid to group by.
        if (containsName(savedQueries, table.name)) return std::nullopt;
        drawn.push_back(table.key);
    }
    for (const std::string& q : *qualifiers) {
        // Each qualifier must be the key of some table read; an unknown one means the text is not
        // understood.
        const bool known =
            std::any_of(tables->begin(), tables->end(), [&](const FromTable& t) { return equalsIgnoreCase(t.key, q); });
        if (!known) return std::nullopt;
    }
    // Drawing from every table read leaves rows already distinct. FROM Customers AS c INNER JOIN
    // Orders AS o with c.Name selected gives "c".rowid.
    if (drawn.size() == tables->size()) return std::nullopt;
    std::string out;
    for (const std::string& key : drawn) out += (out.empty() ? "" : ", ") + sqliteIdentifier(key) + ".rowid";
    return out;
}

}  // namespace jetsql
