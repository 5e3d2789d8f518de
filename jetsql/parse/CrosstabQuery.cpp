/*
 * Takes a TRANSFORM statement apart at its top-level keywords and builds the Access SQL that
 * stands for it. The splitter slices the statement's own text between token offsets, so each
 * CrosstabQuery field keeps the spelling as written. pivotValuesSql finds the pivot values when no
 * IN list names them, and listedColumns turns an IN list into columns. crosstabSelectSql then
 * emits one conditional aggregate per column after the row headings. splitCrosstab has to come
 * first, since every other function reads its CrosstabQuery.
 */
#include "jetsql/parse/CrosstabQuery.h"

#include "jetsql/parse/AccessFunctionNames.h"
#include "jetsql/parse/AccessParameters.h"
#include "jetsql/parse/AccessSqlLexer.h"

#include <algorithm>

namespace jetsql {

namespace {

// Strips spaces, tabs, CR and LF at both ends only; text() needs it because a slice between two
// token offsets ends with the blanks before the next token.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Reads the statement's tokens at the top level (outside brackets).
class CrosstabSplitter : private TokenWalker {
public:
    explicit CrosstabSplitter(std::string_view statement) : TokenWalker(statement) {}

    // Each clause is searched for from the one before it, so the order TRANSFORM, SELECT, FROM,
    // GROUP BY, PIVOT is enforced by comparing positions.
    CrosstabQuery split() {
        CrosstabQuery q;
        expect("TRANSFORM");
        const std::size_t aggregateStart = position();
        const std::size_t select = findTop(aggregateStart, {"SELECT"});
        if (at(select).kind == TokenKind::End) failExpected("SELECT after the TRANSFORM expression", at(select));
        std::size_t aggregateEnd = select;
        // An AS before SELECT names the aggregate and is dropped: TRANSFORM Sum(x) AS s SELECT ...
        // keeps Sum(x).
        if (const std::size_t as = findTop(aggregateStart, {"AS"}); as < select) aggregateEnd = as;
        if (aggregateEnd == aggregateStart) failExpected("an aggregate after TRANSFORM", at(aggregateStart));
        q.aggregate = text(aggregateStart, aggregateEnd);

        const std::size_t pivot = findTop(select, {"PIVOT"});
        if (at(pivot).kind == TokenKind::End) failExpected("PIVOT at the end of a crosstab query", at(pivot));
        const std::size_t from = findTop(select, {"FROM"});
        // A missing FROM makes findTop return the statement's end, which lies past PIVOT, so this
        // comparison also catches absence; the GROUP check below works the same way.
        if (from > pivot) failExpected("FROM in a crosstab query", at(pivot));
        const std::size_t group = findTop(from, {"GROUP"});
        if (group > pivot || !at(group + 1).is("BY"))
            failExpected("GROUP BY in a crosstab query (its row headings)", at(group < pivot ? group : pivot));
        const std::size_t order = findTop(group, {"ORDER"});
        const std::size_t having = findTop(group, {"HAVING"});
        // The GROUP BY items stop at whichever of ORDER, HAVING or PIVOT comes first, while
        // grouping keeps HAVING; an ORDER found after PIVOT lies past pivot and is ignored.
        const std::size_t groupEnd = std::min({order, having, pivot});
        const std::size_t ruleEnd = std::min(order, pivot);
        // Slices include the keyword they start at: selectList begins with SELECT, source with
        // FROM, grouping with GROUP, while groupItems skips GROUP and BY.
        q.selectList = text(select, from);
        q.source = text(from, group);
        q.groupItems = text(group + 2, groupEnd);
        q.grouping = text(group, ruleEnd);
        if (order < pivot) q.ordering = text(order, pivot);

        seek(pivot + 1);
        const std::size_t pivotStart = position();
        // Only an IN followed by '(' starts the value list, so an IN not followed by '(' is passed
        // over; a search resumed after a top-level ';' runs on past it, hence the clamp to end
        // below.
        std::size_t in = findTop(pivotStart, {"IN"});
        while (in + 1 < tokens().size() && at(in).kind != TokenKind::End && !at(in + 1).isSymbol("("))
            in = findTop(in + 1, {"IN"});
        const std::size_t end = findTop(pivotStart, {});
        if (in > end) in = end;
        // The pivot expression runs from PIVOT to the IN list or the end, and an empty one fails.
        if (in == pivotStart) failExpected("the expression to pivot on after PIVOT", at(in));
        q.pivot = text(pivotStart, in);
        // Without an IN list, values stays nullopt and the columns have to come from
        // pivotValuesSql.
        if (in < end) q.values = listValues(in + 1, end);
        return q;
    }

private:
    // The first top-level token from `from` that is one of `words`, or the
    // statement's end (End, or a ';' at the top level).
    std::size_t findTop(std::size_t from, std::initializer_list<std::string_view> words) const {
        // Depth counts brackets so words inside calls or subqueries are skipped, and ';' ends the
        // statement only at depth 0; with no words, it returns the statement's end.
        int depth = 0;
        for (std::size_t i = from;; ++i) {
            const Token& t = at(i);
            if (t.kind == TokenKind::End) return i;
            if (t.isSymbol("(")) ++depth;
            if (t.isSymbol(")")) --depth;
            if (depth != 0) continue;
            if (t.isSymbol(";")) return i;
            for (std::string_view w : words)
                if (t.is(w)) return i;
        }
    }

