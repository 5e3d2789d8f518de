#include "jetsql/AccessFunctions.h"

#include "jetsql/AccessFunctionRegistry.h"
#include "jetsql/SqliteValue.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace jetsql {
namespace {

const JetSortOrder kGeneral = JetSortOrder::General;
const JetSortOrder kTurkish = JetSortOrder::Turkish;

// ---- operators --------------------------------------------------------------

// a & b & ...: Null counts as "", the result is Null only when all are Null.
void concatFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string out;
    bool any = false;
    for (int i = 0; i < argc; ++i) {
        if (value::isNull(argv[i])) continue;
        any = true;
        out += value::text(argv[i]);
    }
    if (!any) {
        sqlite3_result_null(ctx);
        return;
    }
    value::resultText(ctx, out);
}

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

// a + b: two texts join (Null if either is Null); otherwise a sum of
// numbers, a text that holds a number counting as that number. Two whole
// numbers stay whole while the sum fits 64 bits.
void plusFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int a = sqlite3_value_type(argv[0]);
    const int b = sqlite3_value_type(argv[1]);
    if (a == SQLITE_NULL || b == SQLITE_NULL) return sqlite3_result_null(ctx);
    if (a == SQLITE_TEXT && b == SQLITE_TEXT) return value::resultText(ctx, value::text(argv[0]) + value::text(argv[1]));
    if (a == SQLITE_INTEGER && b == SQLITE_INTEGER) {
        std::int64_t sum = 0;
        if (!__builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &sum))
            return sqlite3_result_int64(ctx, sum);
    }
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "+")) return;
    sqlite3_result_double(ctx, v[0] + v[1]);
}

void divideFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "/")) return;
    if (v[1] == 0) return value::resultError(ctx, "Division by zero");
    sqlite3_result_double(ctx, v[0] / v[1]);
}

// \ and Mod round both operands to whole numbers (banker's rounding) first.
bool wholeOperands(sqlite3_context* ctx, sqlite3_value** argv, std::int64_t* out, const char* op) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, op)) return false;
    for (int i = 0; i < 2; ++i) {
        const double r = value::roundHalfEven(v[i], 0);
        if (std::fabs(r) > 9.2e18) {
            value::resultError(ctx, std::string("Overflow in operator ") + op);
            return false;
        }
        out[i] = static_cast<std::int64_t>(r);
    }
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
    if (wholeOperands(ctx, argv, v, "Mod")) sqlite3_result_int64(ctx, v[0] % v[1]);
}

void powFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "^")) return;
    const double r = std::pow(v[0], v[1]);
    if (!std::isfinite(r)) return value::resultError(ctx, "Invalid procedure call: ^ has no real result");
    value::resultNumber(ctx, r);
}

void xorFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    double v[2];
    if (!numericArgs(ctx, argv, 2, v, "Xor")) return;
    sqlite3_result_int(ctx, ((v[0] != 0) != (v[1] != 0)) ? -1 : 0);
}

// ---- aggregates ---------------------------------------------------------------

struct PickState {
    sqlite3_value* value;
    bool seen;
};

template <bool kLast>
void pickStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!s) return sqlite3_result_error_nomem(ctx);
    if (s->seen && !kLast) return;
    sqlite3_value_free(s->value);
    s->value = sqlite3_value_dup(argv[0]);
    s->seen = true;
}

void pickFinal(sqlite3_context* ctx) {
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->value) return sqlite3_result_null(ctx);
    sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

// Welford's running mean and variance; Null values are skipped.
struct SpreadState {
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
    const double delta = *x - s->mean;
    s->mean += delta / static_cast<double>(s->n);
    s->m2 += delta * (*x - s->mean);
}

template <bool kSample, bool kRoot>
void spreadFinal(sqlite3_context* ctx) {
    auto* s = static_cast<SpreadState*>(sqlite3_aggregate_context(ctx, 0));
    const std::int64_t need = kSample ? 2 : 1;
    if (!s || s->n < need) return sqlite3_result_null(ctx);
    const double var = s->m2 / static_cast<double>(kSample ? s->n - 1 : s->n);
    sqlite3_result_double(ctx, kRoot ? std::sqrt(var) : var);
}

}  // namespace

FunctionRegistry::FunctionRegistry(sqlite3* db, JetSortOrder order) : db_(db), order_(order) {}

void* FunctionRegistry::orderData() const {
    return const_cast<JetSortOrder*>(order_ == JetSortOrder::Turkish ? &kTurkish : &kGeneral);
}

JetSortOrder sortOrderOf(sqlite3_context* ctx) { return *static_cast<const JetSortOrder*>(sqlite3_user_data(ctx)); }

void FunctionRegistry::scalar(const char* name, int nArgs, ScalarFunction fn, bool deterministic) {
    const int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db_, name, nArgs, flags, orderData(), fn, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite refused to register function ") + name + ": " +
                                 sqlite3_errmsg(db_));
}

void FunctionRegistry::aggregate(const char* name, int nArgs, ScalarFunction step, void (*final)(sqlite3_context*)) {
    if (sqlite3_create_function_v2(db_, name, nArgs, SQLITE_UTF8, orderData(), nullptr, step, final, nullptr) !=
        SQLITE_OK)
        throw std::runtime_error(std::string("SQLite refused to register aggregate ") + name + ": " +
                                 sqlite3_errmsg(db_));
}

void registerAccessFunctions(sqlite3* db, JetSortOrder order) {
    FunctionRegistry r(db, order);
    r.scalar("jet_concat", -1, concatFn);
    r.scalar("jet_plus", 2, plusFn);
    r.scalar("jet_div", 2, divideFn);
    r.scalar("jet_intdiv", 2, intDivFn);
    r.scalar("jet_mod", 2, modFn);
    r.scalar("jet_pow", 2, powFn);
    r.scalar("jet_xor", 2, xorFn);
    r.aggregate("jet_first", 1, pickStep<false>, pickFinal);
    r.aggregate("jet_last", 1, pickStep<true>, pickFinal);
    r.aggregate("jet_stdev", 1, spreadStep, spreadFinal<true, true>);
    r.aggregate("jet_stdevp", 1, spreadStep, spreadFinal<false, true>);
    r.aggregate("jet_var", 1, spreadStep, spreadFinal<true, false>);
    r.aggregate("jet_varp", 1, spreadStep, spreadFinal<false, false>);
    registerDateFunctions(r);
    registerTextFunctions(r);
    registerNumberFunctions(r);
    registerLikeAndCollation(r);
}

}  // namespace jetsql
