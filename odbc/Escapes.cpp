/*
 * Rewrites ODBC escape sequences in an SQL statement into Access SQL. translateEscapes walks the
 * text, copies quoted parts verbatim, and for each {...} finds the matching brace, reads the
 * keyword, translates the body recursively so nested escapes resolve inside out, and hands keyword
 * and body to translateOne. Date, time and timestamp literals become #...# literals, {fn} calls
 * are rewritten through a table of Access equivalents built once, {call} becomes EXECUTE, and {oj}
 * is reduced to its join text. Whatever cannot be expressed is refused by throwing OdbcError with
 * SQLSTATE 42000, and knownScalarFunctions exposes the table's names for DriverInfo.cpp.
 */
#include "odbc/Escapes.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>

#include "odbc/Diagnostics.h"

namespace odbc {

namespace {

// The cast to unsigned char keeps std::toupper defined for bytes above 127.
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// [[noreturn]] lets the helpers below end in refuse without a return statement; 42000 is the
// SQLSTATE for a syntax error or access violation.
[[noreturn]] void refuse(const std::string& what) {
    throw OdbcError("42000", what);
}

// The end of a quoted part that starts at `at` ('...', "..." or [...]).
size_t skipQuoted(std::string_view sql, size_t at) {
    // Quotes are escaped by doubling: in 'it''s' the pair at indexes 3 and 4 is stepped over and
    // the result is 7, one past the last quote. Square brackets do not double, so the first ']'
    // closes the name.
    const char open = sql[at];
    const char close = open == '[' ? ']' : open;
    for (size_t i = at + 1; i < sql.size(); ++i) {
        if (sql[i] != close) continue;
        if (open != '[' && i + 1 < sql.size() && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    refuse(std::string("the statement has an unclosed ") + (open == '[' ? "[name" : "string"));
}

// The index just past the '}' that closes the brace at `open`.
size_t matchingBrace(std::string_view sql, size_t open) {
    // depth starts at 0 and rises to 1 on the opening brace itself, so nested braces are counted;
    // braces inside quotes are skipped, so {fn X('}')} ends at its last brace.
    int depth = 0;
    for (size_t i = open; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '[') {
            i = skipQuoted(sql, i);
            continue;
        }
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) return i + 1;
        ++i;
    }
    refuse("an escape sequence '{' has no closing '}'");
}

// The text of a '...' literal, quotes removed.
std::string literalOf(const std::string& body, const char* escape) {
    // Only the outer quotes are removed; a doubled quote inside stays doubled.
    const std::string t = trim(body);
    if (t.size() < 2 || t.front() != '\'' || t.back() != '\'')
        refuse(std::string("{") + escape + " ...} needs a quoted value");
    return t.substr(1, t.size() - 2);
}

std::string dateLiteral(std::string text, bool timestamp) {
    // Only digits and the characters - : space . may appear, so nothing else ends up between the #
    // delimiters.
    for (char c : text)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == ' ' || c == '.'))
            refuse("'" + text + "' is not an ODBC date or time");
    if (timestamp) {
        // For timestamps the fraction is cut at the first dot after the last colon: '1-2-3
        // 4:5:6.7' becomes #1-2-3 4:5:6#. With no colon the search starts at 0.
        const size_t colon = text.rfind(':');
        const size_t dot = text.find('.', colon == std::string::npos ? 0 : colon);
        if (dot != std::string::npos) text.erase(dot);
    }
    return "#" + text + "#";
}

