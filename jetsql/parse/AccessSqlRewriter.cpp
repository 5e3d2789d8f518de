#include "jetsql/parse/AccessSqlRewriter.h"

#include "jetsql/parse/AccessFunctionNames.h"
#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/parse/DistinctRowKeys.h"
#include "jetsql/parse/RightJoins.h"
#include "jetsql/parse/UnsupportedStatement.h"
#include "jetsql/values/JetDate.h"
#include "jet/types/Utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

namespace jetsql {

std::string sqliteStringLiteral(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::string sqliteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

namespace {

// Words that shape a statement; expressions stop in front of them.
constexpr std::array<std::string_view, 35> kClauseWords = {
    "SELECT", "DISTINCT", "DISTINCTROW", "ALL",       "TOP",   "PERCENT",    "FROM",   "WHERE", "GROUP",
    "BY",     "HAVING",   "ORDER",       "ASC",       "DESC",  "AS",         "INNER",  "LEFT",  "RIGHT",
    "OUTER",  "FULL",     "CROSS",       "JOIN",      "ON",    "UNION",      "INSERT", "INTO",  "VALUES",
    "UPDATE", "SET",      "DELETE",      "TRANSFORM", "PIVOT", "PARAMETERS", "WITH",   "CREATE"};

// Words of expressions that cannot start an operand.
constexpr std::array<std::string_view, 16> kOperatorWords = {"AND",     "OR",  "XOR",    "EQV", "IMP",  "IS",
                                                             "BETWEEN", "IN",  "LIKE",   "MOD", "WHEN", "THEN",
                                                             "ELSE",    "END", "ESCAPE", "DROP"};

template <std::size_t N>
bool isOneOf(const Token& t, const std::array<std::string_view, N>& words) {
    if (t.kind != TokenKind::Word) return false;
    for (std::string_view w : words) {
        if (t.is(w)) return true;
    }
    return false;
}

std::string call(std::string_view name, const std::vector<std::string>& args) {
    std::string out(name);
    out += '(';
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) out += ", ";
        out += args[i];
    }
    out += ')';
    return out;
}

// A call of a variadic helper over any number of operands, from the left:
// at most kMaxCallArguments operands a call, the first operand of each
// further call being the call before it, so the nesting grows by one level
// per kMaxCallArguments operands (SQLite refuses calls of more than 127
// arguments and parses about 30 levels of nested calls).
constexpr std::size_t kMaxCallArguments = 100;

std::string chainedCall(std::string_view name, const std::vector<std::string>& operands) {
    std::vector<std::string> args;
    for (const std::string& operand : operands) {
        if (args.size() == kMaxCallArguments) args = {call(name, args)};
        args.push_back(operand);
    }
    return call(name, args);
}

// operands joined by a left-associative SQLite operator, in one pair of brackets.
std::string flatOperator(std::string_view op, const std::vector<std::string>& operands) {
    std::string out = "(";
    for (std::size_t i = 0; i < operands.size(); ++i) {
        if (i > 0) out += " " + std::string(op) + " ";
        out += operands[i];
    }
    return out + ")";
}

// A bare column reference ("a", "t"."a", "t".*, *): SQLite names the result
// column after it, as Access does.
bool isColumnReference(const std::string& sql) {
    if (sql == "*") return true;
    std::size_t i = 0;
    while (i < sql.size()) {
        if (sql[i] != '"') return false;
        for (++i; i < sql.size(); ++i) {
            if (sql[i] != '"') continue;
            if (i + 1 < sql.size() && sql[i + 1] == '"') {
                ++i;
                continue;
            }
            break;
        }
        if (++i >= sql.size()) return true;
        if (sql[i] != '.') return false;
        if (sql.compare(i, std::string::npos, ".*") == 0) return true;
        ++i;
    }
    return false;
}

std::string joinItems(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += ", ";
        out += items[i];
    }
    return out;
}

std::string realLiteral(double value) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    std::string text(buf.data(), res.ptr);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Truth values. SQLite's comparisons, And, Or and Not give 1 for true;
// Access gives -1 (True). The rewriter marks the text of such an expression
// with kTruth at its start while it builds the statement: where the truth
// value is used as a value (an operand, a select item, an assigned or
// inserted value, a function argument) it becomes (- x); where it is a
// condition (Where, Having, On, When, the test of IIf) it stays as it is,
// so conditions on indexed columns keep the form the index planning reads.
// The marks are removed from the finished statement.
constexpr char kTruth = '\x01';

bool isTruth(const std::string& sql) {
    return !sql.empty() && sql.front() == kTruth;
}
std::string truth(const std::string& sql) {
    return kTruth + sql;
}
std::string asValue(const std::string& sql) {
    return isTruth(sql) ? "(- " + sql.substr(1) + ")" : sql;
}

// The Jet type a select item's value has, as far as its form shows it.
struct TypeHint {
    std::optional<jet::ColumnType> type;  // with a column: only when the column has this type
    std::string column;                   // the type of this column (by its Access name)
    bool summed = false;
    bool operator==(const TypeHint&) const = default;
};

