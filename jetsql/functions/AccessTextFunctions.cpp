// Text functions of Access: Len, Left, Right, Mid, UCase, LCase, Trim, LTrim,
// RTrim, InStr, InStrRev, StrComp, StrReverse, Replace, Space, String, Chr,
// Asc, CStr, Str, Format, FormatNumber, FormatCurrency, FormatPercent,
// FormatDateTime. Positions and lengths count characters, not bytes.
//
// Comparisons (InStr, InStrRev, StrComp, Replace) default to text compare:
// Access SQL runs with Option Compare Database, which ignores case in the
// file's sort order; VBA modules default to binary compare instead.
#include "jetsql/functions/AccessFormat.h"
#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/values/SqliteValue.h"
#include "jet/types/Utf8.h"

#include <cmath>
#include <string>
#include <vector>

namespace jetsql {
namespace {

// Byte offset of character index n (0-based) in s, or s.size().
std::size_t byteOffsetOf(std::string_view s, std::int64_t n) {
    // Each decode call moves i past one UTF-8 character. The loop stops at the end of s, so a
    // count past the last character returns s.size(). A count of zero or less returns 0.
    std::size_t i = 0;
    while (n > 0 && i < s.size()) {
        jet::utf8::decode(s, i);
        --n;
    }
    return i;
}

// A whole, non-negative count argument; false (with the result set) otherwise.
bool countArg(sqlite3_context* ctx, sqlite3_value* v, const char* fn, std::int64_t& out) {
    // A Null count is an error rather than a Null result, so Left(Null, Null) fails instead of
    // giving Null.
    if (value::isNull(v)) {
        value::resultError(ctx, std::string(fn) + ": Invalid use of Null");
        return false;
    }
    // The range check runs before rounding, so -0.4 is rejected. Rounding is half to even, so 2.5
    // becomes 2 and 3.5 becomes 4. The 2e9 ceiling keeps the rounded value well inside int64.
    const auto n = value::number(v);
    if (!n || *n < 0 || *n > 2e9) {
        value::resultError(ctx, std::string(fn) + ": Invalid procedure call: '" + value::text(v) + "'");
        return false;
    }
    out = static_cast<std::int64_t>(value::roundHalfEven(*n, 0));
    return true;
}

// Counts characters, not bytes, so "héllo" gives 5 although it takes 6 bytes. Null in gives Null
// out.
void lenFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(jet::utf8::length(value::text(argv[0]))));
}

// The count is checked before the text is checked for Null, so a bad count errors even when the
// text is Null. A count past the end gives the whole text, because byteOffsetOf stops at s.size().
void leftFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (!countArg(ctx, argv[1], "Left", n)) return;
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    value::resultText(ctx, std::string_view(s).substr(0, byteOffsetOf(s, n)));
}

// The start is len - n characters in, clamped at 0. For "héllo" and n = 2 that is character 3,
// giving "lo". An n larger than the length gives the whole text.
void rightFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (!countArg(ctx, argv[1], "Right", n)) return;
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    const auto len = static_cast<std::int64_t>(jet::utf8::length(s));
    value::resultText(ctx, std::string_view(s).substr(byteOffsetOf(s, std::max<std::int64_t>(0, len - n))));
}

// count stays -1 when it is omitted, which means "to the end". Mid("héllo", 2, 3) skips 1
// character (1 byte), leaving "éllo", then keeps 3 characters (4 bytes), giving "éll". A start
// past the end gives "".
void midFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::int64_t start;
    if (!countArg(ctx, argv[1], "Mid", start)) return;
    // A start that rounds to 0, such as 0.4, passes countArg but is rejected here.
    if (start < 1) return value::resultError(ctx, "Mid: Invalid procedure call: the start must be 1 or more");
    std::int64_t count = -1;
    if (argc > 2 && !countArg(ctx, argv[2], "Mid", count)) return;
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    const std::string_view rest = std::string_view(s).substr(byteOffsetOf(s, start - 1));
    value::resultText(ctx, count < 0 ? rest : rest.substr(0, byteOffsetOf(rest, count)));
}

