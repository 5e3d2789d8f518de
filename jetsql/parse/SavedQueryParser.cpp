/*
 * Turns an Access CREATE VIEW or CREATE PROCEDURE statement into a jet::QuerySpec, which holds a
 * name, object flags and a list of attribute rows; a DROP statement becomes a DropQuery.
 * QueryParser reads the header (name and parameters) with the TokenWalker cursor. It then finds
 * where the statement ends and dispatches on its first word to select, unionQuery, append, update
 * or remove. These methods find clauses by token index with findLevel at bracket depth zero and
 * copy each clause's text as written through text(). Rows collect in rows_, and flags() creates
 * the one flags row when it is first needed. At the end an end row is added and the rows are
 * stable-sorted by attribute number.
 */
#include "jetsql/parse/SavedQueryParser.h"

#include <algorithm>
#include <optional>

#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/parse/SavedQuerySql.h"

namespace jetsql {

namespace {

using Row = jet::QueryAttributeRow;

namespace attr {
// These are the attribute numbers the final stable sort orders by: kStart (0) sorts first, kEnd
// (255) sorts last, and rows of the same attribute stay in the order they were written.
constexpr uint8_t kStart = 0, kKind = 1, kParameter = 2, kFlags = 3, kTable = 5, kColumn = 6, kJoin = 7, kWhere = 8,
                  kGroupBy = 9, kHaving = 10, kOrderBy = 11, kEnd = 255;
}
// These bits are OR'd into the flags row by select and remove. kUnionDistinct has the same value
// as kDistinct but is only assigned by unionQuery.
constexpr int16_t kSelectStar = 0x01, kDistinct = 0x02, kDistinctRow = 0x08, kTop = 0x10, kPercent = 0x20;
constexpr int16_t kUnionDistinct = 0x02;
// This value goes in the flag of column rows built from a VALUES list; column rows built from
// SELECT items, UPDATE and DELETE get 0.
constexpr int16_t kAppendValue = static_cast<int16_t>(0x8000);

struct ParameterType {
    std::string_view word;
    int16_t code;
};
// parameter() matches the type word against these entries with Token::is; several words share one
// code, for example Long, Integer and Int.
constexpr ParameterType kParameterTypes[] = {
    {"Value", 0},      {"Bit", 1},      {"YesNo", 1},      {"Boolean", 1},  {"Byte", 2},    {"Short", 3},
    {"SmallInt", 3},   {"Integer2", 3}, {"Long", 4},       {"Integer", 4},  {"Int", 4},     {"Integer4", 4},
    {"Currency", 5},   {"Money", 5},    {"IEEESingle", 6}, {"Single", 6},   {"Real", 6},    {"IEEEDouble", 7},
    {"Double", 7},     {"Float", 7},    {"Number", 7},     {"DateTime", 8}, {"Date", 8},    {"Time", 8},
    {"Binary", 9},     {"Text", 10},    {"Char", 10},      {"VarChar", 10}, {"String", 10}, {"LongBinary", 11},
    {"OleObject", 11}, {"Memo", 12},    {"LongText", 12},  {"Guid", 15},
};

// QueryParser inherits TokenWalker privately: the cursor methods read the header, and t_ refers to
// the walker's tokens so that clause methods can work by index. create moves rows_ out, so one
// instance serves one call.
class QueryParser : private TokenWalker {
public:
    // The base class is constructed before t_, so tokens() already exists when the reference is
    // bound.
    explicit QueryParser(std::string_view sql) : TokenWalker(sql), t_(tokens()) {}