// The index of the ')' that closes the '(' at `open`, or `end` when none does before it.
std::size_t closingParen(const std::vector<Token>& tokens, std::size_t open, std::size_t end) {
    int depth = 0;
    for (std::size_t i = open; i < end; ++i) {
        if (tokens[i].isSymbol("(")) ++depth;
        if (tokens[i].isSymbol(")") && --depth == 0) return i;
    }
    return end;
}

// The top-level arguments of a call whose '(' is at `open` and ')' at `close`.
std::vector<std::pair<std::size_t, std::size_t>> callArguments(const std::vector<Token>& tokens, std::size_t open,
                                                               std::size_t close) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t from = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (tokens[i].isSymbol("(")) ++depth;
        if (tokens[i].isSymbol(")")) --depth;
        if (depth == 0 && tokens[i].isSymbol(",")) {
            out.emplace_back(from, i);
            from = i + 1;
        }
    }
    if (from < close) out.emplace_back(from, close);
    return out;
}

// The type hint of the expression in tokens [b, e): a #date#, a column, a
// function with a fixed result type, an aggregate that keeps its argument's
// type, IIf or Nz whose values agree. Anything else gives no hint (the
// value's own subtype decides).
TypeHint typeHintOf(const std::vector<Token>& tokens, std::size_t b, std::size_t e, int depth = 0) {
    if (b >= e || depth > 8) return {};
    if (tokens[b].isSymbol("(") && closingParen(tokens, b, e) == e - 1)
        return typeHintOf(tokens, b + 1, e - 1, depth + 1);
    if (e - b == 1 && tokens[b].kind == TokenKind::Date) return {jet::ColumnType::DateTime, {}, false};
    bool columnRef = tokens[b].isName() && (e - b) % 2 == 1;
    for (std::size_t i = b + 1; columnRef && i < e; i += 2)
        columnRef = (tokens[i].isSymbol(".") || tokens[i].isSymbol("!")) && tokens[i + 1].isName();
    if (columnRef) return {std::nullopt, tokens[e - 1].text, false};
    // A date plus or minus a number is a date.
    if (e - b >= 3 && tokens[e - 1].kind == TokenKind::Number &&
        (tokens[e - 2].isSymbol("+") || tokens[e - 2].isSymbol("-"))) {
        const TypeHint date = typeHintOf(tokens, b, e - 2, depth + 1);
        if (date.column.empty() && date.type == jet::ColumnType::DateTime) return date;
        if (!date.column.empty() && !date.type && !date.summed) return {jet::ColumnType::DateTime, date.column};
        return {};
    }
    if (!(tokens[b].isName() && e - b >= 3 && tokens[b + 1].isSymbol("(") && closingParen(tokens, b + 1, e) == e - 1))
        return {};
    const AccessFunctionInfo* f = findAccessFunction(tokens[b].text);
    if (!f) return {};
    if (const auto fixed = fixedResultType(*f)) return {fixed, {}, false};
    const auto args = callArguments(tokens, b + 1, e - 1);
    const auto hint = [&](std::size_t k) {
        return k < args.size() ? typeHintOf(tokens, args[k].first, args[k].second, depth + 1) : TypeHint{};
    };
    const std::string_view name = f->accessName;
    if (name == "Max" || name == "Min" || name == "First" || name == "Last") return hint(0);
    if (name == "Sum" || name == "Avg") {
        TypeHint h = hint(0);
        if (h.type && *h.type != jet::ColumnType::Currency) return {};
        h.summed = !h.column.empty();
        return h;
    }
    if (name == "Nz" && args.size() == 1) return hint(0);
    const std::size_t first = name == "IIf" ? 1 : name == "Nz" ? 0 : args.size();
    if (first + 1 >= args.size()) return {};
    const TypeHint left = hint(first);
    const TypeHint right = hint(first + 1);
    // Null has every type: the other value decides (IIf(x, c, Null)).
    const auto isNull = [&](std::size_t k) {
        return args[k].second - args[k].first == 1 && tokens[args[k].first].is("NULL");
    };
    if (isNull(first + 1)) return left;
    if (isNull(first)) return right;
    if (left == right) return left;
    // A column and a fixed type: that type when the column has it too.
    if (!left.column.empty() && !left.type && right.column.empty() && right.type) return {right.type, left.column};
    if (!right.column.empty() && !right.type && left.column.empty() && left.type) return {left.type, right.column};
    return {};
}

// What the select list being read has said of its current item.
struct SelectItem {
    int expressions = 0;
    bool columnReference = false;
    bool star = false;
    bool aliased = false;
    TypeHint hint;
};

class Rewriter : private TokenWalker {
public:
    Rewriter(std::string_view sql, ParameterSlots* parameters, const std::vector<std::string>& savedQueries)
        : TokenWalker(sql, swapRightJoins(checkedTokens(sql))), parameters_(parameters), savedQueries_(savedQueries) {}