// Upper and lower case are mapped through the connection's sort order, not a fixed table.
template <bool kUpper>
void caseFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    const JetSortOrder order = sortOrderOf(ctx);
    value::resultText(ctx, kUpper ? jetUpperText(s, order) : jetLowerText(s, order));
}

// Only the space character is trimmed. Tabs and line breaks stay.
template <bool kLeft, bool kRight>
void trimFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const std::string s = value::text(argv[0]);
    std::string_view v(s);
    while (kLeft && !v.empty() && v.front() == ' ') v.remove_prefix(1);
    while (kRight && !v.empty() && v.back() == ' ') v.remove_suffix(1);
    value::resultText(ctx, v);
}

// Produces one weight per character, so indexes into the vector are character positions. These
// positions are what InStr, InStrRev and Replace report and skip. Binary compare uses the raw code
// point with a zero second part. Text compare uses jetWeight, so letters that differ only in case
// can compare equal.
std::vector<CharWeight> weightsOf(std::string_view s, JetSortOrder order, bool binary) {
    std::vector<CharWeight> out;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t cp = jet::utf8::decode(s, i);
        out.push_back(binary ? CharWeight{static_cast<std::uint32_t>(cp), 0} : jetWeight(cp, order));
    }
    return out;
}

// A compare argument: 0 (vbBinaryCompare) is binary; 1 (vbTextCompare), 2
// (vbDatabaseCompare), -1 and Null (the default) compare as Jet compares text.
bool binaryCompare(sqlite3_value** argv, int argc, int i) {
    // A missing or Null argument gives text compare. A value that is not a number falls back to 1,
    // so it also gives text compare. Only a numeric 0 selects binary compare.
    if (i >= argc || value::isNull(argv[i])) return false;
    return value::number(argv[i]).value_or(1) == 0;
}

// Precondition: i + needle.size() <= hay.size(). Every caller's loop bound keeps this.
bool matchesAt(const std::vector<CharWeight>& hay, const std::vector<CharWeight>& needle, std::size_t i) {
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (!(hay[i + k] == needle[k])) return false;
    return true;
}

// InStr([start,] haystack, needle [, compare]).
void instrFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // With two arguments there is no start, so the haystack is argv[0]. With three or four,
    // argv[0] is the start and the texts shift one place right.
    std::int64_t start = 1;
    int first = 0;
    if (argc >= 3) {
        if (!countArg(ctx, argv[0], "InStr", start)) return;
        if (start < 1) return value::resultError(ctx, "InStr: Invalid procedure call: the start must be 1 or more");
        first = 1;
    }
    // The compare argument exists only with four arguments. With three, index 3 is past argc and
    // text compare is used.
    const bool binary = binaryCompare(argv, argc, 3);
    if (value::isNull(argv[first]) || value::isNull(argv[first + 1])) return sqlite3_result_null(ctx);
    const JetSortOrder order = sortOrderOf(ctx);
    const auto hay = weightsOf(value::text(argv[first]), order, binary);
    const auto needle = weightsOf(value::text(argv[first + 1]), order, binary);
    const auto from = static_cast<std::size_t>(start - 1);
    // from may equal hay.size(), meaning a start one past the last character. That still runs, and
    // only an empty needle can succeed there. Any later start gives 0.
    if (from > hay.size()) return sqlite3_result_int(ctx, 0);
    // An empty needle is found at the start itself, so InStr(3, "abc", "") gives 3.
    if (needle.empty()) return sqlite3_result_int64(ctx, start);
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
        if (matchesAt(hay, needle, i)) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(i + 1));
    }
    sqlite3_result_int(ctx, 0);
}