    // IN ( values ) from the '(' at `open` to the statement's end.
    std::vector<std::string> listValues(std::size_t open, std::size_t end) {
        std::vector<std::string> values;
        std::size_t from = open + 1;
        int depth = 0;
        std::size_t i = open + 1;
        // Depth starts at 0 inside the list, and the post-decrement makes a ')' at depth 0 the
        // list's close. Commas at depth 0 split values: ('a', Fn(1, 2)) gives 'a' and Fn(1, 2).
        for (; i < end; ++i) {
            if (at(i).isSymbol("(")) ++depth;
            if (at(i).isSymbol(")") && depth-- == 0) break;
            if (depth == 0 && at(i).isSymbol(",")) {
                if (i == from) failExpected("a value", at(i));
                values.push_back(text(from, i));
                from = i + 1;
            }
        }
        // Reaching end without the close fails, and after ')' only the statement's end may follow.
        if (i >= end) failExpected("')' to close the IN list", at(end));
        if (i == from) failExpected("a value", at(i));
        values.push_back(text(from, i));
        if (i + 1 != end) failUnexpected(at(i + 1), "after the IN list");
        return values;
    }

    // Token offsets bound the slice, so the token at `to` itself is excluded.
    std::string text(std::size_t from, std::size_t to) const {
        return std::string(trimmed(sql().substr(at(from).offset, at(to).offset - at(from).offset)));
    }
};

// The aggregate with each aggregate call's argument taken only where `condition` holds.
std::string conditionalAggregate(std::string_view aggregate, const std::string& condition) {
    // Scans for calls to functions of kind Aggregate, cutting each argument from the original text
    // and wrapping it, and copies everything else unchanged. With condition c, Sum(x) * 2 becomes
    // Sum(IIf(c, (x), Null)) * 2 and Count(*) becomes Count(IIf(c, 1, Null)).
    const std::vector<Token> tokens = tokenizeAccessSql(aggregate);
    std::string out;
    std::size_t copied = 0;
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        const AccessFunctionInfo* f = tokens[i].kind == TokenKind::Word ? findAccessFunction(tokens[i].text) : nullptr;
        if (!f || f->kind != FunctionKind::Aggregate || !tokens[i + 1].isSymbol("(")) continue;
        int depth = 0;
        std::size_t close = i + 1;
        // The scan starts at the '(' itself, so depth is 1 there and the matching ')' brings it
        // back to 0.
        for (; close < tokens.size() && tokens[close].kind != TokenKind::End; ++close) {
            if (tokens[close].isSymbol("(")) ++depth;
            if (tokens[close].isSymbol(")") && --depth == 0) break;
        }
        if (tokens[close].kind == TokenKind::End) break;  // the rewriter reports the missing ')'
        const std::size_t argStart = tokens[i + 2].offset;
        const std::string_view argument = trimmed(aggregate.substr(argStart, tokens[close].offset - argStart));
        out += aggregate.substr(copied, argStart - copied);
        out += "IIf(" + condition + ", " + (argument == "*" ? std::string("1") : "(" + std::string(argument) + ")") +
               ", Null)";
        // copied stops at the ')', so the close is copied with the next stretch; moving i to close
        // leaves any aggregate nested in the argument unwrapped.
        copied = tokens[close].offset;
        i = close;
    }
    out += aggregate.substr(copied);
    return out;
}

}  // namespace