    RewrittenStatement run() {
        std::size_t first = 0;
        while (at(first).isSymbol("(")) ++first;
        if (isDataDefinition(classifyAccessSql(sql())))
            fail(statementKindName(sql()) + " statements are run by the Jet engine, not rewritten to SQLite",
                 at(first));
        static constexpr std::array<std::string_view, 6> kStatementWords = {"SELECT", "INSERT",    "UPDATE",
                                                                            "DELETE", "TRANSFORM", "PARAMETERS"};
        if (!isOneOf(at(first), kStatementWords)) refuseUnsupportedStatement(sql());
        std::vector<std::string> items = sequence(false);
        if (acceptSymbol(";") && !atEnd()) fail("only one statement may be run at a time; text follows ';'");
        std::string out = joinItems(items);
        out.erase(std::remove(out.begin(), out.end(), kTruth), out.end());
        return {std::move(out), std::move(selectItems_)};
    }

private:
    static std::vector<Token> checkedTokens(std::string_view sql) {
        if (jet::utf8::length(sql) > kMaxStatementCharacters)
            throw AccessSqlError("the statement is longer than " + std::to_string(kMaxStatementCharacters) +
                                     " characters, the limit of an Access SQL statement",
                                 0, sql);
        if (sql.find(kTruth) != std::string_view::npos)
            throw AccessSqlError("the control character U+0001 cannot stand in a statement", sql.find(kTruth), sql);
        return tokenizeAccessSql(sql);
    }

    // Counts one level of nesting while it lives; every recursion of the
    // rewriter passes through one, so no statement can take it near the end
    // of the stack.
    class Nesting {
    public:
        Nesting(Rewriter& rewriter, const Token& at) : rewriter_(rewriter) {
            if (++rewriter_.depth_ > kMaxNesting) rewriter_.failTooDeep(at);
        }
        ~Nesting() { --rewriter_.depth_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Rewriter& rewriter_;
    };

    [[noreturn]] void failTooDeep(const Token& at) const {
        fail("the statement nests deeper than " + std::to_string(kMaxNesting) +
                 " levels (brackets, function calls, subqueries, Not and signs)",
             at);
    }
    // Names SQLite keeps for itself (its catalog, pragma functions, dbstat)
    // name nothing in an Access database.
    void refuseEngineName(const Token& t) const {
        const std::string_view n = t.text;
        auto startsWith = [&n](std::string_view prefix) {
            return n.size() >= prefix.size() && equalsIgnoreCase(n.substr(0, prefix.size()), prefix);
        };
        if (startsWith("sqlite_") || startsWith("pragma_") || equalsIgnoreCase(n, "dbstat"))
            fail("'" + t.text + "' is not a table or column of the database (the name is reserved by the SQL engine)",
                 t);
    }
    // The token after a select item's last token: ',', a clause word or the end.
    static bool endsSelectItem(const Token& t) {
        return t.kind == TokenKind::End || t.isSymbol(",") || t.isSymbol(";") || isOneOf(t, kClauseWords);
    }

    bool atClauseWord() const {
        if (!isOneOf(cur(), kClauseWords)) return false;
        // On after '(', ',' or an operator is the constant (IIf(x, On, Off)), not a join's condition.
        if (cur().is("ON") && position() > 0 && at(position() - 1).kind == TokenKind::Symbol &&
            !at(position() - 1).isSymbol(")"))
            return false;
        // Left(, Right( and Asc( are functions, not joins or a sort order.
        return !(peek().isSymbol("(") && findAccessFunction(cur().text));
    }