// InStrRev(haystack, needle [, start [, compare]]): the last match that ends
// at or before start (-1, the default: the end).
void instrRevFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // The start is rounded half to even before the -1 test, so -1.4 counts as -1. Zero and other
    // negatives are rejected. An explicit Null start is an error, not a Null result.
    std::int64_t start = -1;
    if (argc >= 3 && !value::isNull(argv[2])) {
        const auto n = value::number(argv[2]);
        if (!n || (*n < 1 && value::roundHalfEven(*n, 0) != -1))
            return value::resultError(ctx, "InStrRev: Invalid procedure call: the start must be -1 or 1 or more");
        start = static_cast<std::int64_t>(value::roundHalfEven(*n, 0));
    } else if (argc >= 3) {
        return value::resultError(ctx, "InStrRev: Invalid use of Null");
    }
    if (value::isNull(argv[0]) || value::isNull(argv[1])) return sqlite3_result_null(ctx);
    const bool binary = binaryCompare(argv, argc, 3);
    const JetSortOrder order = sortOrderOf(ctx);
    const auto hay = weightsOf(value::text(argv[0]), order, binary);
    const auto needle = weightsOf(value::text(argv[1]), order, binary);
    // end is the number of characters a match may reach.
    const std::size_t end = start < 0 ? hay.size() : static_cast<std::size_t>(start);
    if (end > hay.size()) return sqlite3_result_int(ctx, 0);
    if (needle.empty()) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(end));
    // The loop tries each possible end position from right to left. With "abcabc", "bc" and start
    // 4, stop 4 tests "ca" at index 2. Then stop 3 finds "bc" at index 1, giving 2. The loop ends
    // when stop drops below the needle length, before i could underflow.
    for (std::size_t stop = end; stop >= needle.size(); --stop) {
        const std::size_t i = stop - needle.size();
        if (matchesAt(hay, needle, i)) return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(i + 1));
    }
    sqlite3_result_int(ctx, 0);
}

// StrComp(a, b [, compare]): -1, 0 or 1; Null when either is Null.
void strCompFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (value::isNull(argv[0]) || value::isNull(argv[1])) return sqlite3_result_null(ctx);
    const std::string a = value::text(argv[0]);
    const std::string b = value::text(argv[1]);
    // Binary compare compares the UTF-8 bytes, which orders text the same way as its code points.
    const int c = binaryCompare(argv, argc, 2) ? a.compare(b) : jetCompare(a, b, sortOrderOf(ctx));
    sqlite3_result_int(ctx, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// Unlike Len, a Null argument is an error here.
void strReverseFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The text is cut into per-character byte slices and the slices are joined in reverse. Each
    // multi-byte UTF-8 sequence stays intact, so "hé" becomes "éh", not broken bytes.
    if (value::isNull(argv[0])) return value::resultError(ctx, "StrReverse: Invalid use of Null");
    const std::string s = value::text(argv[0]);
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t from = i;
        jet::utf8::decode(s, i);
        chars.push_back(std::string_view(s).substr(from, i - from));
    }
    std::string out;
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
    value::resultText(ctx, out);
}

