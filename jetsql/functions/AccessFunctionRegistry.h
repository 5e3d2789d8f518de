// AccessFunctionRegistry: the helpers that the Access function groups use to
// register themselves on one connection (internal to jetsql).
#pragma once

#include "jetsql/values/JetText.h"
#include "jetsql/functions/RegionalSettings.h"

#include <sqlite3.h>

#include <optional>

namespace jetsql {

using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

// What every function of one connection is registered with: the sort order
// of the file and the regional settings of the session.
struct FunctionContext {
    JetSortOrder order;
    const RegionalSettings* regional;
};

class FunctionRegistry {
public:
    FunctionRegistry(sqlite3* db, JetSortOrder order, RegionalFormat regional);

    // nArgs -1: any number. Deterministic unless told otherwise. Every
    // function may read and set value subtypes (SqliteValue.h).
    void scalar(const char* name, int nArgs, ScalarFunction fn, bool deterministic = true);
    void scalarRange(const char* name, int minArgs, int maxArgs, ScalarFunction fn) {
        for (int n = minArgs; n <= maxArgs; ++n) scalar(name, n, fn);
    }
    void aggregate(const char* name, int nArgs, ScalarFunction step, void (*final)(sqlite3_context*));

    sqlite3* db() const { return db_; }
    JetSortOrder order() const { return context_->order; }
    // The address registered as user data; sortOrderOf() and regionalOf() read it back.
    void* contextData() const;

private:
    sqlite3* db_;
    const FunctionContext* context_;
};

JetSortOrder sortOrderOf(sqlite3_context* ctx);
const RegionalSettings& regionalOf(sqlite3_context* ctx);
// A value read as a date the way CDate reads it: numbers as serial dates,
// text in the regional day/month order and month names. nullopt for Null
// and for what is no date.
std::optional<double> dateOf(sqlite3_context* ctx, sqlite3_value* v);

void registerDateFunctions(FunctionRegistry& r);
void registerTextFunctions(FunctionRegistry& r);
void registerNumberFunctions(FunctionRegistry& r);
void registerTypeFunctions(FunctionRegistry& r);
void registerArithmetic(FunctionRegistry& r);
void registerLikeAndCollation(FunctionRegistry& r);

}  // namespace jetsql