    // A run of clauses and comma-separated expressions up to ')' (inParens)
    // or the end of the statement. Returns the comma-separated items.
    std::vector<std::string> sequence(bool inParens) {
        std::vector<std::string> items(1);
        std::optional<std::string> limit;
        const Token* topToken = nullptr;
        const Token* unionToken = nullptr;
        bool sawSelect = false;
        bool sortingItems = false;  // inside ORDER BY or GROUP BY
        bool naming = false;        // inside the select list that names the result's columns
        SelectItem item;
        std::string lastWord;
        auto emit = [&items](const std::string& part) {
            std::string& item = items.back();
            if (!item.empty()) item += ' ';
            item += part;
        };
        std::optional<std::string> distinctRowKeys;  // GROUP BY items that DISTINCTROW asks for, not yet written
        auto writeDistinctRow = [&] {
            if (!distinctRowKeys) return;
            emit("GROUP BY " + *distinctRowKeys);
            distinctRowKeys.reset();
        };
        auto closeItem = [&] {
            if (!naming) return;
            selectItems_.push_back(SelectItemInfo{item.star, item.aliased || item.columnReference, item.hint.type,
                                                  item.hint.column, item.hint.summed});
            item = SelectItem{};
        };
        while (true) {
            const Token& t = cur();
            if (t.kind == TokenKind::End || t.isSymbol(";")) {
                if (inParens) failExpected("')'", t);
                writeDistinctRow();
                break;
            }
            if (t.isSymbol(")")) {
                if (!inParens) failUnexpected(t, "without a matching '('");
                writeDistinctRow();
                break;
            }
            if (t.isSymbol(",")) {
                if (items.back().empty()) failExpected("an expression", t);
                closeItem();
                advance();
                items.emplace_back();
                continue;
            }
            if (!atClauseWord()) {
                const std::size_t itemStart = position();
                std::string e = expression();
                if (naming) {
                    item.columnReference = !item.expressions && isColumnReference(e);
                    item.star = item.columnReference && e.back() == '*';
                    item.hint = !item.expressions ? typeHintOf(tokens(), itemStart, position()) : TypeHint{};
                    ++item.expressions;
                }
                // After a clause word, an item is a condition (Where, Having,
                // On) or a value; a bare group of expressions is left to its user.
                if (!lastWord.empty() && lastWord != "WHERE" && lastWord != "HAVING" && lastWord != "ON")
                    e = asValue(e);
                // Text sorts and groups as Jet compares it; a column number stays a number.
                if (sortingItems && e.find_first_not_of("0123456789") != std::string::npos) e += collate();
                emit(e);
                continue;
            }
            if (naming && !t.is("AS")) {
                closeItem();
                naming = false;
            }
            if (t.is("HAVING") || t.is("ORDER")) writeDistinctRow();
            sortingItems = (t.is("BY") && (lastWord == "ORDER" || lastWord == "GROUP")) ||
                           (sortingItems && (t.is("ASC") || t.is("DESC")));
            lastWord = t.text;
            for (char& c : lastWord) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (t.is("SELECT")) {
                if (sawSelect && !unionToken) failUnexpected(t);
                // The statement's own first SELECT names the result's columns.
                naming = !inParens && !sawSelect && items.size() == 1 && items[0].empty() && selectItems_.empty();
                sawSelect = true;
                emit("SELECT");
                advance();
                if (selectModifiers(emit, limit, topToken))
                    distinctRowKeys = jetsql::distinctRowKeys(tokens(), position(), savedQueries_);
            } else if (t.is("UNION")) {
                unionToken = &t;
                emit("UNION");
                advance();
            } else if (t.is("INTO")) {
                if (sawSelect) fail("SELECT ... INTO (make-table query) is not supported", t);
                emit("INTO");
                advance();
                emit(tableNameWithColumns());
            } else if (t.is("UPDATE")) {
                emit("UPDATE");
                advance();
                emit(qualifiedName());
                if (isOneOf(cur(), std::array<std::string_view, 4>{"INNER", "LEFT", "RIGHT", "JOIN"}) ||
                    cur().isSymbol(","))
                    fail("UPDATE over a join is not supported", cur());
            } else if (t.is("SET")) {
                emit("SET");
                advance();
                emit(assignments());
            } else if (t.is("DELETE")) {
                emit("DELETE");
                advance();
                skipDeleteTarget();
            } else if (t.is("JOIN") && deleting_) {
                fail("DELETE over a join is not supported", t);
            } else if (t.is("AS")) {
                emit("AS");
                advance();
                emit(alias());
                item.aliased = true;
            } else if (t.is("TOP") || t.is("DISTINCTROW") || t.is("PERCENT")) {
                fail(std::string(t.text) + " must follow SELECT", t);
            } else if (t.is("TRANSFORM") || t.is("PIVOT")) {
                fail("a crosstab query (TRANSFORM ... PIVOT) runs only as a whole statement or saved query", t);
            } else if (t.is("PARAMETERS")) {
                fail("PARAMETERS declarations are not supported", t);
            } else if (t.is("WITH")) {
                fail("WITH OWNERACCESS OPTION is not supported", t);
            } else if (t.is("CREATE")) {
                fail("CREATE cannot stand inside another statement", t);
            } else {
                std::string word = t.text;
                for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                emit(word);
                advance();
                static constexpr std::array<std::string_view, 6> kNeedMore = {"FROM", "WHERE", "HAVING",
                                                                              "ON",   "BY",    "JOIN"};
                const Token& after = cur();
                if (isOneOf(t, kNeedMore) &&
                    (after.kind == TokenKind::End || after.isSymbol(";") || after.isSymbol(")")))
                    failExpected("an expression after " + word, after);
            }
        }
        closeItem();
        if (limit) {
            if (unionToken) fail("TOP in a UNION query is not supported", *topToken);
            items.back() += " LIMIT " + *limit;
        }
        return items;
    }

    // Writes DISTINCT, ALL and TOP; true when DISTINCTROW stood among them.
    template <typename Emit>
    bool selectModifiers(Emit& emit, std::optional<std::string>& limit, const Token*& topToken) {
        bool distinctRow = false;
        while (true) {
            const Token& t = cur();
            if (t.is("DISTINCT") || t.is("ALL")) {
                emit(t.is("ALL") ? "ALL" : "DISTINCT");
                advance();
            } else if (t.is("DISTINCTROW")) {
                distinctRow = true;
                advance();
            } else if (t.is("TOP")) {
                if (limit) fail("a second TOP", t);
                topToken = &t;
                advance();
                const Token& n = cur();
                if (n.kind != TokenKind::Number || n.text.find_first_not_of("0123456789") != std::string::npos ||
                    n.text.find_first_not_of('0') == std::string::npos)
                    fail("TOP needs a whole number greater than 0", n);
                limit = n.text;
                advance();
                if (cur().is("PERCENT")) fail("TOP n PERCENT is not supported", cur());
            } else {
                return distinctRow;
            }
        }
    }

    void skipDeleteTarget() {
        deleting_ = true;
        // DELETE *, DELETE t.* and DELETE t.a, t.b (as Access writes a saved delete
        // query) all delete whole rows: the list names no more than the table.
        while (!cur().is("FROM")) {
            if (cur().isSymbol("*")) {
                advance();
            } else if (cur().isName() && !atClauseWord()) {
                advance();
                while ((cur().isSymbol(".") || cur().isSymbol("!")) && (peek().isSymbol("*") || peek().isName())) {
                    advance();
                    advance();
                }
            } else {
                break;
            }
            if (!cur().isSymbol(",")) break;
            advance();
        }
        if (!cur().is("FROM")) failExpected("FROM after DELETE");
    }