    jet::QuerySpec create() {
        expect("CREATE");
        const bool view = cur().is("VIEW");
        // PROC is accepted as PROCEDURE; anything else after CREATE fails.
        if (!view && !cur().is("PROCEDURE") && !cur().is("PROC")) failExpected("VIEW or PROCEDURE");
        advance();
        jet::QuerySpec newQuery;
        newQuery.name = name("query name");
        std::vector<Row> parameters;
        // Only a procedure may declare a bracketed list after its name; that list and a later
        // PARAMETERS ... ; list add to the same vector.
        if (!view && cur().isSymbol("(")) {
            advance();
            parameterList(parameters, ")");
        }
        expect("AS");
        if (cur().is("PARAMETERS")) {
            if (view) fail("a view takes no parameters; CREATE PROCEDURE declares them");
            advance();
            parameterList(parameters, ";");
        }
        // This scans forward to the first ';' at depth zero, or to End. A ';' followed by any
        // further token is an error, so at most one trailing ';' is allowed.
        size_t end = position();
        while (t_[end].kind != TokenKind::End && !(t_[end].isSymbol(";") && depthAt(end) == 0)) ++end;
        if (t_[end].isSymbol(";") && t_[end + 1].kind != TokenKind::End)
            failUnexpected(t_[end + 1], "after the statement");
        const size_t start = position();
        if (view && !t_[start].is("SELECT")) fail("a view is a SELECT, not " + describe(t_[start]), t_[start]);
        SavedQueryKind kind = SavedQueryKind::Select;
        if (t_[start].is("SELECT")) {
            // A union query is one with UNION at the statement's top level; a UNION inside
            // brackets leaves it a plain SELECT.
            kind = findTop(start, end, "UNION") ? SavedQueryKind::Union : SavedQueryKind::Select;
        } else if (t_[start].is("INSERT")) {
            kind = SavedQueryKind::Append;
        } else if (t_[start].is("UPDATE")) {
            kind = SavedQueryKind::Update;
        } else if (t_[start].is("DELETE")) {
            kind = SavedQueryKind::Delete;
        } else {
            fail("a procedure runs a SELECT, INSERT, UPDATE or DELETE, not " + describe(t_[start]), t_[start]);
        }
        newQuery.flags = objectFlagsOf(kind);
        // Each spec opens with a start row and then the kind row. kindRow_ stores the kind row's
        // index so that append can put the target table on it; the index stays valid because rows
        // are only appended until the sort.
        rows_.push_back(Row{attr::kStart, {}, {}, {}, int16_t{0}, {}});
        kindRow_ = rows_.size();
        rows_.push_back(Row{attr::kKind, {}, {}, {}, kindRowFlagOf(kind), {}});
        for (Row& p : parameters) rows_.push_back(std::move(p));
        switch (kind) {
            case SavedQueryKind::Union:
                unionQuery(start, end);
                break;
            case SavedQueryKind::Select:
                select(start, end, {});
                break;
            case SavedQueryKind::Append:
                append(start, end);
                break;
            case SavedQueryKind::Update:
                update(start, end);
                break;
            // Delete is the only kind that reaches the default branch.
            default:
                remove(start, end);
                break;
        }
        rows_.push_back(Row{attr::kEnd, {}, {}, {}, {}, {}});
        // Rows in the order Access keeps them: by attribute, each kind in the order written.
        std::stable_sort(rows_.begin(), rows_.end(),
                         [](const Row& a, const Row& b) { return a.attribute < b.attribute; });
        newQuery.rows = std::move(rows_);
        return newQuery;
    }

    // DROP VIEW, DROP PROCEDURE or DROP PROC followed by a name; out.view records which form was
    // used.
    DropQuery drop() {
        expect("DROP");
        DropQuery out;
        out.view = cur().is("VIEW");
        if (!out.view && !cur().is("PROCEDURE") && !cur().is("PROC")) failExpected("VIEW or PROCEDURE");
        advance();
        out.name = name("query name");
        finish();
        return out;
    }

private:
    // The word "a " is added in front for the error message, for example "a query name".
    std::string name(const char* what) { return expectName(std::string("a ") + what).text; }

    // name type [, name type ...] up to `close`.
    void parameterList(std::vector<Row>& parameters, std::string_view close) {
        // At least one parameter is read. The list ends at the first token after a parameter that
        // is not ',', and that token must then be the closing ")" or ";".
        while (true) {
            parameters.push_back(parameter(name("parameter name")));
            if (!cur().isSymbol(",")) break;
            advance();
        }
        expectSymbol(close);
    }

