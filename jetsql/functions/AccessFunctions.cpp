/*
 * Registers the Access operators and aggregates on a SQLite connection and supplies the context
 * that every registered function reads back. A program-wide table holds one FunctionContext for
 * each sort order paired with each of two regional settings. FunctionRegistry picks one entry and
 * passes its address to SQLite as user data, so sortOrderOf, regionalOf and dateOf can recover it
 * from any sqlite3_context. The scalar operators share numericArgs for Null propagation and type
 * errors, while the aggregates keep their state in SQLite's aggregate context.
 * registerAccessFunctions registers this file's functions first and then calls the date, text,
 * number, type, arithmetic and LIKE/collation registrations in turn.
 */
#include "jetsql/functions/AccessFunctions.h"

#include <array>
#include <utility>

#include "jetsql/functions/AccessFormat.h"
#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/values/JetDate.h"
#include "jetsql/values/SqliteValue.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace jetsql {
namespace {

// One context for each sort order and regional setting, alive for the whole program.
constexpr JetSortOrder kOrders[] = {JetSortOrder::General, JetSortOrder::Turkish, JetSortOrder::KeysGeneral97,
                                    JetSortOrder::KeysGeneralLegacy, JetSortOrder::KeysGeneral};
constexpr std::size_t kOrderCount = std::size(kOrders);

using ContextTable = std::array<std::array<FunctionContext, 2>, kOrderCount>;

// The table is built once by the static initializer and lives until the program ends, so raw
// pointers into it can be handed to SQLite with no destructor. Column 0 pairs each order with
// Turkish regional settings and column 1 with US English, matching the choice made in the
// FunctionRegistry constructor.
const ContextTable& contexts() {
    static const ContextTable table = [] {
        ContextTable t{};
        for (std::size_t i = 0; i < kOrderCount; ++i)
            t[i] = {{{kOrders[i], &regionalSettings(RegionalFormat::Turkish)},
                     {kOrders[i], &regionalSettings(RegionalFormat::UsEnglish)}}};
        return t;
    }();
    return table;
}

// Linear search over the five orders; an order not found in kOrders falls back to index 0, the
// General order.
std::size_t orderIndex(JetSortOrder order) {
    for (std::size_t i = 0; i < kOrderCount; ++i)
        if (kOrders[i] == order) return i;
    return 0;
}

// ---- operators --------------------------------------------------------------

// a & b & ...: Null counts as "", the result is Null only when all are Null.
void concatFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Null arguments are skipped rather than rendered, so jet_concat(NULL, 'a', NULL) gives 'a',
    // and any tracks whether at least one non-Null argument was seen.
    std::string out;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (value::isNull(argv[i])) continue;
        any = true;
        const std::string part = accessText(argv[i], regionalOf(ctx));
        // The combined length is checked, as a double, before appending; when fitsOneValue rejects
        // it the function returns at once without building the text further.
        if (!value::fitsOneValue(ctx, static_cast<double>(out.size() + part.size()), "&")) return;
        out += part;
    }
    if (!any) {
        sqlite3_result_null(ctx);
        return;
    }
    value::resultText(ctx, out);
}

// Fills out[0..n-1] with the arguments' numbers. A false return means a result (Null or an error)
// has already been set on ctx, so callers only return. The first Null argument stops the scan and
// makes the whole result Null.
bool numericArgs(sqlite3_context* ctx, sqlite3_value** argv, int n, double* out, const char* op) {
    for (int i = 0; i < n; ++i) {
        if (value::isNull(argv[i])) {
            sqlite3_result_null(ctx);
            return false;
        }
        const auto v = value::number(argv[i]);
        if (!v) {
            value::resultError(ctx, std::string("Data type mismatch: '") + value::text(argv[i]) +
                                        "' is not a number (operator " + op + ")");
            return false;
        }
        out[i] = *v;
    }
    return true;
}

// Nz(x): x, or Empty when x is Null.
void nzFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (value::isNull(argv[0])) return value::resultEmpty(ctx);
    sqlite3_result_value(ctx, argv[0]);
}

void divideFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "/")) return;
    // Only the divisor is tested, so both 5/0 and 0/0 are errors rather than infinity or NaN.
    if (v[1] == 0) return value::resultError(ctx, "Division by zero");
    sqlite3_result_double(ctx, v[0] / v[1]);
}

