// AccessFunctionNames: the one list of Access functions that Access SQL may
// call, with the name each has in SQLite and how many arguments it takes.
//
// The rewriter checks calls against this list and renames them; the
// registration of AccessFunctions registers exactly the scalar and aggregate
// names in it (plus the operator helpers below). Names are matched without
// regard to case and with a VBA '$' suffix dropped (Left$ is Left).
#pragma once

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
};

std::span<const AccessFunctionInfo> accessFunctions();
const AccessFunctionInfo* findAccessFunction(std::string_view name);

// Helpers the rewriter uses for Access operators.
inline constexpr std::string_view kConcatFunction = "jet_concat";  // &, variadic
inline constexpr std::string_view kIntDivFunction = "jet_intdiv";  // "\"
inline constexpr std::string_view kModFunction = "jet_mod";        // Mod
inline constexpr std::string_view kPowerFunction = "jet_pow";      // ^
inline constexpr std::string_view kDivideFunction = "jet_div";     // /
inline constexpr std::string_view kPlusFunction = "jet_plus";      // +, variadic: a run of + from the left
inline constexpr std::string_view kXorFunction = "jet_xor";        // Xor
inline constexpr std::string_view kCollation = "JETTEXT";          // text comparison

}  // namespace jetsql
