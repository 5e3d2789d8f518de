// Functions of Access that inspect a value: IsNull, IsEmpty, IsNumeric,
// IsDate, VarType, TypeName. The type of a value is read from its SQLite
// storage class and its subtype (SqliteValue.h): whole numbers are Longs,
// other numbers Doubles, a date or Currency subtype makes a Date or a
// Currency, Nz(Null) is Empty.
#include "jetsql/functions/AccessFunctionRegistry.h"
#include "jetsql/values/SqliteValue.h"

namespace jetsql {
namespace {

void resultTruth(sqlite3_context* ctx, bool truth) {
    sqlite3_result_int(ctx, truth ? -1 : 0);
}

void isNullFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultTruth(ctx, value::isNull(argv[0]));
}

void isEmptyFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    resultTruth(ctx, value::isEmpty(argv[0]));
}

// A number, or text that reads as one; a date is not numeric.
void isNumericFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || (type == SQLITE_FLOAT && !value::isDate(v))) return resultTruth(ctx, true);
    resultTruth(ctx, type == SQLITE_TEXT && value::number(v).has_value());
}

// A date, or text that reads as a date or a time in the regional settings.
void isDateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    if (value::isDate(v)) return resultTruth(ctx, true);
    if (sqlite3_value_type(v) != SQLITE_TEXT) return resultTruth(ctx, false);
    const RegionalSettings& r = regionalOf(ctx);
    resultTruth(ctx, parseDateText(value::textView(v), r.dateOrder, &r.months).has_value());
}

struct VariantKind {
    int varType;
    const char* typeName;
};

VariantKind kindOf(sqlite3_value* v) {
    if (value::isEmpty(v)) return {0, "Empty"};
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return {1, "Null"};
        case SQLITE_INTEGER:
            return {3, "Long"};
        case SQLITE_FLOAT:
            if (value::isDate(v)) return {7, "Date"};
            if (sqlite3_value_subtype(v) == value::kCurrencySubtype) return {6, "Currency"};
            return {5, "Double"};
        case SQLITE_TEXT:
            return {8, "String"};
        default:
            return {8192 + 17, "Byte()"};
    }
}

void varTypeFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_int(ctx, kindOf(argv[0]).varType);
}

void typeNameFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    value::resultText(ctx, kindOf(argv[0]).typeName);
}

}  // namespace

void registerTypeFunctions(FunctionRegistry& r) {
    r.scalar("jet_isnull", 1, isNullFn);
    r.scalar("jet_isempty", 1, isEmptyFn);
    r.scalar("jet_isnumeric", 1, isNumericFn);
    r.scalar("jet_isdate", 1, isDateFn);
    r.scalar("jet_vartype", 1, varTypeFn);
    r.scalar("jet_typename", 1, typeNameFn);
}

}  // namespace jetsql
