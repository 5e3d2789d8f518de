// Number and conversion functions of Access: CLng, CInt, CByte, CDbl, CSng,
// CCur, CBool, Int, Fix, Round, Abs, Sgn, Sqr, Val, Hex, Oct, Partition.
#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/values/CurrencyValue.h"
#include "jetsql/values/SqliteValue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace jetsql {
namespace {

// The numeric value of argument 0 for a conversion: Null and non-numbers are
// errors, as in VBA. True/False texts read as -1/0.
std::optional<double> convertArg(sqlite3_context* ctx, sqlite3_value* v, const char* fn) {
    // Unlike mathArg, a Null is an error rather than a Null result. Numbers are tried before the
    // True/False texts, which compare without case, so CLng("true") is -1.
    if (value::isNull(v)) {
        value::resultError(ctx, std::string(fn) + ": Invalid use of Null");
        return std::nullopt;
    }
    if (auto n = value::number(v)) return n;
    const std::string t = value::text(v);
    if (equalsIgnoreCase(t, "True")) return -1.0;
    if (equalsIgnoreCase(t, "False")) return 0.0;
    value::resultError(ctx, std::string(fn) + ": Type mismatch: '" + t + "' is not a number");
    return std::nullopt;
}

template <long long kMin, long long kMax>
void wholeConversion(sqlite3_context* ctx, sqlite3_value* v, const char* fn) {
    const auto n = convertArg(ctx, v, fn);
    if (!n) return;
    // Rounding happens before the range check: CInt(2.5) is 2, and CInt(32767.5) rounds to 32768
    // and overflows.
    const double r = value::roundHalfEven(*n, 0);
    if (r < static_cast<double>(kMin) || r > static_cast<double>(kMax))
        return value::resultError(ctx, std::string(fn) + ": Overflow: " + value::text(v));
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
}

void clngFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    wholeConversion<-2147483648LL, 2147483647LL>(ctx, argv[0], "CLng");
}
void cintFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    wholeConversion<-32768, 32767>(ctx, argv[0], "CInt");
}
void cbyteFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    wholeConversion<0, 255>(ctx, argv[0], "CByte");
}

void cdblFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const auto n = convertArg(ctx, argv[0], "CDbl")) sqlite3_result_double(ctx, *n);
}

void csngFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = convertArg(ctx, argv[0], "CSng");
    if (!n) return;
    // After the range check the value is narrowed to float precision and widened back, so
    // CSng(0.1) returns about 0.100000001490116.
    if (std::fabs(*n) > std::numeric_limits<float>::max()) return value::resultError(ctx, "CSng: Overflow");
    sqlite3_result_double(ctx, static_cast<double>(static_cast<float>(*n)));
}

// Currency keeps four decimals of the number as written, rounded half to
// even (CCur(10.00005) is 10.0000, CCur(10.00015) is 10.0002).
void ccurFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // A Currency argument passes through unchanged, with no round trip through double.
    if (value::isCurrency(argv[0])) return sqlite3_result_value(ctx, argv[0]);
    const auto n = convertArg(ctx, argv[0], "CCur");
    if (!n) return;
    // currencyUnits gives no value when the amount is beyond the Currency range.
    const auto units = value::currencyUnits(*n);
    if (!units)
        return value::resultError(ctx, "CCur: Overflow: " + value::text(argv[0]) +
                                           " is beyond the Currency range -922337203685477.5808 to 922337203685477.5807");
    value::resultCurrency(ctx, value::currencyAmount(*units));
}

void cboolFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Any nonzero value becomes -1 (True); 0 becomes 0.
    if (const auto n = convertArg(ctx, argv[0], "CBool")) sqlite3_result_int(ctx, *n != 0 ? -1 : 0);
}

// Null in gives Null out; a non-number is an error.
std::optional<double> mathArg(sqlite3_context* ctx, sqlite3_value* v, const char* fn) {
    // Both failure paths return nullopt with a result already set on ctx, so callers only return.
    if (value::isNull(v)) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    const auto n = value::number(v);
    if (!n) value::resultError(ctx, std::string(fn) + ": Type mismatch: '" + value::text(v) + "' is not a number");
    return n;
}

// Int, Fix and Abs keep whole numbers as INTEGER.
enum class WholeOp { Floor, Trunc, Abs };

