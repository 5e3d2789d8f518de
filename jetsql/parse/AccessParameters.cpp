#include "jetsql/parse/AccessParameters.h"

#include <charconv>
#include <stdexcept>

#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/values/JetDate.h"

namespace jetsql {

namespace {

[[noreturn]] void fail(const std::string& what, const Token& at, std::string_view sql) {
    throw AccessSqlError(what, at.offset, sql);
}

std::string describe(const Token& t) {
    return t.kind == TokenKind::End ? std::string("the end of the statement") : "'" + t.text + "'";
}

bool isName(const Token& t) {
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName;
}

std::optional<SqlParam> numberOf(std::string_view text) {
    int64_t whole = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) return whole;
    double real = 0;
    r = std::from_chars(text.data(), text.data() + text.size(), real, std::chars_format::general);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty()) return real;
    return std::nullopt;
}

bool isAnyOf(std::string_view word, std::initializer_list<std::string_view> words) {
    for (std::string_view w : words)
        if (equalsIgnoreCase(word, w)) return true;
    return false;
}

}  // namespace

ParameterClause splitParameterClause(std::string_view sql) {
    const std::vector<Token> tokens = tokenizeAccessSql(sql);
    if (!tokens.front().is("PARAMETERS")) return {{}, sql};
    ParameterClause out;
    size_t i = 1;
    while (true) {
        if (!isName(tokens[i])) fail("expected a parameter name but found " + describe(tokens[i]), tokens[i], sql);
        DeclaredParameter p{tokens[i].text, {}};
        ++i;
        if (tokens[i].kind != TokenKind::Word)
            fail("expected the type of parameter '" + p.name + "' but found " + describe(tokens[i]), tokens[i], sql);
        p.type = tokens[i++].text;
        if (tokens[i].isSymbol("(")) {  // Text(50)
            while (tokens[i].kind != TokenKind::End && !tokens[i].isSymbol(")")) ++i;
            if (tokens[i].kind == TokenKind::End)
                fail("expected ')' but found the end of the statement", tokens[i], sql);
            ++i;
        }
        out.declared.push_back(std::move(p));
        if (tokens[i].isSymbol(",")) {
            ++i;
            continue;
        }
        if (!tokens[i].isSymbol(";"))
            fail("expected ',' or ';' in the PARAMETERS declarations but found " + describe(tokens[i]), tokens[i], sql);
        out.statement = sql.substr(tokens[i].offset + 1);
        return out;
    }
}

ExecuteStatement parseExecute(std::string_view sql) {
    const std::vector<Token> tokens = tokenizeAccessSql(sql);
    if (!tokens[0].is("EXECUTE") && !tokens[0].is("EXEC"))
        fail("expected EXECUTE but found " + describe(tokens[0]), tokens[0], sql);
    if (!isName(tokens[1])) fail("expected the name of a saved query but found " + describe(tokens[1]), tokens[1], sql);
    ExecuteStatement out{tokens[1].text, {}};
    size_t i = 2;
    while (tokens[i].kind != TokenKind::End && !tokens[i].isSymbol(";")) {
        if (!out.values.empty()) {
            if (!tokens[i].isSymbol(","))
                fail("expected ',' between parameter values but found " + describe(tokens[i]), tokens[i], sql);
            ++i;
        }
        const Token& t = tokens[i];
        bool negative = false;
        if (t.isSymbol("-") && tokens[i + 1].kind == TokenKind::Number) {
            negative = true;
            ++i;
        }
        const Token& v = tokens[i];
        if (v.kind == TokenKind::Number) {
            auto n = numberOf(v.text);
            if (!n) fail("not a number: " + v.text, v, sql);
            if (auto w = std::get_if<int64_t>(&*n); w && negative) *w = -*w;
            if (auto d = std::get_if<double>(&*n); d && negative) *d = -*d;
            out.values.push_back(*n);
        } else if (v.kind == TokenKind::String) {
            out.values.emplace_back(v.text);
        } else if (v.kind == TokenKind::Date) {
            const auto serial = parseDateText(v.text, DateTextOrder::MonthDayYear);
            if (!serial) fail("not a valid date: #" + v.text + "#", v, sql);
            out.values.emplace_back(*serial);
        } else if (v.is("True") || v.is("False")) {
            out.values.emplace_back(int64_t{v.is("True") ? -1 : 0});
        } else if (v.is("Null")) {
            out.values.emplace_back(std::monostate{});
        } else {
            fail("a parameter value is a number, a text, a #date#, True, False or Null, not " + describe(v), v, sql);
        }
        ++i;
    }
    if (tokens[i].isSymbol(";")) ++i;
    if (tokens[i].kind != TokenKind::End)
        fail("unexpected " + describe(tokens[i]) + " after the statement", tokens[i], sql);
    return out;
}

SqlParam parameterValue(const std::string& name, const std::string& declaredType, const SqlParam& value) {
    const auto* text = std::get_if<std::string>(&value);
    if (!text) return value;
    auto wrong = [&](const char* wanted) {
        return std::invalid_argument("parameter '" + name + "' is declared " + declaredType + " and wants " + wanted +
                                     ", not '" + *text + "'");
    };
    if (isAnyOf(declaredType, {"Byte", "Short", "Long", "Integer", "Currency", "IEEESingle", "IEEEDouble", "Single",
                               "Double", "Float", "Decimal", "Numeric", "Counter", "Money", "SmallInt", "Real"})) {
        auto n = numberOf(*text);
        if (!n) throw wrong("a number");
        return *n;
    }
    if (isAnyOf(declaredType, {"DateTime", "Date", "Time"})) {
        auto serial = parseDateText(*text, DateTextOrder::MonthDayYear);
        if (!serial) throw wrong("a date");
        return *serial;
    }
    if (isAnyOf(declaredType, {"Bit", "YesNo", "Boolean", "Logical"})) {
        if (isAnyOf(*text, {"True", "Yes", "-1", "On"})) return int64_t{-1};
        if (isAnyOf(*text, {"False", "No", "0", "Off"})) return int64_t{0};
        throw wrong("True or False");
    }
    if (declaredType.empty() || equalsIgnoreCase(declaredType, "Value"))
        if (auto n = numberOf(*text)) return *n;
    return value;
}

}  // namespace jetsql