    std::string nameToken() {
        const Token& t = cur();
        if (t.kind == TokenKind::QuotedName ||
            (t.kind == TokenKind::Word && !isOneOf(t, kClauseWords) && !isOneOf(t, kOperatorWords))) {
            refuseEngineName(t);
            advance();
            return sqliteIdentifier(t.text);
        }
        failExpected("a name", t);
    }

    std::string qualifiedName() {
        std::string out = nameToken();
        while ((cur().isSymbol(".") || cur().isSymbol("!")) && peek().kind != TokenKind::End) {
            advance();
            out += '.';
            out += nameToken();
        }
        return out;
    }

    std::string alias() {
        const Token& t = cur();
        if (t.kind == TokenKind::String) {
            advance();
            return sqliteIdentifier(t.text);
        }
        return nameToken();
    }

    std::string tableNameWithColumns() {
        std::string out = qualifiedName();
        if (cur().isSymbol("(")) {
            advance();
            std::vector<std::string> columns{nameToken()};
            while (cur().isSymbol(",")) {
                advance();
                columns.push_back(nameToken());
            }
            expectSymbol(")");
            out += " (" + joinItems(columns) + ")";
        }
        return out;
    }

    // col = expr, ...  (a table qualifier on the column is dropped: SQLite
    // names only the column in SET)
    std::string assignments() {
        std::vector<std::string> parts;
        while (true) {
            std::string column = nameToken();
            while (cur().isSymbol(".") || cur().isSymbol("!")) {
                advance();
                column = nameToken();
            }
            expectSymbol("=");
            parts.push_back(column + " = " + asValue(expression()));
            if (!cur().isSymbol(",")) break;
            advance();
        }
        return joinItems(parts);
    }

    static std::string collate() { return " COLLATE " + std::string(kCollation); }

    // ---- expressions, loosest binding first -------------------------------

    std::string expression() {
        const Nesting level(*this, cur());
        std::string left = xorLevel();
        if (cur().is("EQV") || cur().is("IMP")) fail(cur().text + " is not supported", cur());
        return left;
    }

    std::string xorLevel() {
        std::string left = orLevel();
        while (cur().is("XOR")) {
            advance();
            left = call(kXorFunction, {asValue(left), asValue(orLevel())});
        }
        return left;
    }

    // a Or b Or c and a And b And c stay one flat chain, however long.
    std::string orLevel() {
        std::vector<std::string> operands{andLevel()};
        while (cur().is("OR")) {
            advance();
            operands.push_back(andLevel());
        }
        return operands.size() == 1 ? operands[0] : truth(flatOperator("OR", operands));
    }

    std::string andLevel() {
        std::vector<std::string> operands{notLevel()};
        while (cur().is("AND")) {
            advance();
            operands.push_back(notLevel());
        }
        return operands.size() == 1 ? operands[0] : truth(flatOperator("AND", operands));
    }

    std::string notLevel() {
        if (cur().is("NOT")) {
            const Nesting level(*this, cur());
            advance();
            return truth("(NOT " + notLevel() + ")");
        }
        return comparison();
    }

    std::string comparison() {
        std::string left = concatenation();
        while (true) {
            const Token& t = cur();
            static constexpr std::array<std::string_view, 6> kCompare = {"=", "<>", "<", "<=", ">", ">="};
            bool compared = false;
            for (std::string_view op : kCompare) {
                if (t.isSymbol(op)) {
                    advance();
                    left = asValue(left);
                    const std::string right = asValue(concatenation());
                    // A number on the right makes the comparison numeric; no collation is needed.
                    const bool number = right.find_first_not_of("0123456789.-") == std::string::npos;
                    left = truth("(" + left + " " + std::string(op) + " " + right + (number ? "" : collate()) + ")");
                    compared = true;
                    break;
                }
            }
            if (compared) continue;
            if (t.is("IS")) {
                advance();
                const bool negated = cur().is("NOT");
                if (negated) advance();
                if (!cur().is("NULL")) failExpected("Null after Is");
                advance();
                left = truth("(" + asValue(left) + (negated ? " IS NOT NULL)" : " IS NULL)"));
                continue;
            }
            const bool negated = t.is("NOT") && (peek().is("BETWEEN") || peek().is("IN") || peek().is("LIKE"));
            if (negated) advance();
            const std::string notWord = negated ? " NOT" : "";
            if (cur().is("BETWEEN") || cur().is("IN") || cur().is("LIKE")) left = asValue(left);
            if (cur().is("BETWEEN")) {
                advance();
                std::string low = asValue(concatenation());
                if (!cur().is("AND")) failExpected("And in Between ... And ...");
                advance();
                std::string high = asValue(concatenation());
                left = truth("(" + left + collate() + notWord + " BETWEEN " + low + " AND " + high + ")");
            } else if (cur().is("IN")) {
                advance();
                if (!cur().isSymbol("(")) failExpected("'(' after In");
                advance();
                std::vector<std::string> items = sequence(true);
                if (items.size() == 1 && items[0].empty()) failExpected("an expression", cur());
                expectSymbol(")");
                for (std::string& item : items) item = asValue(item);
                left = truth("(" + left + collate() + notWord + " IN (" + joinItems(items) + "))");
            } else if (cur().is("LIKE")) {
                advance();
                left = truth("(" + left + notWord + " LIKE " + asValue(concatenation()) + ")");
            } else {
                return left;
            }
        }
    }