    Row parameter(std::string parameterName) {
        if (cur().kind != TokenKind::Word) failExpected("the type of parameter '" + parameterName + "'");
        std::optional<int16_t> code;
        for (const ParameterType& p : kParameterTypes)
            if (cur().is(p.word)) code = p.code;
        // A type word that is not in kParameterTypes fails with its description.
        if (!code) fail("unknown parameter type " + describe(cur()));
        advance();
        std::optional<int32_t> size;
        // An optional size in brackets is read with std::stoi, so Text(50) gives a size of 50.
        if (cur().isSymbol("(")) {
            advance();
            if (cur().kind != TokenKind::Number) failExpected("a size");
            size = std::stoi(cur().text);
            advance();
            expectSymbol(")");
        }
        // In the parameter row, name1 is the parameter's name, flag is the type code and the last
        // field is the size.
        return Row{attr::kParameter, {}, std::move(parameterName), {}, *code, size};
    }

    // Nesting depth of brackets before token i.
    int depthAt(size_t i) const {
        // This counts brackets over every token from the start, so it returns a negative value
        // after an unmatched ')'.
        int depth = 0;
        for (size_t k = 0; k < i; ++k) {
            if (t_[k].isSymbol("(")) ++depth;
            if (t_[k].isSymbol(")")) --depth;
        }
        return depth;
    }
    // Tokens [from, to) at the depth of `from`, where test holds; npos when none.
    template <typename Test>
    size_t findLevel(size_t from, size_t to, Test test) const {
        // Each token is tested before its own bracket changes the depth. Searching from just after
        // a '(', the first ')' found at depth zero is therefore its match. npos marks no match.
        int depth = 0;
        for (size_t k = from; k < to; ++k) {
            if (depth == 0 && test(t_[k], k)) return k;
            if (t_[k].isSymbol("(")) ++depth;
            if (t_[k].isSymbol(")")) --depth;
        }
        return std::string::npos;
    }
    bool findTop(size_t from, size_t to, std::string_view word) const {
        return findLevel(from, to, [&](const Token& t, size_t) { return t.is(word); }) != std::string::npos;
    }
    // Returns the half-open token ranges between top-level commas; for a , b starting at 0 it
    // gives [0,1) and [2,3). An item with no tokens, such as ",," or a leading comma, fails.
    std::vector<std::pair<size_t, size_t>> splitCommas(size_t from, size_t to) const {
        std::vector<std::pair<size_t, size_t>> parts;
        size_t start = from;
        while (start < to) {
            size_t comma = findLevel(start, to, [](const Token& t, size_t) { return t.isSymbol(","); });
            if (comma == std::string::npos) comma = to;
            if (comma == start) failExpected("an item", t_[start]);
            parts.emplace_back(start, comma);
            start = comma + 1;
        }
        return parts;
    }
    // The statement's text from token `from` up to token `to`, as written.
    std::string text(size_t from, size_t to) const {
        // This takes the source text from token from's offset to token to's offset and trims
        // trailing whitespace; "a + b WHERE" gives "a + b".
        if (from >= to) return {};
        std::string s(sql().substr(t_[from].offset, t_[to].offset - t_[from].offset));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t'))
            s.pop_back();
        // The closing bracket or quote of the last token is part of it.
        return s;
    }
    std::string tokenText(size_t i) const { return t_[i].text; }

    // Returns the single flags row, adding a zeroed one at the end if none exists. Some callers
    // call it only so that the row is created.
    int16_t& flags() {
        for (Row& r : rows_)
            if (r.attribute == attr::kFlags) return *r.flag;
        rows_.push_back(Row{attr::kFlags, {}, {}, {}, int16_t{0}, {}});
        return *rows_.back().flag;
    }

