// Text functions of Access: Len, Left, Right, Mid, UCase, LCase, Trim, LTrim,
// RTrim, InStr, Replace, Space, String, Chr, Asc, CStr, Format.
// Positions and lengths count characters, not bytes.
#include "jetsql/AccessFormat.h"
#include "jetsql/AccessFunctionRegistry.h"
#include "jetsql/SqliteValue.h"
#include "jet/Utf8.h"

#include <cmath>
#include <string>
#include <vector>

namespace jetsql {
namespace {

// Byte offset of character index n (0-based) in s, or s.size().
std::size_t byteOffsetOf(std::string_view s, std::int64_t n) {
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        jet::utf8::decode(s, i);
        --n;
    }
    return i;
}

// A whole, non-negative count argument; false (with the result set) otherwise.
bool countArg(sqlite3_context* ctx, sqlite3_value* v, const char* fn, std::int64_t& out) {
    if (value::isNull(v)) {
        value::resultError(ctx, std::string(fn) + ": Invalid use of Null");
        return false;
    }
    const auto n = value::number(v);
    if (!n || *n < 0 || *n > 2e9) {
        value::resultError(ctx, std::string(fn) + ": Invalid procedure call: '" + value::text(v) + "'");
        return false;
    }
    out = static_cast<std::int64_t>(value::roundHalfEven(*n, 0));
    return true;
}

void lenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(jet::utf8::length(value::text(argv[0]))));
}

void leftFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (!countArg(ctx, argv[1], "Left", n)) return;
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    value::resultText(ctx, std::string_view(s).substr(0, byteOffsetOf(s, n)));
}

void rightFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (!countArg(ctx, argv[1], "Right", n)) return;
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    const auto len = static_cast<std::int64_t>(jet::utf8::length(s));
    value::resultText(ctx, std::string_view(s).substr(byteOffsetOf(s, std::max<std::int64_t>(0, len - n))));
}

void midFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::int64_t start;
    if (!countArg(ctx, argv[1], "Mid", start)) return;
    if (start < 1) return value::resultError(ctx, "Mid: Invalid procedure call: the start must be 1 or more");
    std::int64_t count = -1;
    if (argc > 2 && !countArg(ctx, argv[2], "Mid", count)) return;
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    const std::string_view rest = std::string_view(s).substr(byteOffsetOf(s, start - 1));
    value::resultText(ctx, count < 0 ? rest : rest.substr(0, byteOffsetOf(rest, count)));
}

template <bool kUpper>
void caseFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    const JetSortOrder order = sortOrderOf(ctx);
    value::resultText(ctx, kUpper ? jetUpperText(s, order) : jetLowerText(s, order));
}

template <bool kLeft, bool kRight>
void trimFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    std::string_view v(s);
    while (kLeft && !v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (kRight && !v.empty() && v.back() == ' ') v.remove_suffix(1);
    value::resultText(ctx, v);
}

std::vector<CharWeight> weightsOf(std::string_view s, JetSortOrder order, bool binary) {
    std::vector<CharWeight> out;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = jet::utf8::decode(s, i);
        out.push_back(binary ? CharWeight{static_cast<std::uint32_t>(cp), 0} : jetWeight(cp, order));
    }
    return out;
}

// InStr([start,] haystack, needle [, compare]); compare 0 is binary, 1 (the
// default, as Jet compares text) ignores case.
void instrFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::int64_t start = 1;
    int first = 0;
    if (argc >= 3) {
        if (!countArg(ctx, argv[0], "InStr", start)) return;
        if (start < 1) return value::resultError(ctx, "InStr: Invalid procedure call: the start must be 1 or more");
        first = 1;
    }
    bool binary = false;
    if (argc == 4 && !value::isNull(argv[3])) binary = value::number(argv[3]).value_or(1) == 0;
    if (value::isNull(argv[first]) || value::isNull(argv[first + 1])) return sqlite3_result_null(ctx);
    const JetSortOrder order = sortOrderOf(ctx);
    const auto hay = weightsOf(value::text(argv[first]), order, binary);
    const auto needle = weightsOf(value::text(argv[first + 1]), order, binary);
    const auto from = static_cast<std::size_t>(start - 1);
    if (from > hay.size()) return sqlite3_result_int(ctx, 0);
    if (needle.empty()) return sqlite3_result_int64(ctx, start);
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        bool match = true;
        for (std::size_t k = 0; k < needle.size() && match; ++k) match = hay[i + k] == needle[k];
        if (match) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(i + 1));
    }
    sqlite3_result_int(ctx, 0);
}

void replaceFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0]) || value::isNull(argv[1]) || value::isNull(argv[2]))
        return value::resultError(ctx, "Replace: Invalid use of Null");
    const std::string s = value::text(argv[0]);
    const std::string find = value::text(argv[1]);
    const std::string with = value::text(argv[2]);
    if (find.empty()) return value::resultText(ctx, s);
    std::string out;
    std::size_t i = 0;
    for (std::size_t hit; (hit = s.find(find, i)) != std::string::npos; i = hit + find.size()) {
        out.append(s, i, hit - i);
        if (!value::fitsOneValue(ctx, static_cast<double>(out.size() + with.size()), "Replace")) return;
        out += with;
    }
    out.append(s, i);
    value::resultText(ctx, out);
}

void spaceFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (countArg(ctx, argv[0], "Space", n) && value::fitsOneValue(ctx, static_cast<double>(n), "Space"))
        value::resultText(ctx, std::string(static_cast<std::size_t>(n), ' '));
}

void stringFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (!countArg(ctx, argv[0], "String", n)) return;
    if (value::isNull(argv[1])) return sqlite3_result_null(ctx);
    std::string unit;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const std::string_view s = value::textView(argv[1]);
        if (s.empty()) return value::resultError(ctx, "String: Invalid procedure call: empty character");
        std::size_t i = 0;
        jet::utf8::decode(s, i);
        unit = std::string(s.substr(0, i));
    } else {
        const auto code = value::number(argv[1]).value_or(-1);
        if (code < 0 || code > 0x10FFFF)
            return value::resultError(ctx, "String: Invalid procedure call: character code");
        jet::utf8::append(unit, static_cast<char32_t>(code));
    }
    if (!value::fitsOneValue(ctx, static_cast<double>(unit.size()) * static_cast<double>(n), "String")) return;
    std::string out;
    out.reserve(unit.size() * static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) out += unit;
    value::resultText(ctx, out);
}

void chrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t code;
    if (!countArg(ctx, argv[0], "Chr", code)) return;
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return value::resultError(ctx, "Chr: Invalid procedure call: character code");
    std::string out;
    jet::utf8::append(out, static_cast<char32_t>(code));
    value::resultText(ctx, out);
}

void ascFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "Asc: Invalid use of Null");
    const std::string s = value::text(argv[0]);
    if (s.empty()) return value::resultError(ctx, "Asc: Invalid procedure call: empty text");
    std::size_t i = 0;
    sqlite3_result_int64(ctx, jet::utf8::decode(s, i));
}

void cstrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "CStr: Invalid use of Null");
    value::resultText(ctx, value::text(argv[0]));
}

void formatFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string pattern = argc > 1 ? value::text(argv[1]) : std::string();
    std::string error;
    const std::optional<std::string> out = formatAccessValue(argv[0], pattern, sortOrderOf(ctx), error);
    if (!out) return value::resultError(ctx, "Format: " + error);
    value::resultText(ctx, *out);
}

}  // namespace

void registerTextFunctions(FunctionRegistry& r) {
    r.scalar("jet_len", 1, lenFn);
    r.scalar("jet_left", 2, leftFn);
    r.scalar("jet_right", 2, rightFn);
    r.scalarRange("jet_mid", 2, 3, midFn);
    r.scalar("jet_ucase", 1, caseFn<true>);
    r.scalar("jet_lcase", 1, caseFn<false>);
    r.scalar("jet_trim", 1, trimFn<true, true>);
    r.scalar("jet_ltrim", 1, trimFn<true, false>);
    r.scalar("jet_rtrim", 1, trimFn<false, true>);
    r.scalarRange("jet_instr", 2, 4, instrFn);
    r.scalar("jet_replace", 3, replaceFn);
    r.scalar("jet_space", 1, spaceFn);
    r.scalar("jet_string", 2, stringFn);
    r.scalar("jet_chr", 1, chrFn);
    r.scalar("jet_asc", 1, ascFn);
    r.scalar("jet_cstr", 1, cstrFn);
    r.scalarRange("jet_format", 1, 2, formatFn);
}

}  // namespace jetsql