// \ and Mod round both operands to whole numbers (banker's rounding) first.
bool wholeOperands(sqlite3_context* ctx, sqlite3_value** argv, std::int64_t* out, const char* op) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, op)) return false;
    for (int i = 0; i < 2; ++i) {
        const double r = value::roundHalfEven(v[i], 0);
        // The 9.2e18 bound keeps the cast to int64 within range, since int64 tops out near
        // 9.22e18.
        if (std::fabs(r) > 9.2e18) {
            value::resultError(ctx, std::string("Overflow in operator ") + op);
            return false;
        }
        out[i] = static_cast<std::int64_t>(r);
    }
    // The zero test runs after rounding, so a divisor of 0.4 rounds to 0 and also gives "Division
    // by zero".
    if (out[1] == 0) {
        value::resultError(ctx, "Division by zero");
        return false;
    }
    return true;
}

void intDivFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t v[2];
    if (wholeOperands(ctx, argv, v, "\\")) sqlite3_result_int64(ctx, v[0] / v[1]);
}

void modFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::int64_t v[2];
    // The sign of % follows the dividend: -7 Mod 2 gives -1, and 7 Mod -2 gives 1.
    if (wholeOperands(ctx, argv, v, "Mod")) sqlite3_result_int64(ctx, v[0] % v[1]);
}

void powFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "^")) return;
    const double r = std::pow(v[0], v[1]);
    // A negative base with a fractional exponent, such as (-8)^(1/3), gives NaN, and an
    // overflowing power gives infinity; both become this error.
    if (!std::isfinite(r)) return value::resultError(ctx, "Invalid procedure call: ^ has no real result");
    value::resultNumber(ctx, r);
}

void xorFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "Xor")) return;
    // Any nonzero operand counts as true and the result uses Access truth values: 2 Xor 3 is 0,
    // and 2 Xor 0 is -1.
    sqlite3_result_int(ctx, ((v[0] != 0) != (v[1] != 0)) ? -1 : 0);
}

// ---- aggregates ---------------------------------------------------------------

struct PickState {
    // SQLite zero-fills the aggregate context on first allocation, so value starts as nullptr and
    // seen as false.
    sqlite3_value* value;
    bool seen;
};

template <bool kLast>
void pickStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    // First keeps the first row's value even when it is Null, while Last replaces the stored value
    // on every row.
    if (s->seen && !kLast) return;
    sqlite3_value_free(s->value);
    // The argument is duplicated because argv values do not outlive the step call; the earlier
    // copy is freed just before (freeing nullptr does nothing).
    s->value = sqlite3_value_dup(argv[0]);
    s->seen = true;
}

void pickFinal(sqlite3_context* ctx) {
    // Size 0 does not allocate, so a group with no rows gets a null s and a Null result.
    // sqlite3_result_value copies the value, so the duplicate can be freed right after.
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->value) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

// Welford's running mean and variance; Null values are skipped.
struct SpreadState {
    // n counts the non-Null numbers seen, mean is their running mean, and m2 is the running sum of
    // squared deviations from that mean.
    std::int64_t n;
    double mean;
    double m2;
};

void spreadStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<SpreadState*>(sqlite3_aggregate_context(ctx, sizeof(SpreadState)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    if (value::isNull(argv[0])) return;
    const auto x = value::number(argv[0]);
    if (!x) return value::resultError(ctx, "Data type mismatch: '" + value::text(argv[0]) + "' is not a number");
    ++s->n;
    // Trace for the values 2 and 4: after 2, n=1, mean=2, m2=0; after 4, delta=2, mean=3,
    // m2=0+2*(4-3)=2. The sample variance is 2/1=2 and the population variance is 2/2=1.
    const double delta = *x - s->mean;
    s->mean += delta / static_cast<double>(s->n);
    s->m2 += delta * (*x - s->mean);
}

template <bool kSample, bool kRoot>
void spreadFinal(sqlite3_context* ctx) {
    auto* s = static_cast<SpreadState*>(sqlite3_aggregate_context(ctx, 0));
    // The sample forms divide by n-1 and need at least two values; the population forms need one.
    // With fewer values the result is Null.
    const std::int64_t need = kSample ? 2 : 1;
    if (!s || s->n < need) return sqlite3_result_null(ctx);
    const double var = s->m2 / static_cast<double>(kSample ? s->n - 1 : s->n);
    sqlite3_result_double(ctx, kRoot ? std::sqrt(var) : var);
}

}  // namespace