    std::string concatenation() {
        std::vector<std::string> parts{additive()};
        while (cur().isSymbol("&")) {
            advance();
            parts.push_back(additive());
        }
        if (parts.size() == 1) return parts[0];
        for (std::string& part : parts) part = asValue(part);
        return chainedCall(kConcatFunction, parts);
    }

    // A chain of + and - is one jet_plus call, each subtracted operand
    // negated (x - y adds -y as Access subtracts: y counts as a number); a
    // chain of - alone is one jet_minus call. Neither nests, however long.
    std::string additive() {
        std::string first = modulo();
        std::vector<std::string> operands;
        bool plus = false;
        while (cur().isSymbol("+") || cur().isSymbol("-")) {
            const bool subtract = cur().isSymbol("-");
            plus = plus || !subtract;
            advance();
            operands.push_back((subtract ? "-" : "+") + asValue(modulo()));
        }
        if (operands.empty()) return first;
        operands.insert(operands.begin(), "+" + asValue(first));
        for (std::string& operand : operands) {
            const bool subtract = operand.front() == '-';
            operand.erase(0, 1);
            if (subtract && plus) operand = call(kNegateFunction, {operand});
        }
        return chainedCall(plus ? kPlusFunction : kMinusFunction, operands);
    }

    std::string modulo() {
        std::string left = integerDivision();
        while (cur().is("MOD")) {
            advance();
            left = call(kModFunction, {asValue(left), asValue(integerDivision())});
        }
        return left;
    }

    std::string integerDivision() {
        std::string left = multiplicative();
        while (cur().isSymbol("\\")) {
            advance();
            left = call(kIntDivFunction, {asValue(left), asValue(multiplicative())});
        }
        return left;
    }

    std::string multiplicative() {
        std::string left = unary();
        while (cur().isSymbol("*") || cur().isSymbol("/")) {
            if (cur().isSymbol("/")) {
                advance();
                left = call(kDivideFunction, {asValue(left), asValue(unary())});
                continue;
            }
            std::vector<std::string> operands{asValue(left)};
            while (cur().isSymbol("*")) {
                advance();
                operands.push_back(asValue(unary()));
            }
            left = chainedCall(kTimesFunction, operands);
        }
        return left;
    }

    // Signs are read in a loop, each counting as a level of nesting, and
    // written as at most two negations (- - x is a number, as in Access).
    std::string unary() {
        int signs = 0;
        int minus = 0;
        while (cur().isSymbol("-") || cur().isSymbol("+")) {
            if (depth_ + ++signs > kMaxNesting) failTooDeep(cur());
            if (cur().isSymbol("-")) ++minus;
            advance();
        }
        depth_ += signs;
        std::string operand = power();
        depth_ -= signs;
        if (minus == 0) return operand;
        operand = "(- " + asValue(operand) + ")";
        return minus % 2 == 0 ? "(- " + operand + ")" : operand;
    }

    std::string power() {
        std::string left = primary();
        while (cur().isSymbol("^")) {
            advance();
            std::string right = (cur().isSymbol("-") || cur().isSymbol("+")) ? unary() : primary();
            left = call(kPowerFunction, {asValue(left), asValue(right)});
        }
        return left;
    }

    std::string primary() {
        const Token& t = cur();
        switch (t.kind) {
            case TokenKind::Number:
                advance();
                return t.text;
            case TokenKind::String:
                advance();
                return sqliteStringLiteral(t.text);
            case TokenKind::Date: {
                const std::optional<double> serial = parseDateText(t.text, DateTextOrder::MonthDayYear);
                if (!serial) fail("not a valid date: #" + t.text + "#", t);
                advance();
                // Through CDate, so the value carries the date subtype (CStr and & see a date).
                return call(kDateLiteralFunction, {realLiteral(*serial)});
            }
            case TokenKind::QuotedName:
                return name();
            case TokenKind::Symbol:
                return symbolPrimary(t);
            case TokenKind::Word:
                return wordPrimary(t);
            case TokenKind::End:
                break;
        }
        failExpected("an expression", t);
    }

    std::string symbolPrimary(const Token& t) {
        if (t.isSymbol("(")) {
            advance();
            std::vector<std::string> items = sequence(true);
            if (items.size() == 1 && items[0].empty()) failExpected("an expression", cur());
            expectSymbol(")");
            // One expression in brackets keeps its kind; a list holds values.
            if (items.size() == 1 && isTruth(items[0])) return truth("(" + items[0].substr(1) + ")");
            for (std::string& item : items) item = asValue(item);
            return "(" + joinItems(items) + ")";
        }
        if (t.isSymbol("?") && parameters_) return parameterMarker();
        if (t.isSymbol("*") || t.isSymbol("?")) {
            advance();
            return t.text;
        }
        failExpected("an expression", t);
    }