template <WholeOp kOp>
void wholeOpFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    // The INTEGER path keeps the SQLite type INTEGER, since Int and Fix leave whole numbers
    // unchanged.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (kOp != WholeOp::Abs) return sqlite3_result_int64(ctx, i);
        // The int64 minimum cannot be negated, so it falls through to the double path and comes
        // back as a REAL.
        if (i != std::numeric_limits<sqlite3_int64>::min()) return sqlite3_result_int64(ctx, i < 0 ? -i : i);
    }
    const char* name = kOp == WholeOp::Floor ? "Int" : kOp == WholeOp::Trunc ? "Fix" : "Abs";
    const auto n = mathArg(ctx, v, name);
    if (!n) return;
    // Int floors and Fix truncates: Int(-2.5) is -3, while Fix(-2.5) is -2.
    sqlite3_result_double(ctx, kOp == WholeOp::Floor   ? std::floor(*n)
                               : kOp == WholeOp::Trunc ? std::trunc(*n)
                                                       : std::fabs(*n));
}

void roundFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int digits = 0;
    // A missing or Null decimals argument means 0 decimals.
    if (argc > 1 && !value::isNull(argv[1])) {
        const auto d = value::number(argv[1]);
        if (!d || *d < 0 || *d > 22)
            return value::resultError(ctx, "Round: Invalid procedure call: decimals must be 0 to 22");
        // Fractional decimals are truncated, so 2.7 decimals means 2.
        digits = static_cast<int>(*d);
    }
    // An INTEGER argument is returned as is, whatever the decimals; a Null argument is not INTEGER
    // and reaches mathArg, which gives Null.
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
    if (const auto n = mathArg(ctx, argv[0], "Round")) sqlite3_result_double(ctx, value::roundHalfEven(*n, digits));
}

void sgnFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (const auto n = mathArg(ctx, argv[0], "Sgn")) sqlite3_result_int(ctx, *n > 0 ? 1 : *n < 0 ? -1 : 0);
}

void sqrFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto n = mathArg(ctx, argv[0], "Sqr");
    if (!n) return;
    if (*n < 0) return value::resultError(ctx, "Sqr: Invalid procedure call: negative number");
    sqlite3_result_double(ctx, std::sqrt(*n));
}

// Val reads the number at the start of a text, ignoring blanks anywhere in
// it, and stops at the first character that cannot continue the number;
// "&H" and "&O" introduce hexadecimal and octal numbers, which are
// Integers (16 bits, signed) up to &HFFFF and Longs (32 bits) beyond, so
// Val("&HFFFF") is -1.
double valOf(const std::string& raw) {
    std::string s;
    for (char c : raw) {
        // Blanks are removed everywhere first, so Val(" 1 2 3") reads 123.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
    }
    // A prefix alone, such as "&H", falls through to the decimal path, which finds no digits and
    // returns 0.
    if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
        long long v = 0;
        for (std::size_t i = 2; i < s.size(); ++i) {
            // 99 marks a character that is not a digit; it and any digit too large for the base (8
            // or 9 in octal) end the number.
            const int digit = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
                              : std::isxdigit(static_cast<unsigned char>(s[i]))
                                  ? std::tolower(static_cast<unsigned char>(s[i])) - 'a' + 10
                                  : 99;
            if (digit >= base) break;
            v = v * base + digit;
            // Accumulation stops once the value passes 32 bits, which keeps it from overflowing.
            if (v > 0xFFFFFFFFLL) break;
        }
        // &HFFFF = 65535 is at least 0x8000, so it reads as 65535-65536 = -1. &H10000 = 65536 is a
        // Long and stays 65536, and &HFFFFFFFF reads as -1.
        if (v <= 0xFFFF) return static_cast<double>(v >= 0x8000 ? v - 0x10000 : v);
        if (v <= 0xFFFFFFFFLL) return static_cast<double>(v >= 0x80000000LL ? v - 0x100000000LL : v);
        return static_cast<double>(v);
    }
    std::size_t i = 0;
    std::string num;
    // At most one leading sign is kept.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) num += s[i++];
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        num += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
            num += s[i++];
            digits = true;
        }
    }
    // Without any digit the value is 0, as for Val("abc") or Val("-.").
    if (!digits) return 0;
    // The exponent letter (e or d, in either case) counts only when digits follow: "1e5" reads
    // 100000, while "1e" and "1e+" read 1.
    if (i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        std::size_t k = i + 1;
        std::string exp = "e";
        if (s[k] == '-' || s[k] == '+') exp += s[k++];
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
            while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) exp += s[k++];
            num += exp;
        }
    }
    return std::strtod(num.c_str(), nullptr);
}

void valFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultError(ctx, "Val: Invalid use of Null");
    // Non-text values, already numbers, are returned unchanged.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return sqlite3_result_value(ctx, argv[0]);
    value::resultNumber(ctx, valOf(value::text(argv[0])));
}