    // Positions of the clauses of a SELECT in [from, to).
    struct Clauses {
        // npos means the clause is absent.
        size_t into = std::string::npos, from = std::string::npos, where = std::string::npos, group = std::string::npos,
               having = std::string::npos, order = std::string::npos;
    };
    Clauses clausesOf(size_t from, size_t to) const {
        Clauses c;
        // Finds the first top-level occurrence of the word; for GROUP and ORDER the next token
        // must also be BY.
        auto at = [&](std::string_view word, bool by) {
            return findLevel(from, to,
                             [&](const Token& t, size_t k) { return t.is(word) && (!by || t_[k + 1].is("BY")); });
        };
        c.into = at("INTO", false);
        c.from = at("FROM", false);
        c.where = at("WHERE", false);
        c.group = at("GROUP", true);
        c.having = at("HAVING", false);
        c.order = at("ORDER", true);
        return c;
    }
    // The clause's range ends at the nearest clause after it; with FROM at 5, WHERE at 9 and to at
    // 14, nextOf(c, 5, 14) is 9, so the FROM list spans [6, 9).
    static size_t nextOf(const Clauses& c, size_t after, size_t to) {
        size_t next = to;
        for (size_t p : {c.into, c.from, c.where, c.group, c.having, c.order})
            if (p != std::string::npos && p > after && p < next) next = p;
        return next;
    }

    // SELECT [DISTINCT|DISTINCTROW] [TOP n [PERCENT]] items [FROM ...] [WHERE ...] [GROUP BY ...] [HAVING ...]
    // [ORDER BY ...]; `targets` names the columns an append query fills, item by item.
    void select(size_t start, size_t end, const std::vector<std::string>& targets) {
        size_t i = start + 1;
        int16_t& f = flags();
        if (t_[i].is("DISTINCT")) {
            f |= kDistinct;
            ++i;
        } else if (t_[i].is("DISTINCTROW")) {
            f |= kDistinctRow;
            ++i;
        }
        // The number after TOP is stored as text in name1 of the flags row; a following PERCENT
        // sets one more bit.
        if (t_[i].is("TOP")) {
            if (t_[i + 1].kind != TokenKind::Number) failExpected("a number after TOP", t_[i + 1]);
            f |= kTop;
            for (Row& r : rows_)
                if (r.attribute == attr::kFlags) r.name1 = t_[i + 1].text;
            i += 2;
            if (t_[i].is("PERCENT")) {
                flags() |= kPercent;
                ++i;
            }
        }
        const Clauses c = clausesOf(i, end);
        // A make-table SELECT is refused here.
        if (c.into != std::string::npos) fail("SELECT ... INTO (a make-table query) cannot be saved here", t_[c.into]);
        // The select list runs up to the first clause found after it.
        const auto items = splitCommas(i, nextOf(c, i, end));
        // The item count must match the INSERT's column list, so INSERT INTO t (a, b) SELECT x
        // FROM y fails with "names 2 columns but selects 1".
        if (!targets.empty() && targets.size() != items.size())
            fail("INSERT names " + std::to_string(targets.size()) + " columns but selects " +
                     std::to_string(items.size()),
                 t_[start]);
        for (size_t k = 0; k < items.size(); ++k) {
            auto [a, b] = items[k];
            // A lone * sets a flag bit and adds no column row.
            if (b == a + 1 && t_[a].isSymbol("*")) {
                flags() |= kSelectStar;
                continue;
            }
            Row r{attr::kColumn, {}, {}, {}, int16_t{0}, {}};
            // When there is a top-level AS, the text before it is the expression and the name
            // after it goes in name1.
            const size_t as = lastAs(a, b);
            if (as != std::string::npos) {
                r.expression = text(a, as);
                r.name1 = tokenText(as + 1);
            } else {
                r.expression = text(a, b);
            }
            if (!targets.empty()) r.name2 = targets[k];
            rows_.push_back(std::move(r));
        }
        tail(c, end);
    }