// Replace(expression, find, replace [, start [, count [, compare]]]): the
// result starts at `start` (the text before it is dropped, as documented);
// count -1 (the default) replaces every match.
void replaceFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Null in any of the three texts is an error, not a Null result.
    if (value::isNull(argv[0]) || value::isNull(argv[1]) || value::isNull(argv[2]))
        return value::resultError(ctx, "Replace: Invalid use of Null");
    std::int64_t start = 1;
    if (argc > 3 && !countArg(ctx, argv[3], "Replace", start)) return;
    if (start < 1) return value::resultError(ctx, "Replace: Invalid procedure call: the start must be 1 or more");
    std::int64_t count = -1;
    if (argc > 4) {
        // count accepts -1 (every match) or more. A fractional count is rounded half to even after
        // the range check.
        if (value::isNull(argv[4])) return value::resultError(ctx, "Replace: Invalid use of Null");
        const auto n = value::number(argv[4]);
        if (!n || *n < -1) return value::resultError(ctx, "Replace: Invalid procedure call: count must be -1 or more");
        count = static_cast<std::int64_t>(value::roundHalfEven(*n, 0));
    }
    const std::string whole = value::text(argv[0]);
    // Computed before the start test below. For a start past the end, byteOffsetOf gives
    // whole.size() and s is empty.
    const std::string_view s = std::string_view(whole).substr(byteOffsetOf(whole, start - 1));
    const std::string find = value::text(argv[1]);
    const std::string with = value::text(argv[2]);
    // Replace("abc", "a", "x", 4) gives "". Text before start is never returned.
    if (start > static_cast<std::int64_t>(jet::utf8::length(whole))) return value::resultText(ctx, "");
    // Replace("abc", "b", "x", 2, 0) gives "bc": the text from start, unchanged.
    if (find.empty() || count == 0) return value::resultText(ctx, s);
    const JetSortOrder order = sortOrderOf(ctx);
    const bool binary = binaryCompare(argv, argc, 5);
    const auto hay = weightsOf(s, order, binary);
    const auto needle = weightsOf(find, order, binary);
    std::string out;
    // Two cursors mark how much of s has been copied to out. copiedChars is the character index,
    // used to index the weights. copiedBytes is the matching byte offset, used to slice s. They
    // always move together.
    std::size_t copiedChars = 0;
    std::size_t copiedBytes = 0;
    std::int64_t done = 0;
    // Matches do not overlap, because a hit moves i past the whole needle. Replace("aaaa", "aa",
    // "b") gives "bb", and with start 2 the text "aaa" gives "ba".
    for (std::size_t i = 0; i + needle.size() <= hay.size() && (count < 0 || done < count);) {
        if (!matchesAt(hay, needle, i)) {
            ++i;
            continue;
        }
        // Only the characters after the last copy are walked, so the text is not rescanned from
        // its beginning on every hit. With s = "xéab", find "ab" and nothing copied yet, i = 2
        // gives hitBytes = 0 + 3.
        const std::size_t hitBytes = copiedBytes + byteOffsetOf(s.substr(copiedBytes), i - copiedChars);
        out.append(s.substr(copiedBytes, hitBytes - copiedBytes));
        // The size is checked before each append, so out never grows past what fitsOneValue
        // accepts for one value.
        if (!value::fitsOneValue(ctx, static_cast<double>(out.size() + with.size()), "Replace")) return;
        out += with;
        // Skips the matched characters in s itself. The match may differ from find in its byte
        // length, for example in case.
        copiedBytes = hitBytes + byteOffsetOf(s.substr(hitBytes), needle.size());
        i += needle.size();
        copiedChars = i;
        ++done;
    }
    out.append(s.substr(copiedBytes));
    value::resultText(ctx, out);
}

void spaceFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    // The text is built only when the count is valid and n bytes pass fitsOneValue.
    if (countArg(ctx, argv[0], "Space", n) && value::fitsOneValue(ctx, static_cast<double>(n), "Space"))
        value::resultText(ctx, std::string(static_cast<std::size_t>(n), ' '));
}

// A Null count is an error, but a Null character gives Null.
void stringFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t n;
    if (!countArg(ctx, argv[0], "String", n)) return;
    // Text uses its first character, whole, even when it is multi-byte. Any other type is read as
    // a character code.
    if (value::isNull(argv[1])) return sqlite3_result_null(ctx);
    std::string unit;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const std::string_view s = value::textView(argv[1]);
        if (s.empty()) return value::resultError(ctx, "String: Invalid procedure call: empty character");
        std::size_t i = 0;
        jet::utf8::decode(s, i);
        unit = std::string(s.substr(0, i));
    } else {
        // A character code is taken modulo 256, as documented (String(3, 298) is "***").
        const auto code = value::number(argv[1]);
        if (!code) return value::resultError(ctx, "String: Invalid procedure call: character code");
        const auto whole = static_cast<std::int64_t>(value::roundHalfEven(*code, 0));
        // The double modulo wraps negatives into 0..255. For -214, -214 % 256 is -214, plus 256
        // gives 42. Codes 128 to 255 become two-byte UTF-8 characters.
        jet::utf8::append(unit, static_cast<char32_t>(((whole % 256) + 256) % 256));
    }
    // The limit uses unit.size() * n, because a unit can be more than one byte.
    if (!value::fitsOneValue(ctx, static_cast<double>(unit.size()) * static_cast<double>(n), "String")) return;
    std::string out;
    out.reserve(unit.size() * static_cast<std::size_t>(n));
    for (std::int64_t k = 0; k < n; ++k) out += unit;
    value::resultText(ctx, out);
}

void chrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t code;
    if (!countArg(ctx, argv[0], "Chr", code)) return;
    // Code points above 0x10FFFF, and the surrogate range 0xD800 to 0xDFFF, have no UTF-8
    // encoding. Code 0 is accepted.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return value::resultError(ctx, "Chr: Invalid procedure call: character code");
    std::string out;
    jet::utf8::append(out, static_cast<char32_t>(code));
    value::resultText(ctx, out);
}

// Returns the code point of the first character, so "é" gives 233, not a byte value.
void ascFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "Asc: Invalid use of Null");
    const std::string s = value::text(argv[0]);
    if (s.empty()) return value::resultError(ctx, "Asc: Invalid procedure call: empty text");
    std::size_t i = 0;
    sqlite3_result_int64(ctx, jet::utf8::decode(s, i));
}

// CStr follows the regional settings (decimal separator, short date).
void cstrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "CStr: Invalid use of Null");
    value::resultText(ctx, accessText(argv[0], regionalOf(ctx)));
}

// Str: always '.' as decimal point, a leading blank for a number that is
// not negative, whatever the regional settings.
void strFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // The blank is added for zero as well, so Str(0) gives " 0" and Str(-1) gives "-1".
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    const auto n = value::number(argv[0]);
    if (!n) return value::resultError(ctx, "Str: Type mismatch: '" + value::text(argv[0]) + "' is not a number");
    const std::string digits = value::formatNumber(*n);
    value::resultText(ctx, *n < 0 ? digits : " " + digits);
}

void formatFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // With no pattern, an empty pattern is passed to formatAccessValue.
    const std::string pattern = argc > 1 ? value::text(argv[1]) : std::string();
    std::string error;
    const std::optional<std::string> out =
        formatAccessValue(argv[0], pattern, sortOrderOf(ctx), regionalOf(ctx), error);
    // formatAccessValue reports two failures apart. No result with an empty message becomes Null.
    // No result with a message becomes an error.
    if (!out && error.empty()) return sqlite3_result_null(ctx);
    if (!out) return value::resultError(ctx, "Format: " + error);
    value::resultText(ctx, *out);
}

// A tristate argument of the FormatNumber family: -1 True, 0 False, -2 (the
// default) the regional setting.
std::optional<bool> tristateArg(sqlite3_value** argv, int argc, int i) {
    if (i >= argc || value::isNull(argv[i])) return std::nullopt;
    // A value that is not a number counts as -2, the default. Any nonzero number other than -2
    // means true.
    const double n = value::number(argv[i]).value_or(-2);
    if (n == -2) return std::nullopt;
    return n != 0;
}

// FormatNumber, FormatCurrency and FormatPercent build a Format pattern from
// their arguments (digits after the point, a leading zero, parentheses for
// negatives, grouping) and the regional settings.
enum class NumberStyle { Number, Currency, Percent };

