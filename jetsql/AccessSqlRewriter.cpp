#include "jetsql/AccessSqlRewriter.h"

#include "jetsql/AccessFunctionNames.h"
#include "jetsql/AccessSqlError.h"
#include "jetsql/AccessSqlLexer.h"
#include "jetsql/JetDate.h"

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
    "SELECT", "DISTINCT", "DISTINCTROW", "ALL", "TOP", "PERCENT", "FROM", "WHERE", "GROUP",
    "BY", "HAVING", "ORDER", "ASC", "DESC", "AS", "INNER", "LEFT", "RIGHT", "OUTER", "FULL",
    "CROSS", "JOIN", "ON", "UNION", "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE",
    "TRANSFORM", "PIVOT", "PARAMETERS", "WITH", "CREATE"};

// Words of expressions that cannot start an operand.
constexpr std::array<std::string_view, 16> kOperatorWords = {
    "AND", "OR", "XOR", "EQV", "IMP", "IS", "BETWEEN", "IN", "LIKE", "MOD",
    "WHEN", "THEN", "ELSE", "END", "ESCAPE", "DROP"};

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

bool isTruth(const std::string& sql) { return !sql.empty() && sql.front() == kTruth; }
std::string truth(const std::string& sql) { return kTruth + sql; }
std::string asValue(const std::string& sql) { return isTruth(sql) ? "(- " + sql.substr(1) + ")" : sql; }

class Rewriter {
public:
    explicit Rewriter(std::string_view sql) : sql_(sql), tokens_(tokenizeAccessSql(sql)) {
        if (sql.find(kTruth) != std::string_view::npos)
            throw AccessSqlError("the control character U+0001 cannot stand in a statement", sql.find(kTruth), sql);
    }

