// AccessFunctionRegistry: the helpers that the Access function groups use to
// register themselves on one connection (internal to jetsql).
#pragma once

#include "jetsql/JetText.h"

#include <sqlite3.h>

namespace jetsql {

using ScalarFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

class FunctionRegistry {
public:
    FunctionRegistry(sqlite3* db, JetSortOrder order);

    // nArgs -1: any number. Deterministic unless told otherwise.
    void scalar(const char* name, int nArgs, ScalarFunction fn, bool deterministic = true);
    void scalarRange(const char* name, int minArgs, int maxArgs, ScalarFunction fn) {
        for (int n = minArgs; n <= maxArgs; ++n) scalar(name, n, fn);
    }
    void aggregate(const char* name, int nArgs, ScalarFunction step, void (*final)(sqlite3_context*));

    sqlite3* db() const { return db_; }
    JetSortOrder order() const { return order_; }
    // The address registered as user data; sortOrderOf() reads it back.
    void* orderData() const;

private:
    sqlite3* db_;
    JetSortOrder order_;
};

JetSortOrder sortOrderOf(sqlite3_context* ctx);

void registerDateFunctions(FunctionRegistry& r);
void registerTextFunctions(FunctionRegistry& r);
void registerNumberFunctions(FunctionRegistry& r);
void registerLikeAndCollation(FunctionRegistry& r);

}  // namespace jetsql