template <NumberStyle kStyle>
void formatNumberFamilyFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const char* name = kStyle == NumberStyle::Number     ? "FormatNumber"
                       : kStyle == NumberStyle::Currency ? "FormatCurrency"
                                                         : "FormatPercent";
    if (value::isNull(argv[0])) return value::resultError(ctx, std::string(name) + ": Invalid use of Null");
    const auto n = value::number(argv[0]);
    if (!n) return value::resultError(ctx, std::string(name) + ": Type mismatch: '" + value::text(argv[0]) + "'");
    int digits = 2;
    if (argc > 1 && !value::isNull(argv[1])) {
        // A non-numeric digits argument reads as -2 and fails the range test. -1 keeps the default
        // of 2. A fraction is cut toward zero.
        const double d = value::number(argv[1]).value_or(-2);
        if (d < -1 || d > 99) return value::resultError(ctx, std::string(name) + ": Invalid procedure call: digits");
        if (d >= 0) digits = static_cast<int>(d);
    }
    const RegionalSettings& r = regionalOf(ctx);
    const bool leadingZero = tristateArg(argv, argc, 2).value_or(true);
    // When no parentheses choice is given, only Currency can default to parentheses, and only when
    // the regional currency pattern contains '('.
    const bool parens =
        tristateArg(argv, argc, 3)
            .value_or(kStyle == NumberStyle::Currency && r.currency.find('(') != std::string_view::npos);
    const bool group = tristateArg(argv, argc, 4).value_or(true);
    // With no leading zero, the integer part is all '#', so 0.5 shows no 0 before the decimal
    // separator.
    std::string body = group ? (leadingZero ? "#,##0" : "#,###") : (leadingZero ? "0" : "#");
    if (digits > 0) body += "." + std::string(static_cast<std::size_t>(digits), '0');
    if (kStyle == NumberStyle::Percent) body += "%";
    if (kStyle == NumberStyle::Currency) {
        const std::string symbol = "\"" + std::string(r.currencySymbol) + "\"";
        body = r.currencySymbolFirst ? symbol + body : body + symbol;
    }
    // The second section formats negatives. US currency with defaults gives
    // "$"#,##0.00;("$"#,##0.00). Percent with defaults gives #,##0.00%;-#,##0.00%.
    const std::string pattern = body + ";" + (parens ? "(" + body + ")" : "-" + body);
    value::resultText(ctx, formatAccessNumber(*n, pattern, r));
}

// FormatDateTime(date [, named format]): 0 General Date, 1 Long Date,
// 2 Short Date, 3 Long Time, 4 Short Time (hh:mm, 24 hours).
void formatDateTimeFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "FormatDateTime: Invalid use of Null");
    const auto d = value::date(argv[0]);
    // A value that reads as a date is still rejected when fromSerial cannot turn it into a
    // calendar date.
    if (!d || !fromSerial(*d))
        return value::resultError(ctx, "FormatDateTime: Type mismatch: '" + value::text(argv[0]) + "' is not a date");
    int named = 0;
    // A non-numeric format reads as -1 and is rejected. A fractional one is cut toward zero, so
    // 2.9 means Short Date.
    if (argc > 1 && !value::isNull(argv[1])) named = static_cast<int>(value::number(argv[1]).value_or(-1));
    static constexpr std::string_view kNames[] = {"General Date", "Long Date", "Short Date", "Long Time", "Short Time"};
    if (named < 0 || named > 4)
        return value::resultError(ctx, "FormatDateTime: Invalid procedure call: the named format must be 0 to 4");
    value::resultText(ctx, formatAccessDate(*d, kNames[named], regionalOf(ctx)));
}

}  // namespace

// Every function is registered with a jet_ prefix. The two numbers of scalarRange are the fewest
// and most arguments, matching the optional arguments each function reads through argc.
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
    r.scalarRange("jet_instrrev", 2, 4, instrRevFn);
    r.scalarRange("jet_strcomp", 2, 3, strCompFn);
    r.scalar("jet_strreverse", 1, strReverseFn);
    r.scalarRange("jet_replace", 3, 6, replaceFn);
    r.scalar("jet_space", 1, spaceFn);
    r.scalar("jet_string", 2, stringFn);
    r.scalar("jet_chr", 1, chrFn);
    r.scalar("jet_asc", 1, ascFn);
    r.scalar("jet_cstr", 1, cstrFn);
    r.scalar("jet_str", 1, strFn);
    r.scalarRange("jet_format", 1, 2, formatFn);
    r.scalarRange("jet_formatnumber", 1, 5, formatNumberFamilyFn<NumberStyle::Number>);
    r.scalarRange("jet_formatcurrency", 1, 5, formatNumberFamilyFn<NumberStyle::Currency>);
    r.scalarRange("jet_formatpercent", 1, 5, formatNumberFamilyFn<NumberStyle::Percent>);
    r.scalarRange("jet_formatdatetime", 1, 2, formatDateTimeFn);
}

}  // namespace jetsql