// Any regional format other than UsEnglish selects the Turkish column.
FunctionRegistry::FunctionRegistry(sqlite3* db, JetSortOrder order, RegionalFormat regional)
    : db_(db), context_(&contexts()[orderIndex(order)][regional == RegionalFormat::UsEnglish ? 1 : 0]) {}

void* FunctionRegistry::contextData() const {
    // SQLite's user-data slot is a non-const void*, while the functions only read the context
    // through const casts.
    return const_cast<FunctionContext*>(context_);
}

JetSortOrder sortOrderOf(sqlite3_context* ctx) {
    // Valid only for functions registered through FunctionRegistry, whose user data is always a
    // FunctionContext from the shared table.
    return static_cast<const FunctionContext*>(sqlite3_user_data(ctx))->order;
}

const RegionalSettings& regionalOf(sqlite3_context* ctx) {
    return *static_cast<const FunctionContext*>(sqlite3_user_data(ctx))->regional;
}

std::optional<double> dateOf(sqlite3_context* ctx, sqlite3_value* v) {
    // Non-text values go straight to value::date. Text is first parsed as a date using the
    // connection's day order and month names, and only if that fails is it read as a plain number,
    // such as a serial date.
    if (sqlite3_value_type(v) != SQLITE_TEXT) return value::date(v);
    const RegionalSettings& r = regionalOf(ctx);
    const std::string_view text = value::textView(v);
    if (auto d = parseDateText(text, r.dateOrder, &r.months)) return d;
    return value::parseNumber(text);
}

namespace {
// Functions read the subtypes of their arguments and give their results one.
#ifdef SQLITE_RESULT_SUBTYPE
constexpr int kSubtypeFlags = SQLITE_SUBTYPE | SQLITE_RESULT_SUBTYPE;
#else
// SQLITE_RESULT_SUBTYPE is added only where the SQLite headers define it.
constexpr int kSubtypeFlags = SQLITE_SUBTYPE;
#endif
}  // namespace

void FunctionRegistry::scalar(const char* name, int nArgs, ScalarFunction fn, bool deterministic) {
    // Marking a function deterministic lets SQLite treat calls with constant arguments as
    // constants. A failed registration throws, with SQLite's own error message.
    const int flags = SQLITE_UTF8 | kSubtypeFlags | (deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db_, name, nArgs, flags, contextData(), fn, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite refused to register function ") + name + ": " +
                                 sqlite3_errmsg(db_));
}

void FunctionRegistry::aggregate(const char* name, int nArgs, ScalarFunction step, void (*final)(sqlite3_context*)) {
    // Aggregates pass no xFunc, only step and final, and are never flagged deterministic.
    if (sqlite3_create_function_v2(db_, name, nArgs, SQLITE_UTF8 | kSubtypeFlags, contextData(), nullptr, step, final,
                                   nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite refused to register aggregate ") + name + ": " +
                                 sqlite3_errmsg(db_));
}

void registerAccessFunctions(sqlite3* db, JetSortOrder order, RegionalFormat regional) {
    FunctionRegistry r(db, order, regional);
    // An arity of -1 lets SQLite accept any number of arguments.
    r.scalar("jet_concat", -1, concatFn);
    r.scalar("jet_nz", 1, nzFn);
    r.scalar("jet_div", 2, divideFn);
    r.scalar("jet_intdiv", 2, intDivFn);
    r.scalar("jet_mod", 2, modFn);
    r.scalar("jet_pow", 2, powFn);
    r.scalar("jet_xor", 2, xorFn);
    // The template flags select the behavior: pickStep<false> keeps the first row and
    // pickStep<true> the last; spreadFinal<sample, root> picks n-1 or n as the divisor and whether
    // to take the square root.
    r.aggregate("jet_first", 1, pickStep<false>, pickFinal);
    r.aggregate("jet_last", 1, pickStep<true>, pickFinal);
    r.aggregate("jet_stdev", 1, spreadStep, spreadFinal<true, true>);
    r.aggregate("jet_stdevp", 1, spreadStep, spreadFinal<false, true>);
    r.aggregate("jet_var", 1, spreadStep, spreadFinal<true, false>);
    r.aggregate("jet_varp", 1, spreadStep, spreadFinal<false, false>);
    registerDateFunctions(r);
    registerTextFunctions(r);
    registerNumberFunctions(r);
    registerTypeFunctions(r);
    registerArithmetic(r);
    // Registering "like" here replaces SQLite's built-in like() for this connection.
    registerLikeAndCollation(r);
}

}  // namespace jetsql
