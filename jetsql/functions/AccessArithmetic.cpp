// The arithmetic operators of Access SQL (+, -, *, the negation of a
// subtracted operand) and the aggregates Sum and Avg, with Currency kept
// exact (CurrencyValue.h).
//
// Operands follow VBA's rules for the type of a result: whole numbers stay
// whole while the result fits 64 bits; Currency with Currency or with a
// whole number is Currency, computed on units (a product of two Currency
// values rounded half to even to four decimals); Currency with a Double is
// a Double. A Null operand makes the result Null; Empty (Nz(Null)) is 0; a
// text that holds a number counts as that number, any other text is a type
// mismatch (+ of two texts joins them). A Currency result beyond Currency's
// range is an overflow error naming the value.
#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/values/CurrencyValue.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/values/SqliteValue.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace jetsql {
namespace {

// One operand as the operators see it.
struct Operand {
    int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL
    std::int64_t whole = 0;
    double real = 0;
    bool currency = false;  // a REAL that is Currency: `units` holds it exactly
    std::int64_t units = 0;
    std::string text;
};

Operand operandOf(sqlite3_value* v) {
    Operand o;
    o.type = sqlite3_value_type(v);
    if (value::isEmpty(v)) o.type = SQLITE_INTEGER;  // Empty counts as 0
    if (o.type == SQLITE_INTEGER) {
        o.whole = sqlite3_value_int64(v);
    } else if (o.type == SQLITE_FLOAT) {
        o.real = sqlite3_value_double(v);
        if (value::isCurrency(v))
            if (const auto units = value::currencyUnits(o.real)) {
                o.currency = true;
                o.units = *units;
            }
    } else if (o.type != SQLITE_NULL) {
        o.text = value::text(v);
    }
    return o;
}

Operand realOperand(double real) {
    Operand o;
    o.type = SQLITE_FLOAT;
    o.real = real;
    return o;
}

Operand currencyOperand(__int128 units) {
    Operand o = realOperand(value::currencyAmount(static_cast<std::int64_t>(units)));
    o.currency = true;
    o.units = static_cast<std::int64_t>(units);
    return o;
}

std::optional<double> numberOf(const Operand& o) {
    if (o.type == SQLITE_INTEGER) return static_cast<double>(o.whole);
    if (o.type == SQLITE_FLOAT) return o.real;
    if (o.type == SQLITE_TEXT) return value::parseNumber(o.text);
    return std::nullopt;
}

void mismatch(sqlite3_context* ctx, const Operand& o, const char* op) {
    value::resultError(ctx, std::string("Data type mismatch: '") + o.text + "' is not a number (operator " + op + ")");
}

// The operand as a number: numeric text becomes a Double; false (with the
// error set) for text that is no number.
bool makeNumeric(sqlite3_context* ctx, Operand& o, const char* op) {
    if (o.type == SQLITE_INTEGER || o.type == SQLITE_FLOAT) return true;
    const std::optional<double> n = numberOf(o);
    if (!n) {
        mismatch(ctx, o, op);
        return false;
    }
    o = realOperand(*n);
    return true;
}

// Units of an operand that Currency arithmetic keeps exact.
std::optional<__int128> exactUnits(const Operand& o) {
    if (o.currency) return o.units;
    if (o.type == SQLITE_INTEGER) return static_cast<__int128>(o.whole) * value::kCurrencyUnitsPerOne;
    return std::nullopt;
}

std::string operandText(const Operand& o) {
    if (o.currency) return value::unitsText(o.units);
    if (o.type == SQLITE_INTEGER) return std::to_string(o.whole);
    if (o.type == SQLITE_FLOAT) return value::formatNumber(o.real);
    return "'" + o.text + "'";
}

bool currencyOverflow(sqlite3_context* ctx, __int128 units, const Operand& a, const char* op, const Operand& b) {
    if (value::fitsCurrency(units)) return false;
    value::resultCurrencyUnits(ctx, units, operandText(a) + " " + op + " " + operandText(b));
    return true;
}

// sum += right; false (with the error set) when an operand is no number or
// Currency overflows.
bool addOperand(sqlite3_context* ctx, Operand& sum, const Operand& right) {
    if (sum.type == SQLITE_TEXT && right.type == SQLITE_TEXT) {
        if (!value::fitsOneValue(ctx, static_cast<double>(sum.text.size() + right.text.size()), "+")) return false;
        sum.text += right.text;
        return true;
    }
    std::int64_t whole = 0;
    if (sum.type == SQLITE_INTEGER && right.type == SQLITE_INTEGER &&
        !__builtin_add_overflow(sum.whole, right.whole, &whole)) {
        sum.whole = whole;
        return true;
    }
    const auto a = exactUnits(sum);
    const auto b = exactUnits(right);
    if ((sum.currency || right.currency) && a && b) {
        if (currencyOverflow(ctx, *a + *b, sum, "+", right)) return false;
        sum = currencyOperand(*a + *b);
        return true;
    }
    const std::optional<double> x = numberOf(sum);
    const std::optional<double> y = numberOf(right);
    if (!x || !y) {
        mismatch(ctx, x ? right : sum, "+");
        return false;
    }
    sum = realOperand(*x + *y);
    return true;
}

void negate(Operand& o) {
    if (o.currency) {
        o.units = -o.units;  // a Currency value is never -2^63 units: its REAL reads back within range
        o.real = -o.real;
    } else if (o.type == SQLITE_INTEGER && o.whole != std::numeric_limits<std::int64_t>::min()) {
        o.whole = -o.whole;
    } else if (o.type == SQLITE_INTEGER) {
        o = realOperand(-static_cast<double>(o.whole));
    } else {
        o.real = -o.real;
    }
}

void resultOperand(sqlite3_context* ctx, const Operand& o) {
    if (o.type == SQLITE_INTEGER) return sqlite3_result_int64(ctx, o.whole);
    if (o.currency) return value::resultCurrency(ctx, o.real);
    sqlite3_result_double(ctx, o.real);
}

// a + b + ...: each step as Access adds two operands, from the left. Two
// texts join (Null if either is Null). The rewriter hands a run of + as one
// call, so a long sum does not nest; a subtracted operand comes negated
// (jet_neg). A date plus (or minus) numbers is a date; a date minus a date
// is a number of days.
void plusFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Null + anything is Null, and stays Null whatever follows.
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    Operand sum = operandOf(argv[0]);
    int dates = value::isDate(argv[0]) ? 1 : 0;
    for (int i = 1; i < argc; ++i) {
        if (value::isNull(argv[i])) return sqlite3_result_null(ctx);
        if (!addOperand(ctx, sum, operandOf(argv[i]))) return;
        dates += value::isDate(argv[i]) ? 1 : 0;
    }
    if (sum.type == SQLITE_TEXT) return value::resultText(ctx, sum.text);
    if (!makeNumeric(ctx, sum, "+")) return;
    if (sum.type == SQLITE_FLOAT && !sum.currency && dates == 1 && fromSerial(sum.real))
        return value::resultDate(ctx, sum.real);
    resultOperand(ctx, sum);
}