    // Finds the last top-level AS in [a, b), which must be followed by exactly one token; for "x
    // AS y" with a = 0 and b = 3, AS is at 1 and 1 + 2 == 3.
    size_t lastAs(size_t a, size_t b) const {
        size_t found = std::string::npos;
        for (size_t k = a; k < b;) {
            const size_t as = findLevel(k, b, [](const Token& t, size_t) { return t.is("AS"); });
            if (as == std::string::npos) break;
            found = as;
            k = as + 1;
        }
        if (found != std::string::npos && found + 2 != b) fail("expected one name after AS", t_[found + 1]);
        return found;
    }

    // FROM, WHERE, GROUP BY, HAVING and ORDER BY of a SELECT or DELETE.
    void tail(const Clauses& c, size_t end) {
        if (c.from != std::string::npos) fromList(c.from + 1, nextOf(c, c.from, end));
        if (c.where != std::string::npos)
            rows_.push_back(Row{attr::kWhere, text(c.where + 1, nextOf(c, c.where, end)), {}, {}, {}, {}});
        if (c.group != std::string::npos)
            for (auto [a, b] : splitCommas(c.group + 2, nextOf(c, c.group, end)))
                rows_.push_back(Row{attr::kGroupBy, text(a, b), {}, {}, int16_t{0}, {}});
        if (c.having != std::string::npos)
            rows_.push_back(Row{attr::kHaving, text(c.having + 1, nextOf(c, c.having, end)), {}, {}, {}, {}});
        if (c.order != std::string::npos)
            for (auto [a, b] : splitCommas(c.order + 2, nextOf(c, c.order, end))) {
                Row r{attr::kOrderBy, {}, {}, {}, {}, {}};
                // A trailing DESC or ASC is dropped from the expression. DESC sets name1 to "D"
                // and ASC leaves name1 empty. A single-token item is always kept as the
                // expression.
                if (b > a + 1 && (t_[b - 1].is("DESC") || t_[b - 1].is("ASC"))) {
                    if (t_[b - 1].is("DESC")) r.name1 = "D";
                    --b;
                }
                r.expression = text(a, b);
                rows_.push_back(std::move(r));
            }
    }

    // The tables of a FROM list and the joins between them: returns each
    // source's table keys (alias or name) in the order written.
    void fromList(size_t from, size_t to) {
        if (from >= to) failExpected("a table after FROM", t_[from]);
        // Each comma-separated source has to use up its whole range, otherwise the leftover token
        // is reported.
        for (auto [a, b] : splitCommas(from, to)) {
            size_t at = a;
            source(at, b);
            if (at != b) failUnexpected(t_[at], "in the FROM list");
        }
    }

    // Reads a primary source and then any chain of INNER, LEFT or RIGHT [OUTER] JOIN primary ON
    // condition, with join types 1, 2 and 3; each join adds a join row. The keys build up, so a
    // later join's left side covers every table before it.
    std::vector<std::string> source(size_t& at, size_t to) {
        std::vector<std::string> keys = primary(at, to);
        while (at < to) {
            int16_t type = 0;
            if (t_[at].is("INNER")) {
                type = 1;
            } else if (t_[at].is("LEFT")) {
                type = 2;
            } else if (t_[at].is("RIGHT")) {
                type = 3;
            } else {
                break;
            }
            ++at;
            if (t_[at].is("OUTER")) ++at;
            if (!t_[at].is("JOIN")) failExpected("JOIN", t_[at]);
            ++at;
            std::vector<std::string> right = primary(at, to);
            if (!t_[at].is("ON")) failExpected("ON", t_[at]);
            const size_t on = at + 1;
            // The condition runs up to the next top-level join word, or to the end of the range.
            size_t end = findLevel(on, to, [](const Token& t, size_t) {
                return t.is("INNER") || t.is("LEFT") || t.is("RIGHT") || t.is("JOIN");
            });
            if (end == std::string::npos) end = to;
            const std::string condition = text(on, end);
            if (condition.empty()) failExpected("the join's condition after ON", t_[on]);
            // For each side, picks the first key that appears in the condition qualified as key.
            // followed by a column. Failing that it uses the left side's last key or the right
            // side's first key; for example, left {a, b}, right {c} and "b.id = c.id" give b and
            // c.
            auto named = [&](const std::vector<std::string>& side, bool last) {
                for (const std::string& k : side)
                    for (size_t x = on; x < end; ++x)
                        if (t_[x].isName() && equalsIgnoreCase(t_[x].text, k) && t_[x + 1].isSymbol(".")) return k;
                return last ? side.back() : side.front();
            };
            rows_.push_back(Row{attr::kJoin, condition, named(keys, true), named(right, false), type, {}});
            keys.insert(keys.end(), right.begin(), right.end());
            at = end;
        }
        return keys;
    }