// Hex and Oct round to a whole number first; a negative number is written
// in two's complement of an Integer (16 bits) or, beyond, of a Long.
template <int kBase>
void radixFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const char* name = kBase == 16 ? "Hex" : "Oct";
    const auto n = mathArg(ctx, argv[0], name);
    if (!n) return;
    const double whole = value::roundHalfEven(*n, 0);
    // The upper bound allows unsigned 32-bit values, so Hex(4294967295) is FFFFFFFF.
    if (whole < -2147483648.0 || whole > 4294967295.0)
        return value::resultError(ctx, std::string(name) + ": Overflow: " + value::text(argv[0]));
    auto v = static_cast<long long>(whole);
    // A negative value within Integer range takes the 16-bit complement, Hex(-1) is FFFF; below
    // that it takes the 32-bit complement, Hex(-32769) is FFFF7FFF.
    if (v < 0) v += v >= -32768 ? 0x10000LL : 0x100000000LL;
    char buf[32];
    std::snprintf(buf, sizeof buf, kBase == 16 ? "%llX" : "%llo", v);
    value::resultText(ctx, buf);
}

// Partition(number, start, stop, interval): the range "low:high" that
// holds number, each side padded with blanks to the width of stop + 1;
// below start " :start-1", above stop "stop+1: ". Arguments round to whole
// numbers; any Null gives Null.
void partitionFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    long long a[4];
    for (int i = 0; i < 4; ++i) {
        const auto n = mathArg(ctx, argv[i], "Partition");
        // The first Null argument ends the loop with a Null result, through mathArg.
        if (!n) return;
        const double whole = value::roundHalfEven(*n, 0);
        if (std::fabs(whole) > 2147483647.0) return value::resultError(ctx, "Partition: Overflow");
        a[i] = static_cast<long long>(whole);
    }
    const long long number = a[0], start = a[1], stop = a[2], interval = a[3];
    if (start < 0 || stop <= start || interval < 1)
        return value::resultError(ctx,
                                  "Partition: Invalid procedure call: start must be 0 or more, stop above start and "
                                  "interval 1 or more");
    // The width is the number of digits of stop+1: for stop 99 it is 3, so Partition(15, 0, 99,
    // 10) gives " 10: 19".
    const int width = static_cast<int>(std::to_string(stop + 1).size());
    auto pad = [width](const std::string& s) {
        return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(s.size()))), ' ') + s;
    };
    std::string low;
    std::string high;
    // Out-of-range numbers leave one side empty, which is padded to blanks: "   : -1" below start,
    // and "100:   " above stop 99.
    if (number < start) {
        high = std::to_string(start - 1);
    } else if (number > stop) {
        low = std::to_string(stop + 1);
    } else if (interval == 1) {
        low = high = std::to_string(number);
    } else {
        // number-start is not negative here, so integer division rounds down to the start of the
        // interval: (15-0)/10*10 = 10.
        const long long from = start + (number - start) / interval * interval;
        low = std::to_string(from);
        // The last interval is cut off at stop: Partition(97, 0, 99, 15) has from = 90 and high =
        // min(104, 99) = 99.
        high = std::to_string(std::min(from + interval - 1, stop));
    }
    value::resultText(ctx, pad(low) + ":" + pad(high));
}

}  // namespace

void registerNumberFunctions(FunctionRegistry& r) {
    r.scalar("jet_clng", 1, clngFn);
    r.scalar("jet_cint", 1, cintFn);
    r.scalar("jet_cbyte", 1, cbyteFn);
    r.scalar("jet_cdbl", 1, cdblFn);
    r.scalar("jet_csng", 1, csngFn);
    r.scalar("jet_ccur", 1, ccurFn);
    r.scalar("jet_cbool", 1, cboolFn);
    r.scalar("jet_int", 1, wholeOpFn<WholeOp::Floor>);
    r.scalar("jet_fix", 1, wholeOpFn<WholeOp::Trunc>);
    r.scalar("jet_abs", 1, wholeOpFn<WholeOp::Abs>);
    // scalarRange registers Round for one or two arguments.
    r.scalarRange("jet_round", 1, 2, roundFn);
    r.scalar("jet_sgn", 1, sgnFn);
    r.scalar("jet_sqr", 1, sqrFn);
    r.scalar("jet_val", 1, valFn);
    r.scalar("jet_hex", 1, radixFn<16>);
    r.scalar("jet_oct", 1, radixFn<8>);
    r.scalar("jet_partition", 4, partitionFn);
}

}  // namespace jetsql