// a - b - ...: numbers only; a date minus numbers is a date, a date minus a
// date a number of days.
void minusFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Operand result;
    for (int i = 0; i < argc; ++i) {
        if (value::isNull(argv[i])) return sqlite3_result_null(ctx);
        Operand o = operandOf(argv[i]);
        if (!makeNumeric(ctx, o, "-")) return;
        if (i == 0) {
            result = o;
            continue;
        }
        negate(o);
        if (!addOperand(ctx, result, o)) return;
    }
    bool laterDate = false;
    for (int i = 1; i < argc; ++i) laterDate = laterDate || value::isDate(argv[i]);
    if (result.type == SQLITE_FLOAT && !result.currency && value::isDate(argv[0]) && !laterDate &&
        fromSerial(result.real))
        return value::resultDate(ctx, result.real);
    resultOperand(ctx, result);
}

// The negation of a subtracted operand in a run of + and -: a Currency value
// stays Currency (SQLite's own negation would make it a Double).
void negateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return sqlite3_result_null(ctx);
    Operand o = operandOf(argv[0]);
    if (!makeNumeric(ctx, o, "-")) return;
    negate(o);
    resultOperand(ctx, o);
}

// a * b * ...: from the left.
void timesFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Operand product;
    for (int i = 0; i < argc; ++i) {
        if (value::isNull(argv[i])) return sqlite3_result_null(ctx);
        Operand o = operandOf(argv[i]);
        if (!makeNumeric(ctx, o, "*")) return;
        if (i == 0) {
            product = o;
            continue;
        }
        std::int64_t whole = 0;
        if (product.type == SQLITE_INTEGER && o.type == SQLITE_INTEGER &&
            !__builtin_mul_overflow(product.whole, o.whole, &whole)) {
            product.whole = whole;
            continue;
        }
        if ((product.currency || o.currency) && exactUnits(product) && exactUnits(o)) {
            // Currency times a whole number is exact; two Currency values keep four decimals.
            const __int128 units = !o.currency          ? static_cast<__int128>(product.units) * o.whole
                                   : !product.currency ? static_cast<__int128>(product.whole) * o.units
                                                       : value::divideHalfEven(
                                                             static_cast<__int128>(product.units) * o.units, 4);
            if (currencyOverflow(ctx, units, product, "*", o)) return;
            product = currencyOperand(units);
            continue;
        }
        product = realOperand(*numberOf(product) * *numberOf(o));
    }
    resultOperand(ctx, product);
}

