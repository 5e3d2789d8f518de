/*
 * Reads the parameter side of Access SQL. It splits a leading PARAMETERS declaration off a
 * statement, parses EXECUTE of a saved query with its literal values, matches parameter names
 * including Forms!/Reports! references, and converts a text value to a parameter's declared type.
 * Statement parsing goes through TokenWalker, whose fail and failExpected calls report errors,
 * while parameterValue throws std::invalid_argument. numberOf and the month-first date reading are
 * shared by EXECUTE values and parameterValue, so both read numbers and dates the same way.
 */
#include "jetsql/parse/AccessParameters.h"

#include <charconv>
#include <stdexcept>

#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/values/JetDate.h"

namespace jetsql {

namespace {

// A whole 64-bit integer is tried first, then a double in general format, and each must consume
// the entire text. For example, "12" gives int64 12, "1.5" and "1e3" give a double, and "", " 12"
// and "12abc" give nullopt. A leading '-' is accepted but '+' is not. A whole number too large for
// int64 fails the first parse and is then read as a double.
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

// Without a leading PARAMETERS the sql comes back unchanged with no declarations. Otherwise each
// declaration is a name and a one-word type, declarations are separated by ',' and the list must
// end with ';'. For example, "PARAMETERS p Long; SELECT x" gives one declaration of type Long and
// the statement " SELECT x".
ParameterClause splitParameterClause(std::string_view sql) {
    TokenWalker w(sql);
    if (!w.accept("PARAMETERS")) return {{}, sql};
    ParameterClause out;
    while (true) {
        DeclaredParameter p{w.expectName("a parameter name").text, {}};
        if (w.cur().kind != TokenKind::Word) w.failExpected("the type of parameter '" + p.name + "'");
        p.type = w.cur().text;
        w.advance();
        // The size in parentheses is skipped and not kept. If the text ends first, expectSymbol
        // reports the missing ')'.
        if (w.acceptSymbol("(")) {  // Text(50)
            while (!w.atEnd() && !w.cur().isSymbol(")")) w.advance();
            w.expectSymbol(")");
        }
        out.declared.push_back(std::move(p));
        if (w.acceptSymbol(",")) continue;
        if (!w.cur().isSymbol(";")) w.failExpected("',' or ';' in the PARAMETERS declarations");
        // The statement is cut from the original sql at the byte after the ';', so its spelling
        // and spacing are kept.
        out.statement = sql.substr(w.cur().offset + 1);
        return out;
    }
}

ExecuteStatement parseExecute(std::string_view sql) {
    TokenWalker w(sql);
    if (!w.accept("EXECUTE") && !w.accept("EXEC")) w.failExpected("EXECUTE");
    ExecuteStatement out{w.expectName("the name of a saved query").text, {}};
    while (!w.atEnd() && !w.cur().isSymbol(";")) {
        if (!out.values.empty() && !w.acceptSymbol(",")) w.failExpected("',' between parameter values");
        bool negative = false;
        // A '-' joins a value only when a Number token follows it directly, so "-x" is refused as
        // a value.
        if (w.cur().isSymbol("-") && w.peek().kind == TokenKind::Number) {
            negative = true;
            w.advance();
        }
        const Token& v = w.cur();
        if (v.kind == TokenKind::Number) {
            auto n = numberOf(v.text);
            if (!n) w.fail("not a number: " + v.text, v);
            // Negation happens after parsing because numberOf only sees the digits. For example,
            // "- 5" gives int64 -5.
            if (auto whole = std::get_if<int64_t>(&*n); whole && negative) *whole = -*whole;
            if (auto d = std::get_if<double>(&*n); d && negative) *d = -*d;
            out.values.push_back(*n);
        } else if (v.kind == TokenKind::String) {
            out.values.emplace_back(v.text);
        } else if (v.kind == TokenKind::Date) {
            // Dates are read month first, so in #3/4/...# the 3 is the month.
            const auto serial = parseDateText(v.text, DateTextOrder::MonthDayYear);
            if (!serial) w.fail("not a valid date: #" + v.text + "#", v);
            out.values.emplace_back(*serial);
        } else if (v.is("True") || v.is("False")) {
            // True is stored as -1 and False as 0.
            out.values.emplace_back(int64_t{v.is("True") ? -1 : 0});
        } else if (v.is("Null")) {
            out.values.emplace_back(std::monostate{});
        } else {
            w.fail(
                "a parameter value is a number, a text, a #date#, True, False or Null, not " + TokenWalker::describe(v),
                v);
        }
        w.advance();
    }
    w.finish();
    return out;
}

namespace {

// A form reference without brackets and in lower case, '.' read as '!'.
std::string formReferenceKey(std::string_view name) {
    std::string key;
    // Brackets are dropped, '.' becomes '!' and only ASCII A-Z is lower-cased. For example,
    // "[Forms].[F]![C]" gives "forms!f!c".
    for (char c : name) {
        if (c == '[' || c == ']') continue;
        if (c == '.') c = '!';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        key.push_back(c);
    }
    return key;
}

}  // namespace

bool isFormReference(std::string_view name) {
    const std::string key = formReferenceKey(name);
    // rfind(prefix, 0) == 0 tests for a starting prefix on the normalised key, so "[Forms]!..."
    // and "REPORTS.x" both count.
    return key.rfind("forms!", 0) == 0 || key.rfind("reports!", 0) == 0;
}

bool namesParameter(std::string_view given, std::string_view name) {
    if (equalsIgnoreCase(given, name)) return true;
    // Plain names compare ignoring case. Only when name is a form reference are both sides
    // normalised, so "Forms.F.C" matches "[Forms]![F]![C]".
    return isFormReference(name) && formReferenceKey(given) == formReferenceKey(name);
}

SqlParam parameterValue(const std::string& name, const std::string& declaredType, const SqlParam& value) {
    const auto* text = std::get_if<std::string>(&value);
    // Only text values are converted; numbers, dates and Null pass through unchanged.
    if (!text) return value;
    // A '?' marker's value comes typed from its caller: text stays text.
    if (declaredType.empty() && name.size() > 1 && name[0] == '?') return value;
    auto wrong = [&](const char* wanted) {
        return std::invalid_argument("parameter '" + name + "' is declared " + declaredType + " and wants " + wanted +
                                     ", not '" + *text + "'");
    };
    // The declared type chooses the conversion by case-insensitive name. Any text that does not
    // fit throws, naming the parameter, its type and the text.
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
        // Yes/No text maps to -1 or 0, the same values EXECUTE stores for True and False.
        if (isAnyOf(*text, {"True", "Yes", "-1", "On"})) return int64_t{-1};
        if (isAnyOf(*text, {"False", "No", "0", "Off"})) return int64_t{0};
        throw wrong("True or False");
    }
    // An undeclared or Value parameter becomes a number only when the whole text reads as one; for
    // example, "42" gives 42 but "42 x" stays text. Any other declared type, such as Text, keeps
    // the text.
    if (declaredType.empty() || equalsIgnoreCase(declaredType, "Value"))
        if (auto n = numberOf(*text)) return *n;
    return value;
}

}  // namespace jetsql