    std::string wordPrimary(const Token& t) {
        if (t.is("TRUE") || t.is("YES") || t.is("ON")) {
            advance();
            return "-1";
        }
        if (t.is("FALSE") || t.is("NO") || t.is("OFF")) {
            advance();
            return "0";
        }
        if (t.is("NULL")) {
            advance();
            return "NULL";
        }
        if (t.is("NOT")) {
            const Nesting level(*this, t);
            advance();
            return truth("(NOT " + notLevel() + ")");
        }
        if (t.is("EXISTS")) {
            advance();
            if (!cur().isSymbol("(")) failExpected("'(' after Exists");
            return truth("EXISTS " + symbolPrimary(cur()));
        }
        if (t.is("CASE")) return caseExpression();
        if (peek().isSymbol("(") && findAccessFunction(t.text)) return functionCall();
        if (isOneOf(t, kClauseWords) || isOneOf(t, kOperatorWords)) failExpected("an expression", t);
        if (peek().isSymbol("(")) return functionCall();
        return name();
    }

    // A '?' marker is a parameter named by its place among the statement's
    // markers: "?1", "?2", ... (the order callers bind them in).
    std::string parameterMarker() {
        std::size_t ordinal = 1;
        for (std::size_t i = 0; i < position(); ++i)
            if (at(i).isSymbol("?")) ++ordinal;
        advance();
        const std::size_t slot = parameters_->add("?" + std::to_string(ordinal));
        parameters_->used[slot] = true;
        return "?" + std::to_string(slot + 1);
    }

    // Forms!X!Y, [Reports]![X]![Y], ...: the reference as written, when one starts here.
    std::optional<std::string> formReference() {
        const Token& first = cur();
        if (!(equalsIgnoreCase(first.text, "Forms") || equalsIgnoreCase(first.text, "Reports")) ||
            !peek().isSymbol("!") || !peek(2).isName() || !(peek(3).isSymbol("!") || peek(3).isSymbol(".")) ||
            !peek(4).isName())
            return std::nullopt;
        auto written = [](const Token& t) { return t.kind == TokenKind::QuotedName ? "[" + t.text + "]" : t.text; };
        std::string out = written(first);
        advance();
        while ((cur().isSymbol("!") || cur().isSymbol(".")) && peek().isName()) {
            out += cur().text + written(peek());
            advance();
            advance();
        }
        return out;
    }

    // name, a.b, [a].[b], a!b, a.*; a form reference is a parameter
    std::string name() {
        if (const std::optional<std::string> form = formReference()) {
            if (!parameters_) return sqliteIdentifier(*form);
            const std::size_t slot = parameters_->add(*form);
            parameters_->used[slot] = true;
            return "?" + std::to_string(slot + 1);
        }
        refuseEngineName(cur());
        if (parameters_ && !peek().isSymbol(".") && !peek().isSymbol("!")) {
            if (const std::optional<std::size_t> slot = parameters_->find(cur().text)) {
                parameters_->used[*slot] = true;
                advance();
                return "?" + std::to_string(*slot + 1);
            }
        }
        std::string out = sqliteIdentifier(cur().text);
        advance();
        while (cur().isSymbol(".") || cur().isSymbol("!")) {
            advance();
            if (cur().isSymbol("*")) {
                advance();
                return out + ".*";
            }
            if (!cur().isName()) failExpected("a name after '.'");
            refuseEngineName(cur());
            out += '.' + sqliteIdentifier(cur().text);
            advance();
        }
        return out;
    }

    std::string caseExpression() {
        std::string out = "(CASE";
        advance();
        const bool simple = !cur().is("WHEN");  // CASE x WHEN value ...: the Whens are values
        if (simple) out += " " + asValue(expression());
        if (!cur().is("WHEN")) failExpected("WHEN in CASE");
        while (cur().is("WHEN")) {
            advance();
            const std::string when = expression();
            out += " WHEN " + (simple ? asValue(when) : when);
            if (!cur().is("THEN")) failExpected("THEN in CASE");
            advance();
            out += " THEN " + asValue(expression());
        }
        if (cur().is("ELSE")) {
            advance();
            out += " ELSE " + asValue(expression());
        }
        if (!cur().is("END")) failExpected("END to close CASE");
        advance();
        return out + " END)";
    }

    std::string functionCall() {
        const Token& nameTok = cur();
        const AccessFunctionInfo* info = findAccessFunction(nameTok.text);
        if (const char* reason = accessOnlyFunctionReason(nameTok.text); !info && reason)
            fail("'" + nameTok.text + "' " + reason, nameTok);
        if (!info) fail("unknown function '" + nameTok.text + "'", nameTok);
        advance();
        advance();  // '('
        std::vector<std::string> args;
        if (!cur().isSymbol(")")) {
            args = sequence(true);
            for (const std::string& a : args) {
                if (a.empty()) fail("missing argument of " + std::string(info->accessName), cur());
            }
        }
        expectSymbol(")");
        const int n = static_cast<int>(args.size());
        if (n < info->minArgs || (info->maxArgs >= 0 && n > info->maxArgs)) {
            std::string expected = std::to_string(info->minArgs);
            if (info->maxArgs != info->minArgs)
                expected += info->maxArgs < 0 ? " or more" : " to " + std::to_string(info->maxArgs);
            fail(std::string(info->accessName) + " takes " + expected + " argument(s), not " + std::to_string(n),
                 nameTok);
        }
        if (info->kind != FunctionKind::Rewritten) {
            for (std::string& a : args) a = asValue(a);
            return call(info->sqliteName, args);
        }
        return rewrittenCall(*info, args, nameTok);
    }