// Top-level comma-separated arguments of "name(a, b)" from the '(' at `open`.
std::vector<std::string> argumentsOf(std::string_view text, size_t open, size_t& end) {
    // Commas split arguments only at depth 1, so f(a, g(b, c)) gives two arguments, and quoted
    // commas are skipped. f() gives none, but f(a,) gives "a" and an empty one. end receives the
    // index just past the closing ')'.
    std::vector<std::string> args;
    int depth = 0;
    size_t start = open + 1;
    for (size_t i = open; i < text.size();) {
        const char c = text[i];
        if (c == '\'' || c == '"' || c == '[') {
            i = skipQuoted(text, i);
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) {
            const std::string last = trim(text.substr(start, i - start));
            if (!last.empty() || !args.empty()) args.push_back(last);
            end = i + 1;
            return args;
        }
        if (c == ',' && depth == 1) {
            args.push_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    refuse("a function call in {fn ...} has no closing ')'");
}

using Mapping = std::function<std::string(const std::vector<std::string>&)>;

// Builds to(a, b, ...) from the arguments as given, which are already translated.
Mapping renamed(std::string to) {
    return [to](const std::vector<std::string>& a) {
        std::string out = to + "(";
        for (size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + a[i];
        return out + ")";
    };
}

Mapping datePart(std::string interval) {
    return [interval](const std::vector<std::string>& a) {
        // A missing argument becomes Null so the call stays valid SQL.
        return "DatePart('" + interval + "', " + (a.empty() ? std::string("Null") : a[0]) + ")";
    };
}

std::string intervalOf(const std::string& odbc) {
    static const std::map<std::string, std::string> intervals = {
        {"SQL_TSI_FRAC_SECOND", ""}, {"SQL_TSI_SECOND", "s"}, {"SQL_TSI_MINUTE", "n"}, {"SQL_TSI_HOUR", "h"},
        {"SQL_TSI_DAY", "d"},        {"SQL_TSI_WEEK", "ww"},  {"SQL_TSI_MONTH", "m"},  {"SQL_TSI_QUARTER", "q"},
        {"SQL_TSI_YEAR", "yyyy"}};
    // Case and surrounding spaces don't matter; SQL_TSI_FRAC_SECOND is in the table but maps to an
    // empty string, so it is refused like an unknown name.
    const auto it = intervals.find(upper(trim(odbc)));
    if (it == intervals.end() || it->second.empty()) refuse("the interval '" + odbc + "' is not one Access knows");
    return it->second;
}

std::string conversionOf(const std::string& type) {
    static const std::map<std::string, std::string> conversions = {
        {"SQL_BIGINT", "CLng"},  {"SQL_INTEGER", "CLng"},        {"SQL_SMALLINT", "CInt"},
        {"SQL_TINYINT", "CByte"}, {"SQL_BIT", "CBool"},          {"SQL_DOUBLE", "CDbl"},
        {"SQL_FLOAT", "CDbl"},   {"SQL_REAL", "CSng"},           {"SQL_NUMERIC", "CDec"},
        {"SQL_DECIMAL", "CDec"}, {"SQL_CHAR", "CStr"},           {"SQL_VARCHAR", "CStr"},
        {"SQL_LONGVARCHAR", "CStr"}, {"SQL_WCHAR", "CStr"},      {"SQL_WVARCHAR", "CStr"},
        {"SQL_WLONGVARCHAR", "CStr"}, {"SQL_DATE", "CDate"},     {"SQL_TYPE_DATE", "CDate"},
        {"SQL_TIME", "CDate"},   {"SQL_TYPE_TIME", "CDate"},     {"SQL_TIMESTAMP", "CDate"},
        {"SQL_TYPE_TIMESTAMP", "CDate"}, {"SQL_GUID", "CStr"}};
    // Same lookup rules as intervalOf; the type is the second argument of CONVERT.
    const auto it = conversions.find(upper(trim(type)));
    if (it == conversions.end()) refuse("CONVERT to '" + type + "' is not supported");
    return it->second;
}

const std::map<std::string, Mapping>& scalarFunctions() {
    // Built once, on first use, by this lambda; keys are upper case because translateFunction
    // upper-cases the name before looking it up.
    static const std::map<std::string, Mapping> functions = [] {
        std::map<std::string, Mapping> f;
        // Exactly two arguments, written as parenthesised infix: {fn CONCAT('a', 'b')} gives ('a'
        // & 'b').
        auto binary = [](const char* op) {
            return [op = std::string(op)](const std::vector<std::string>& a) {
                if (a.size() != 2) refuse("{fn} " + op + " takes two arguments");
                return "(" + a[0] + " " + op + " " + a[1] + ")";
            };
        };
        f["CONCAT"] = binary("&");
        f["MOD"] = binary("Mod");
        f["POWER"] = binary("^");
        // These keep the ODBC name, used as the Access function name.
        for (const char* same : {"ABS", "COS", "EXP", "LOG", "SIN", "TAN", "LEFT", "RIGHT", "LTRIM", "RTRIM",
                                 "REPLACE", "ROUND", "SPACE", "HOUR", "MINUTE", "SECOND", "YEAR", "MONTH", "NOW"})
            f[same] = renamed(same);
        f["LCASE"] = renamed("LCase");
        f["UCASE"] = renamed("UCase");
        // ODBC LENGTH excludes trailing blanks, hence RTrim; CHAR_LENGTH below does not trim.
        f["LENGTH"] = [](const std::vector<std::string>& a) { return "Len(RTrim(" + (a.empty() ? "''" : a[0]) + "))"; };
        f["CHAR_LENGTH"] = renamed("Len");
        f["CHARACTER_LENGTH"] = renamed("Len");
        f["OCTET_LENGTH"] = [](const std::vector<std::string>& a) { return "LenB(" + (a.empty() ? "''" : a[0]) + ")"; };
        f["SUBSTRING"] = renamed("Mid");
        f["ASCII"] = renamed("Asc");
        f["CHAR"] = renamed("Chr");
        f["ATAN"] = renamed("Atn");
        f["SQRT"] = renamed("Sqr");
        f["SIGN"] = renamed("Sgn");
        f["RAND"] = renamed("Rnd");
        f["FLOOR"] = renamed("Int");
        // Ceiling as -Int(-x), since Int rounds down: for 2.5, Int(-2.5) is -3 and the result is
        // 3.
        f["CEILING"] = [](const std::vector<std::string>& a) { return "(-Int(-(" + (a.empty() ? "0" : a[0]) + ")))"; };
        f["PI"] = [](const std::vector<std::string>&) { return std::string("3.14159265358979"); };
        f["LOCATE"] = [](const std::vector<std::string>& a) {
            if (a.size() < 2 || a.size() > 3) refuse("{fn LOCATE} takes two or three arguments");
            // ODBC puts the search string first and the optional start last, InStr takes start,
            // string, search: LOCATE('b', 'abc', 2) becomes InStr(2, 'abc', 'b').
            return a.size() == 3 ? "InStr(" + a[2] + ", " + a[1] + ", " + a[0] + ")" : "InStr(" + a[1] + ", " + a[0] + ")";
        };
        f["IFNULL"] = [](const std::vector<std::string>& a) {
            if (a.size() != 2) refuse("{fn IFNULL} takes two arguments");
            // The first argument appears twice in the output, so it is evaluated twice.
            return "IIf(IsNull(" + a[0] + "), " + a[1] + ", " + a[0] + ")";
        };
        // Chained assignment: both names share one mapping.
        f["CURDATE"] = f["CURRENT_DATE"] = [](const std::vector<std::string>&) { return std::string("Date()"); };
        f["CURTIME"] = f["CURRENT_TIME"] = [](const std::vector<std::string>&) { return std::string("Time()"); };
        f["CURRENT_TIMESTAMP"] = [](const std::vector<std::string>&) { return std::string("Now()"); };
        f["DAYOFMONTH"] = renamed("Day");
        f["DAYOFWEEK"] = renamed("Weekday");
        f["DAYOFYEAR"] = datePart("y");
        f["WEEK"] = datePart("ww");
        f["QUARTER"] = datePart("q");
        // These read a.at(0), so at least one argument is needed; extra arguments are ignored.
        f["MONTHNAME"] = [](const std::vector<std::string>& a) { return "MonthName(Month(" + a.at(0) + "))"; };
        f["DAYNAME"] = [](const std::vector<std::string>& a) { return "WeekdayName(Weekday(" + a.at(0) + "))"; };
        f["TIMESTAMPADD"] = [](const std::vector<std::string>& a) {
            if (a.size() != 3) refuse("{fn TIMESTAMPADD} takes three arguments");
            // The ODBC interval name comes first and becomes an Access interval code; count and
            // date follow in the same order.
            return "DateAdd('" + intervalOf(a[0]) + "', " + a[1] + ", " + a[2] + ")";
        };
        f["TIMESTAMPDIFF"] = [](const std::vector<std::string>& a) {
            if (a.size() != 3) refuse("{fn TIMESTAMPDIFF} takes three arguments");
            return "DateDiff('" + intervalOf(a[0]) + "', " + a[1] + ", " + a[2] + ")";
        };
        f["CONVERT"] = [](const std::vector<std::string>& a) {
            if (a.size() != 2) refuse("{fn CONVERT} takes two arguments");
            return conversionOf(a[1]) + "(" + a[0] + ")";
        };
        // DATABASE yields an empty string literal and USER a fixed name.
        f["DATABASE"] = [](const std::vector<std::string>&) { return std::string("''"); };
        f["USER"] = [](const std::vector<std::string>&) { return std::string("'Admin'"); };
        return f;
    }();
    return functions;
}

std::string translateFunction(const std::string& body) {
    const std::string text = trim(body);
    // The name is the leading run of letters, digits and '_'; spaces may sit between it and '('.
    size_t nameEnd = 0;
    while (nameEnd < text.size() && (std::isalnum(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '_'))
        ++nameEnd;
    const std::string name = upper(text.substr(0, nameEnd));
    size_t open = nameEnd;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
    std::vector<std::string> args;
    size_t end = open;
    if (open < text.size() && text[open] == '(') {
        args = argumentsOf(text, open, end);
    } else if (!(name == "CURRENT_DATE" || name == "CURRENT_TIME" || name == "CURRENT_TIMESTAMP")) {
        refuse("{fn " + text + "} is no function call");
    }
    // Anything after the closing ')' is refused rather than dropped.
    if (!trim(text.substr(end)).empty()) refuse("text after the function call in {fn " + text + "}");
    const auto& functions = scalarFunctions();
    const auto it = functions.find(name);
    // Lookup is by the upper-cased name, but the fallback below keeps the name's original
    // spelling.
    if (it != functions.end()) return it->second(args);
    // Any other name: an Access function of that name.
    return renamed(text.substr(0, nameEnd))(args);
}

// The query name is either a [bracketed] name or runs up to '(' or a space, and is bracketed if it
// was not; arguments follow after a space, comma-separated, so {call q(1, 2)} becomes EXECUTE [q]
// 1, 2.
std::string translateCall(const std::string& body) {
    const std::string text = trim(body);
    size_t nameEnd = 0;
    if (!text.empty() && text[0] == '[') {
        nameEnd = skipQuoted(text, 0);
    } else {
        while (nameEnd < text.size() && text[nameEnd] != '(' && !std::isspace(static_cast<unsigned char>(text[nameEnd])))
            ++nameEnd;
    }
    std::string name = text.substr(0, nameEnd);
    if (name.empty()) refuse("{call} names no query");
    if (name[0] != '[') name = "[" + name + "]";
    size_t open = nameEnd;
    while (open < text.size() && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
    std::string out = "EXECUTE " + name;
    if (open < text.size() && text[open] == '(') {
        size_t end = open;
        const std::vector<std::string> args = argumentsOf(text, open, end);
        for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : " ") + args[i];
    }
    return out;
}

std::string translateOne(const std::string& keyword, const std::string& body) {
    // Keywords match regardless of case; the keyword as written goes into messages.
    const std::string k = upper(keyword);
    if (k == "D" || k == "T") return dateLiteral(literalOf(body, keyword.c_str()), false);
    if (k == "TS") return dateLiteral(literalOf(body, "ts"), true);
    if (k == "FN") return translateFunction(body);
    // The join text is passed on unchanged apart from trimming.
    if (k == "OJ") return trim(body);
    if (k == "CALL") return translateCall(body);
    // The value is wrapped in braces inside a string literal.
    if (k == "GUID") return "'{" + literalOf(body, "guid") + "}'";
    if (k == "ESCAPE") refuse("LIKE ... {escape} is not supported: Access patterns escape with [ ] ('[%]', '[_]')");
    refuse("the escape sequence {" + keyword + " ...} is not supported");
}

}  // namespace

std::string translateEscapes(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    for (size_t i = 0; i < sql.size();) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '[') {
            // Quoted parts are copied whole, so braces inside strings and [names] are never
            // translated.
            const size_t end = skipQuoted(sql, i);
            out.append(sql.substr(i, end - i));
            i = end;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        const size_t end = matchingBrace(sql, i);
        // end points just past '}', so subtracting 2 drops both braces from inner.
        std::string inner(sql.substr(i + 1, end - i - 2));
        size_t k = 0;
        while (k < inner.size() && std::isspace(static_cast<unsigned char>(inner[k]))) ++k;
        // {?= call ...}: the return value of a saved query is nothing; the call is what runs.
        if (k < inner.size() && inner[k] == '?') {
            // Whatever lies between '?' and '=' is skipped.
            const size_t eq = inner.find('=', k);
            if (eq == std::string::npos) refuse("'{?' is no escape sequence");
            k = eq + 1;
            while (k < inner.size() && std::isspace(static_cast<unsigned char>(inner[k]))) ++k;
        }
        size_t kEnd = k;
        while (kEnd < inner.size() && std::isalpha(static_cast<unsigned char>(inner[kEnd]))) ++kEnd;
        const std::string keyword = inner.substr(k, kEnd - k);
        if (keyword.empty()) refuse("'{' starts no escape sequence");
        // The body is translated first, so nested escapes resolve inside out: {fn UCASE({fn
        // LTRIM(x)})} gives UCase(LTRIM(x)).
        out += translateOne(keyword, translateEscapes(std::string_view(inner).substr(kEnd)));
        i = end;
    }
    return out;
}

const std::vector<std::string>& knownScalarFunctions() {
    // Names come out in the map's sorted order, collected once on first call.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& [name, mapping] : scalarFunctions()) out.push_back(name);
        return out;
    }();
    return names;
}

}  // namespace odbc