// Sum and Avg. Whole numbers add as 64-bit integers; values that are all
// exactly four-decimal amounts (Currency, and the Currency REALs that lost
// their subtype in a sorter of GROUP BY or a subquery) add as units, so a
// total of amounts is exact to the cent; any other value makes the sum a
// Double, added in order as Jet adds. The result is Currency when a value
// was; Avg of Currency is Currency rounded half to even.
struct SumState {
    std::int64_t count;
    bool inexact;  // a value was not a whole number or a four-decimal amount
    bool fraction;  // a value was not a whole number
    bool currency;  // a value had the Currency subtype
    bool wholeOverflow;
    std::int64_t whole;
    __int128 units;
    double real;
};

// The aggregate's state. SQLite's aggregate memory is aligned for 8 bytes
// only and the state holds a 128-bit integer: it lives at the first
// suitably aligned place of a slightly larger block (the same place on every
// call, since the block does not move). Null when `create` is false and no
// row was seen.
SumState* sumStateOf(sqlite3_context* ctx, bool create) {
    void* block = sqlite3_aggregate_context(ctx, create ? int(sizeof(SumState) + alignof(SumState)) : 0);
    if (!block) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t aligned = (at + alignof(SumState) - 1) & ~(std::uintptr_t(alignof(SumState)) - 1);
    return reinterpret_cast<SumState*>(aligned);
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = sumStateOf(ctx, true);
    if (!s) return sqlite3_result_error_nomem(ctx);
    sqlite3_value* v = argv[0];
    if (value::isNull(v)) return;
    Operand o = operandOf(v);
    if (!makeNumeric(ctx, o, "Sum")) return;
    ++s->count;
    s->currency = s->currency || o.currency;
    if (o.type == SQLITE_INTEGER) {
        s->wholeOverflow = s->wholeOverflow || __builtin_add_overflow(s->whole, o.whole, &s->whole);
        s->units += static_cast<__int128>(o.whole) * value::kCurrencyUnitsPerOne;
        s->real += static_cast<double>(o.whole);
        return;
    }
    s->fraction = true;
    s->real += o.real;
    const std::optional<std::int64_t> units = o.currency ? o.units : value::exactCurrencyUnits(o.real);
    if (units)
        s->units += *units;
    else
        s->inexact = true;
}

void sumFinal(sqlite3_context* ctx) {
    auto* s = sumStateOf(ctx, false);
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    if (!s->fraction && !s->wholeOverflow) return sqlite3_result_int64(ctx, s->whole);
    if (s->inexact) return sqlite3_result_double(ctx, s->real);
    if (s->currency) return value::resultCurrencyUnits(ctx, s->units, "Sum");
    sqlite3_result_double(ctx, static_cast<double>(s->units) / static_cast<double>(value::kCurrencyUnitsPerOne));
}

void avgFinal(sqlite3_context* ctx) {
    auto* s = sumStateOf(ctx, false);
    if (!s || s->count == 0) return sqlite3_result_null(ctx);
    const double n = static_cast<double>(s->count);
    if (s->inexact) return sqlite3_result_double(ctx, s->real / n);
    if (s->currency) {
        // units / count, rounded half to even.
        __int128 quotient = s->units / s->count;
        const __int128 rest = s->units % s->count;
        const __int128 twice = (rest < 0 ? -rest : rest) * 2;
        if (twice > s->count || (twice == s->count && quotient % 2 != 0)) quotient += s->units < 0 ? -1 : 1;
        return value::resultCurrencyUnits(ctx, quotient, "Avg");
    }
    sqlite3_result_double(ctx, static_cast<double>(s->units) / static_cast<double>(value::kCurrencyUnitsPerOne) / n);
}

}  // namespace

void registerArithmetic(FunctionRegistry& r) {
    r.scalar("jet_plus", -1, plusFn);
    r.scalar("jet_minus", -1, minusFn);
    r.scalar("jet_neg", 1, negateFn);
    r.scalar("jet_times", -1, timesFn);
    r.aggregate("jet_sum", 1, sumStep, sumFinal);
    r.aggregate("jet_avg", 1, sumStep, avgFinal);
}

}  // namespace jetsql