    std::vector<std::string> primary(size_t& at, size_t to) {
        // A bracketed source is parsed recursively up to its matching ')', and a subquery in that
        // position is refused.
        if (t_[at].isSymbol("(")) {
            if (t_[at + 1].is("SELECT")) fail("a subquery in FROM cannot be saved here; save it as a view", t_[at + 1]);
            size_t close = findLevel(at + 1, to, [](const Token& t, size_t) { return t.isSymbol(")"); });
            if (close == std::string::npos) failExpected("')'", t_[to]);
            size_t inner = at + 1;
            std::vector<std::string> keys = source(inner, close);
            if (inner != close) failUnexpected(t_[inner], "in the FROM list");
            at = close + 1;
            return keys;
        }
        if (!t_[at].isName()) failExpected("a table", t_[at]);
        std::string table = t_[at++].text;
        // A dotted name keeps all its parts, so a.b stays "a.b".
        while (t_[at].isSymbol(".") && at + 1 < to) {
            table += "." + t_[at + 1].text;
            at += 2;
        }
        if (t_[at].is("IN")) fail("tables of another database (IN '...') cannot be saved here", t_[at]);
        std::optional<std::string> alias;
        // The alias is the token after AS, or a bare name that is not a join word or ON. The
        // returned key is the alias if there is one, otherwise the table name.
        if (t_[at].is("AS")) {
            alias = t_[at + 1].text;
            at += 2;
        } else if (at < to && t_[at].isName() && !t_[at].is("INNER") && !t_[at].is("LEFT") && !t_[at].is("RIGHT") &&
                   !t_[at].is("ON")) {
            alias = t_[at++].text;
        }
        // In the table row, name1 is the table and name2 is its alias.
        rows_.push_back(Row{attr::kTable, {}, table, alias, {}, {}});
        return {alias ? *alias : table};
    }

    // The union is split at its last top-level UNION; "A UNION B UNION C" gives table rows with
    // the texts "A UNION B" and "C". create has already found a top-level UNION in this same
    // range, so last is set.
    void unionQuery(size_t start, size_t end) {
        size_t last = std::string::npos;
        for (size_t k = start; k < end;) {
            const size_t u = findLevel(k, end, [](const Token& t, size_t) { return t.is("UNION"); });
            if (u == std::string::npos) break;
            last = u;
            k = u + 1;
        }
        size_t second = last + 1;
        const bool all = t_[second].is("ALL");
        if (all) ++second;
        // Only the ALL of the last UNION decides the flags; this assignment replaces any bits
        // already there.
        flags() = all ? 0 : kUnionDistinct;
        rows_.push_back(Row{attr::kTable, text(start, last), {}, "X7YZ_____1", {}, {}});
        rows_.push_back(Row{attr::kTable, text(second, end), {}, "X7YZ_____2", {}, {}});
    }