    std::string run() {
        std::vector<std::string> items = sequence(false);
        if (cur().isSymbol(";")) {
            advance();
            if (cur().kind != TokenKind::End)
                fail("only one statement may be run at a time; text follows ';'", cur());
        }
        std::string out = joinItems(items);
        out.erase(std::remove(out.begin(), out.end(), kTruth), out.end());
        return out;
    }

private:
    const Token& cur() const { return tokens_[pos_]; }
    const Token& peek(std::size_t ahead = 1) const {
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    void advance() {
        if (pos_ + 1 < tokens_.size()) ++pos_;
    }
    [[noreturn]] void fail(const std::string& what, const Token& at) const {
        throw AccessSqlError(what, at.offset, sql_);
    }
    static std::string describe(const Token& t) {
        switch (t.kind) {
            case TokenKind::End: return "the end of the statement";
            case TokenKind::String: return "a string";
            case TokenKind::Date: return "#" + t.text + "#";
            case TokenKind::QuotedName: return "[" + t.text + "]";
            default: return "'" + t.text + "'";
        }
    }
    void expectSymbol(std::string_view symbol) {
        if (!cur().isSymbol(symbol)) fail("expected '" + std::string(symbol) + "' but found " + describe(cur()), cur());
        advance();
    }

    bool atClauseWord() const {
        if (!isOneOf(cur(), kClauseWords)) return false;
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
        std::string lastWord;
        auto emit = [&items](const std::string& part) {
            std::string& item = items.back();
            if (!item.empty()) item += ' ';
            item += part;
        };
        while (true) {
            const Token& t = cur();
            if (t.kind == TokenKind::End || t.isSymbol(";")) {
                if (inParens) fail("missing ')'", t);
                break;
            }
            if (t.isSymbol(")")) {
                if (!inParens) fail("')' without a matching '('", t);
                break;
            }
            if (t.isSymbol(",")) {
                if (items.back().empty()) fail("missing item before ','", t);
                advance();
                items.emplace_back();
                continue;
            }
            if (!atClauseWord()) {
                std::string e = expression();
                // After a clause word, an item is a condition (Where, Having,
                // On) or a value; a bare group of expressions is left to its user.
                if (!lastWord.empty() && lastWord != "WHERE" && lastWord != "HAVING" && lastWord != "ON")
                    e = asValue(e);
                // Text sorts and groups as Jet compares it; a column number stays a number.
                if (sortingItems && e.find_first_not_of("0123456789") != std::string::npos) e += collate();
                emit(e);
                continue;
            }
            sortingItems = (t.is("BY") && (lastWord == "ORDER" || lastWord == "GROUP")) ||
                           (sortingItems && (t.is("ASC") || t.is("DESC")));
            lastWord = t.text;
            for (char& c : lastWord) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (t.is("SELECT")) {
                if (sawSelect && !unionToken) fail("unexpected SELECT", t);
                sawSelect = true;
                emit("SELECT");
                advance();
                selectModifiers(emit, limit, topToken);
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
            } else if (t.is("TOP") || t.is("DISTINCTROW") || t.is("PERCENT")) {
                fail(std::string(t.text) + " must follow SELECT", t);
            } else if (t.is("TRANSFORM") || t.is("PIVOT")) {
                fail("crosstab queries (TRANSFORM ... PIVOT) are not supported", t);
            } else if (t.is("PARAMETERS")) {
                fail("PARAMETERS declarations are not supported", t);
            } else if (t.is("WITH")) {
                fail("WITH OWNERACCESS OPTION is not supported", t);
            } else if (t.is("CREATE")) {
                fail("CREATE statements are not rewritten; they go to the Jet engine", t);
            } else {
                std::string word = t.text;
                for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                emit(word);
                advance();
                static constexpr std::array<std::string_view, 6> kNeedMore = {"FROM", "WHERE", "HAVING", "ON", "BY", "JOIN"};
                const Token& after = cur();
                if (isOneOf(t, kNeedMore) && (after.kind == TokenKind::End || after.isSymbol(";") || after.isSymbol(")")))
                    fail("expected an expression after " + word + " but found " + describe(after), after);
            }
        }
        if (limit) {
            if (unionToken) fail("TOP in a UNION query is not supported", *topToken);
            items.back() += " LIMIT " + *limit;
        }
        return items;
    }

    template <typename Emit>
    void selectModifiers(Emit& emit, std::optional<std::string>& limit, const Token*& topToken) {
        while (true) {
            const Token& t = cur();
            if (t.is("DISTINCT") || t.is("ALL")) {
                emit(t.is("ALL") ? "ALL" : "DISTINCT");
                advance();
            } else if (t.is("DISTINCTROW")) {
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
                return;
            }
        }
    }

    void skipDeleteTarget() {
        deleting_ = true;
        if (cur().isSymbol("*")) {
            advance();
        } else if ((cur().kind == TokenKind::Word || cur().kind == TokenKind::QuotedName) && !atClauseWord() &&
                   (peek().isSymbol(".") || peek().isSymbol("!")) && peek(2).isSymbol("*")) {
            advance();
            advance();
            advance();
        }
        if (!cur().is("FROM")) fail("expected FROM after DELETE", cur());
    }

    std::string nameToken() {
        const Token& t = cur();
        if (t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && !isOneOf(t, kClauseWords) &&
                                                !isOneOf(t, kOperatorWords))) {
            advance();
            return sqliteIdentifier(t.text);
        }
        fail("expected a name but found " + describe(t), t);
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

    std::string orLevel() {
        std::string left = andLevel();
        while (cur().is("OR")) {
            advance();
            left = truth("(" + left + " OR " + andLevel() + ")");
        }
        return left;
    }

    std::string andLevel() {
        std::string left = notLevel();
        while (cur().is("AND")) {
            advance();
            left = truth("(" + left + " AND " + notLevel() + ")");
        }
        return left;
    }

    std::string notLevel() {
        if (cur().is("NOT")) {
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
                if (!cur().is("NULL")) fail("expected Null after Is", cur());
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
                if (!cur().is("AND")) fail("expected And in Between ... And ...", cur());
                advance();
                std::string high = asValue(concatenation());
                left = truth("(" + left + collate() + notWord + " BETWEEN " + low + " AND " + high + ")");
            } else if (cur().is("IN")) {
                advance();
                if (!cur().isSymbol("(")) fail("expected '(' after In", cur());
                advance();
                std::vector<std::string> items = sequence(true);
                if (items.size() == 1 && items[0].empty()) fail("empty In list", cur());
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
        return call(kConcatFunction, parts);
    }

    std::string additive() {
        std::string left = modulo();
        while (cur().isSymbol("+") || cur().isSymbol("-")) {
            const bool plus = cur().isSymbol("+");
            advance();
            const std::string right = asValue(modulo());
            left = plus ? call(kPlusFunction, {asValue(left), right}) : "(" + asValue(left) + " - " + right + ")";
        }
        return left;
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
            const bool times = cur().isSymbol("*");
            advance();
            const std::string right = asValue(unary());
            left = times ? "(" + asValue(left) + " * " + right + ")" : call(kDivideFunction, {asValue(left), right});
        }
        return left;
    }

    std::string unary() {
        if (cur().isSymbol("-")) {
            advance();
            return "(- " + asValue(unary()) + ")";
        }
        if (cur().isSymbol("+")) {
            advance();
            return unary();
        }
        return power();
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
                return realLiteral(*serial);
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
        fail("expected an expression but found " + describe(t), t);
    }

    std::string symbolPrimary(const Token& t) {
        if (t.isSymbol("(")) {
            advance();
            std::vector<std::string> items = sequence(true);
            if (items.size() == 1 && items[0].empty()) fail("empty parentheses", cur());
            expectSymbol(")");
            // One expression in brackets keeps its kind; a list holds values.
            if (items.size() == 1 && isTruth(items[0])) return truth("(" + items[0].substr(1) + ")");
            for (std::string& item : items) item = asValue(item);
            return "(" + joinItems(items) + ")";
        }
        if (t.isSymbol("*") || t.isSymbol("?")) {
            advance();
            return t.text;
        }
        fail("expected an expression but found " + describe(t), t);
    }

    std::string wordPrimary(const Token& t) {
        if (t.is("TRUE")) {
            advance();
            return "-1";
        }
        if (t.is("FALSE")) {
            advance();
            return "0";
        }
        if (t.is("NULL")) {
            advance();
            return "NULL";
        }
        if (t.is("NOT")) {
            advance();
            return truth("(NOT " + notLevel() + ")");
        }
        if (t.is("EXISTS")) {
            advance();
            if (!cur().isSymbol("(")) fail("expected '(' after Exists", cur());
            return truth("EXISTS " + symbolPrimary(cur()));
        }
        if (t.is("CASE")) return caseExpression();
        if (peek().isSymbol("(") && findAccessFunction(t.text)) return functionCall();
        if (isOneOf(t, kClauseWords) || isOneOf(t, kOperatorWords))
            fail("expected an expression but found " + describe(t), t);
        if (peek().isSymbol("(")) return functionCall();
        return name();
    }

    // name, a.b, [a].[b], a!b, a.*
    std::string name() {
        std::string out = sqliteIdentifier(cur().text);
        advance();
        while (cur().isSymbol(".") || cur().isSymbol("!")) {
            advance();
            if (cur().isSymbol("*")) {
                advance();
                return out + ".*";
            }
            if (cur().kind != TokenKind::Word && cur().kind != TokenKind::QuotedName)
                fail("expected a name after '.' but found " + describe(cur()), cur());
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
        if (!cur().is("WHEN")) fail("expected WHEN in CASE", cur());
        while (cur().is("WHEN")) {
            advance();
            const std::string when = expression();
            out += " WHEN " + (simple ? asValue(when) : when);
            if (!cur().is("THEN")) fail("expected THEN in CASE", cur());
            advance();
            out += " THEN " + asValue(expression());
        }
        if (cur().is("ELSE")) {
            advance();
            out += " ELSE " + asValue(expression());
        }
        if (!cur().is("END")) fail("expected END to close CASE", cur());
        advance();
        return out + " END)";
    }

    std::string functionCall() {
        const Token& nameTok = cur();
        const AccessFunctionInfo* info = findAccessFunction(nameTok.text);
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

    std::string rewrittenCall(const AccessFunctionInfo& info, const std::vector<std::string>& args,
                              const Token& at) {
        if (info.accessName == "IIf")
            return "(CASE WHEN " + args[0] + " THEN " + asValue(args[1]) + " ELSE " + asValue(args[2]) + " END)";
        if (info.accessName == "Nz")
            return call("COALESCE", {asValue(args[0]), args.size() > 1 ? asValue(args[1]) : std::string("''")});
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

    std::string_view sql_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
    bool deleting_ = false;
};

}  // namespace

StatementKind classifyAccessSql(std::string_view sql) {
    std::vector<Token> tokens;
    try {
        tokens = tokenizeAccessSql(sql);
    } catch (const AccessSqlError&) {
        return StatementKind::Other;
    }
    std::size_t i = 0;
    while (tokens[i].isSymbol("(")) ++i;
    const Token& first = tokens[i];
    if (first.is("SELECT")) return StatementKind::Select;
    if (first.is("INSERT")) return StatementKind::Insert;
    if (first.is("UPDATE")) return StatementKind::Update;
    if (first.is("DELETE")) return StatementKind::Delete;
    if (first.is("CREATE") && tokens[i + 1].is("TABLE")) return StatementKind::CreateTable;
    if (first.is("DROP") && tokens[i + 1].is("TABLE")) return StatementKind::DropTable;
    return StatementKind::Other;
}

std::string rewriteAccessSql(std::string_view sql) { return Rewriter(sql).run(); }

}  // namespace jetsql