bool isCrosstab(std::string_view sql) {
    try {
        // Any exception from the parameter split or the tokenizer means not a crosstab, so any
        // text can be asked about.
        const ParameterClause clause = splitParameterClause(sql);
        std::optional<TokenWalker> walker = TokenWalker::tryOpen(clause.statement);
        return walker && walker->cur().is("TRANSFORM");
    } catch (const std::exception&) {
        return false;
    }
}

CrosstabQuery splitCrosstab(std::string_view sql) {
    const ParameterClause clause = splitParameterClause(sql);
    CrosstabQuery q = CrosstabSplitter(clause.statement).split();
    // The PARAMETERS prefix is found by pointer difference, so clause.statement has to view into
    // sql itself.
    q.parameters = std::string(sql.substr(0, static_cast<std::size_t>(clause.statement.data() - sql.data())));
    return q;
}

std::string pivotValuesSql(const CrosstabQuery& q) {
    // Grouping by the pivot expression gives one row for values Jet compares as equal, Min((pivot)
    // & '') picks one text for the column name, and ORDER BY 1 sorts by the value; the parameters
    // and source, WHERE included, keep the same rows as the crosstab.
    return q.parameters + "SELECT (" + q.pivot + ") AS PivotValue, Min((" + q.pivot + ") & '') AS PivotName " +
           q.source + " GROUP BY (" + q.pivot + ") ORDER BY 1";
}

std::vector<PivotColumn> listedColumns(const CrosstabQuery& q) {
    std::vector<PivotColumn> columns;
    for (const std::string& value : q.values.value_or(std::vector<std::string>{})) {
        const std::vector<Token> tokens = tokenizeAccessSql(value);
        // A single literal tokenizes to itself plus End, hence size 2. A string or date literal is
        // named by its token text, anything else by the value as written, and Null gives the
        // column "<>", matched by Is Null.
        const bool single = tokens.size() == 2;
        std::string name = value;
        if (single && (tokens[0].kind == TokenKind::String || tokens[0].kind == TokenKind::Date)) name = tokens[0].text;
        if (single && tokens[0].is("NULL"))
            columns.push_back({"<>", std::nullopt});
        else
            columns.push_back({name, value});
    }
    return columns;
}

std::string crosstabSelectSql(const CrosstabQuery& q, const std::vector<PivotColumn>& columns) {
    std::string out = q.parameters + q.selectList;
    for (const PivotColumn& c : columns) {
        // With pivot Year, value 2020 and aggregate Count(*), a column reads:
        // IIf(Count(IIf(((Year) = 2020), 1, Null)) = 0, Null, Count(IIf(((Year) = 2020), 1,
        // Null))) AS '2020'.
        const std::string condition =
            c.literal ? "((" + q.pivot + ") = " + *c.literal + ")" : "((" + q.pivot + ") Is Null)";
        // A cell without rows of its value is empty, whatever the aggregate (Count too).
        out += ", IIf(Count(IIf(" + condition + ", 1, Null)) = 0, Null, " + conditionalAggregate(q.aggregate, condition) +
               ") AS " + accessStringLiteral(c.name);
    }
    out += " " + q.source + " " + q.grouping;
    // Without an ORDER BY of its own, the rows are sorted by the GROUP BY items.
    out += " " + (q.ordering.empty() ? "ORDER BY " + q.groupItems : q.ordering);
    return out;
}

std::string accessStringLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

}  // namespace jetsql
