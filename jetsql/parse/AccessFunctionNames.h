// AccessFunctionNames: the one list of Access functions that Access SQL may
// call, with the name each has in SQLite, how many arguments it takes and
// the page of Microsoft's VBA language reference that describes it (the
// behaviour each implements; departures are said where it is implemented).
//
// The rewriter checks calls against this list and renames them; the
// registration of AccessFunctions registers exactly the scalar and aggregate
// names in it (plus the operator helpers below). Names are matched without
// regard to case and with a VBA '$' suffix dropped (Left$ is Left).
#pragma once

#include "jet/types/ColumnType.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace jetsql {

enum class FunctionKind {
    Scalar,     // a registered scalar function
    Aggregate,  // a SQLite or registered aggregate
    Rewritten,  // turned into SQL by the rewriter (IIf, Nz, Switch, Choose)
};

struct AccessFunctionInfo {
    std::string_view accessName;
    std::string_view sqliteName;
    int minArgs;
    int maxArgs;  // -1: any number
    FunctionKind kind;
    // The reference page: learn.microsoft.com/office/vba/language/reference/
    // user-interface-help/<page> (or, for the aggregates, the Access SQL page
    // of the same name under office/client-developer/access/desktop-database-reference).
    std::string_view page;
};

std::span<const AccessFunctionInfo> accessFunctions();
const AccessFunctionInfo* findAccessFunction(std::string_view name);

// The Jet type a function's result always has (CDate: Date/Time, CCur:
// Currency, CStr and Format: Text, ...); nullopt when it depends on the
// arguments.
std::optional<jet::ColumnType> fixedResultType(const AccessFunctionInfo& f);

// Functions of Access itself, not of its SQL engine (the domain aggregates
// DLookup, DSum, ...): a query that calls one is refused with this reason,
// nullptr for any other name.
const char* accessOnlyFunctionReason(std::string_view name);

// Helpers the rewriter uses for Access operators.
inline constexpr std::string_view kConcatFunction = "jet_concat";      // &, variadic
inline constexpr std::string_view kNzFunction = "jet_nz";              // Nz(x): Empty for Null
inline constexpr std::string_view kDateLiteralFunction = "jet_cdate";  // #date#: a serial with the date subtype
inline constexpr std::string_view kIntDivFunction = "jet_intdiv";      // "\"
inline constexpr std::string_view kModFunction = "jet_mod";            // Mod
inline constexpr std::string_view kPowerFunction = "jet_pow";          // ^
inline constexpr std::string_view kDivideFunction = "jet_div";         // /
inline constexpr std::string_view kPlusFunction = "jet_plus";          // +, variadic: a run of + from the left
inline constexpr std::string_view kMinusFunction = "jet_minus";        // -, variadic: a run of - alone
inline constexpr std::string_view kNegateFunction = "jet_neg";         // - b within a run of + and -
inline constexpr std::string_view kTimesFunction = "jet_times";        // *, variadic: a run of *
inline constexpr std::string_view kXorFunction = "jet_xor";            // Xor
inline constexpr std::string_view kCollation = "JETTEXT";              // text comparison

// Every helper above that is a function, for those who list what SQL may call.
inline constexpr std::array<std::string_view, 12> kOperatorFunctions = {
    kConcatFunction, kNzFunction,     kDateLiteralFunction, kIntDivFunction, kModFunction,   kPowerFunction,
    kDivideFunction, kPlusFunction,   kMinusFunction,       kNegateFunction, kTimesFunction, kXorFunction};

}  // namespace jetsql