    // INSERT INTO t [(cols)] SELECT ... | VALUES (...)
    void append(size_t start, size_t end) {
        // INTO is required. The table name is read with the walker's cursor, and the result goes
        // in name1 of the kind row.
        size_t i = start + 1;
        if (!t_[i].is("INTO")) failExpected("INTO", t_[i]);
        seek(i + 1);
        std::string target = name("table name");
        i = position();
        rows_[kindRow_].name1 = target;
        std::vector<std::string> columns;
        if (t_[i].isSymbol("(")) {
            const size_t close = findLevel(i + 1, end, [](const Token& t, size_t) { return t.isSymbol(")"); });
            if (close == std::string::npos) failExpected("')'", t_[end]);
            for (auto [a, b] : splitCommas(i + 1, close)) columns.push_back(text(a, b));
            i = close + 1;
        }
        if (t_[i].is("SELECT")) {
            select(i, end, columns);
            return;
        }
        // A VALUES list has to be a single bracketed list that ends the statement, with one value
        // per named column if columns were named.
        if (!t_[i].is("VALUES") || !t_[i + 1].isSymbol("(")) failExpected("SELECT or VALUES", t_[i]);
        const size_t close = findLevel(i + 2, end, [](const Token& t, size_t) { return t.isSymbol(")"); });
        if (close == std::string::npos || close + 1 != end) fail("expected one list of VALUES", t_[i]);
        const auto values = splitCommas(i + 2, close);
        if (!columns.empty() && columns.size() != values.size())
            fail("INSERT names " + std::to_string(columns.size()) + " columns but gives " +
                     std::to_string(values.size()) + " values",
                 t_[i]);
        flags();
        for (size_t k = 0; k < values.size(); ++k) {
            Row r{attr::kColumn, text(values[k].first, values[k].second), {}, {}, kAppendValue, {}};
            if (!columns.empty()) r.name2 = columns[k];
            rows_.push_back(std::move(r));
        }
    }

    // UPDATE tables SET target = value, ... [WHERE ...]
    void update(size_t start, size_t end) {
        // The tables between UPDATE and SET are read as a FROM list, which adds table and join
        // rows. Each SET item is split at its top-level '=' into a target, stored in name2, and a
        // value, stored as the expression.
        const size_t set = findLevel(start + 1, end, [](const Token& t, size_t) { return t.is("SET"); });
        if (set == std::string::npos) failExpected("SET", t_[end]);
        fromList(start + 1, set);
        flags();
        const size_t where = findLevel(set + 1, end, [](const Token& t, size_t) { return t.is("WHERE"); });
        const size_t setEnd = where == std::string::npos ? end : where;
        for (auto [a, b] : splitCommas(set + 1, setEnd)) {
            const size_t eq = findLevel(a, b, [](const Token& t, size_t) { return t.isSymbol("="); });
            if (eq == std::string::npos || eq == a) fail("expected column = value", t_[a]);
            rows_.push_back(Row{attr::kColumn, text(eq + 1, b), {}, text(a, eq), int16_t{0}, {}});
        }
        if (where != std::string::npos) rows_.push_back(Row{attr::kWhere, text(where + 1, end), {}, {}, {}, {}});
    }

    // DELETE [* | t.* | columns] FROM ... [WHERE ...]
    void remove(size_t start, size_t end) {
        // DELETE requires a FROM. Items before the FROM are either * (a flag bit) or column rows,
        // and tail reads the rest of the statement.
        const Clauses c = clausesOf(start + 1, end);
        if (c.from == std::string::npos) failExpected("FROM after DELETE", t_[start + 1]);
        flags();
        for (auto [a, b] : splitCommas(start + 1, c.from)) {
            if (b == a + 1 && t_[a].isSymbol("*")) {
                flags() |= kSelectStar;
                continue;
            }
            rows_.push_back(Row{attr::kColumn, text(a, b), {}, {}, int16_t{0}, {}});
        }
        tail(c, end);
    }

    const std::vector<Token>& t_;  // the walker's tokens, for the clauses found by index
    std::vector<Row> rows_;
    size_t kindRow_ = 0;
};

}  // namespace

// Each call builds a new parser over its own statement.
jet::QuerySpec parseCreateQuery(std::string_view sql) {
    return QueryParser(sql).create();
}

DropQuery parseDropQuery(std::string_view sql) {
    return QueryParser(sql).drop();
}

}  // namespace jetsql