    // IIf in Access SQL evaluates only the branch it returns (VBA's IIf
    // evaluates both); Nz(x) of Null is Empty: "" as text, 0 in arithmetic.
    std::string rewrittenCall(const AccessFunctionInfo& info, const std::vector<std::string>& args, const Token& at) {
        if (info.accessName == "IIf")
            return "(CASE WHEN " + args[0] + " THEN " + asValue(args[1]) + " ELSE " + asValue(args[2]) + " END)";
        if (info.accessName == "Nz" && args.size() == 1) return call(kNzFunction, {asValue(args[0])});
        if (info.accessName == "Nz") return call("COALESCE", {asValue(args[0]), asValue(args[1])});
        if (info.accessName == "Switch") {
            if (args.size() % 2 != 0) fail("Switch takes pairs of condition and value", at);
            std::string out = "(CASE";
            for (std::size_t i = 0; i < args.size(); i += 2)
                out += " WHEN " + args[i] + " THEN " + asValue(args[i + 1]);
            return out + " END)";
        }
        // Choose(index, v1, v2, ...): Null when index is out of range.
        std::string out = "(CASE " + call("jet_round", {asValue(args[0])});
        for (std::size_t i = 1; i < args.size(); ++i) out += " WHEN " + std::to_string(i) + " THEN " + asValue(args[i]);
        return out + " END)";
    }

    ParameterSlots* parameters_ = nullptr;
    const std::vector<std::string>& savedQueries_;
    bool deleting_ = false;
    int depth_ = 0;
    std::vector<SelectItemInfo> selectItems_;
};

}  // namespace

StatementKind classifyAccessSql(std::string_view sql) {
    // A text over the limit is not read at all; the rewriter refuses it.
    if (jet::utf8::length(sql) > kMaxStatementCharacters) return StatementKind::Other;
    std::optional<TokenWalker> opened = TokenWalker::tryOpen(sql);
    if (!opened) return StatementKind::Other;
    TokenWalker& walker = *opened;
    while (walker.cur().isSymbol("(")) walker.advance();
    const Token& first = walker.cur();
    if (first.is("SELECT") || first.is("TRANSFORM")) return StatementKind::Select;
    if (first.is("INSERT")) return StatementKind::Insert;
    if (first.is("UPDATE")) return StatementKind::Update;
    if (first.is("DELETE")) return StatementKind::Delete;
    const Token& second = walker.peek();
    if (first.is("CREATE") && second.is("TABLE")) return StatementKind::CreateTable;
    if (first.is("DROP") && second.is("TABLE")) return StatementKind::DropTable;
    if (first.is("CREATE") && (second.is("INDEX") || (second.is("UNIQUE") && walker.peek(2).is("INDEX"))))
        return StatementKind::CreateIndex;
    if (first.is("DROP") && second.is("INDEX")) return StatementKind::DropIndex;
    if (first.is("ALTER") && second.is("TABLE")) return StatementKind::AlterTable;
    if (first.is("EXECUTE") || first.is("EXEC")) return StatementKind::Execute;
    if (first.is("CREATE") && (second.is("VIEW") || second.is("PROCEDURE") || second.is("PROC")))
        return StatementKind::CreateQuery;
    if (first.is("DROP") && (second.is("VIEW") || second.is("PROCEDURE") || second.is("PROC")))
        return StatementKind::DropQuery;
    if (first.is("PARAMETERS")) {
        // The statement the declarations stand before decides.
        while (!walker.atEnd() && !walker.cur().isSymbol(";")) walker.advance();
        if (walker.atEnd()) return StatementKind::Other;
        return classifyAccessSql(sql.substr(walker.cur().offset + 1));
    }
    return StatementKind::Other;
}

bool isDataDefinition(StatementKind kind) {
    switch (kind) {
        case StatementKind::CreateTable:
        case StatementKind::DropTable:
        case StatementKind::CreateIndex:
        case StatementKind::DropIndex:
        case StatementKind::AlterTable:
            return true;
        default:
            return false;
    }
}

std::optional<std::size_t> ParameterSlots::find(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equalsIgnoreCase(names[i], name)) return i;
    return std::nullopt;
}

std::size_t ParameterSlots::add(std::string_view name) {
    if (const auto at = find(name)) return *at;
    names.emplace_back(name);
    used.push_back(false);
    return names.size() - 1;
}

RewrittenStatement rewriteAccessStatement(std::string_view sql, ParameterSlots* parameters,
                                          const std::vector<std::string>& savedQueries) {
    return Rewriter(sql, parameters, savedQueries).run();
}

std::string rewriteAccessSql(std::string_view sql) {
    return rewriteAccessStatement(sql).sql;
}

}  // namespace jetsql
