#include "jetsql/AccessFunctionNames.h"

#include "jetsql/AccessSqlLexer.h"

#include <array>

namespace jetsql {
namespace {

using K = FunctionKind;

constexpr std::array kFunctions = {
    AccessFunctionInfo{"IIf", "", 3, 3, K::Rewritten},
    AccessFunctionInfo{"Nz", "", 1, 2, K::Rewritten},
    AccessFunctionInfo{"Switch", "", 2, -1, K::Rewritten},
    AccessFunctionInfo{"Choose", "", 2, -1, K::Rewritten},

    AccessFunctionInfo{"Count", "count", 1, 1, K::Aggregate},
    AccessFunctionInfo{"Sum", "sum", 1, 1, K::Aggregate},
    AccessFunctionInfo{"Avg", "avg", 1, 1, K::Aggregate},
    AccessFunctionInfo{"Min", "min", 1, 1, K::Aggregate},
    AccessFunctionInfo{"Max", "max", 1, 1, K::Aggregate},
    AccessFunctionInfo{"First", "jet_first", 1, 1, K::Aggregate},
    AccessFunctionInfo{"Last", "jet_last", 1, 1, K::Aggregate},
    AccessFunctionInfo{"StDev", "jet_stdev", 1, 1, K::Aggregate},
    AccessFunctionInfo{"StDevP", "jet_stdevp", 1, 1, K::Aggregate},
    AccessFunctionInfo{"Var", "jet_var", 1, 1, K::Aggregate},
    AccessFunctionInfo{"VarP", "jet_varp", 1, 1, K::Aggregate},

    AccessFunctionInfo{"Now", "jet_now", 0, 0, K::Scalar},
    AccessFunctionInfo{"Date", "jet_date", 0, 0, K::Scalar},
    AccessFunctionInfo{"Time", "jet_time", 0, 0, K::Scalar},
    AccessFunctionInfo{"Year", "jet_year", 1, 1, K::Scalar},
    AccessFunctionInfo{"Month", "jet_month", 1, 1, K::Scalar},
    AccessFunctionInfo{"Day", "jet_day", 1, 1, K::Scalar},
    AccessFunctionInfo{"Hour", "jet_hour", 1, 1, K::Scalar},
    AccessFunctionInfo{"Minute", "jet_minute", 1, 1, K::Scalar},
    AccessFunctionInfo{"Second", "jet_second", 1, 1, K::Scalar},
    AccessFunctionInfo{"Weekday", "jet_weekday", 1, 2, K::Scalar},
    AccessFunctionInfo{"DateDiff", "jet_datediff", 3, 5, K::Scalar},
    AccessFunctionInfo{"DateAdd", "jet_dateadd", 3, 3, K::Scalar},
    AccessFunctionInfo{"DatePart", "jet_datepart", 2, 4, K::Scalar},
    AccessFunctionInfo{"DateSerial", "jet_dateserial", 3, 3, K::Scalar},
    AccessFunctionInfo{"TimeSerial", "jet_timeserial", 3, 3, K::Scalar},
    AccessFunctionInfo{"DateValue", "jet_datevalue", 1, 1, K::Scalar},

    AccessFunctionInfo{"Len", "jet_len", 1, 1, K::Scalar},
    AccessFunctionInfo{"Left", "jet_left", 2, 2, K::Scalar},
    AccessFunctionInfo{"Right", "jet_right", 2, 2, K::Scalar},
    AccessFunctionInfo{"Mid", "jet_mid", 2, 3, K::Scalar},
    AccessFunctionInfo{"UCase", "jet_ucase", 1, 1, K::Scalar},
    AccessFunctionInfo{"LCase", "jet_lcase", 1, 1, K::Scalar},
    AccessFunctionInfo{"Trim", "jet_trim", 1, 1, K::Scalar},
    AccessFunctionInfo{"LTrim", "jet_ltrim", 1, 1, K::Scalar},
    AccessFunctionInfo{"RTrim", "jet_rtrim", 1, 1, K::Scalar},
    AccessFunctionInfo{"InStr", "jet_instr", 2, 4, K::Scalar},
    AccessFunctionInfo{"Replace", "jet_replace", 3, 3, K::Scalar},
    AccessFunctionInfo{"Space", "jet_space", 1, 1, K::Scalar},
    AccessFunctionInfo{"String", "jet_string", 2, 2, K::Scalar},
    AccessFunctionInfo{"Chr", "jet_chr", 1, 1, K::Scalar},
    AccessFunctionInfo{"Asc", "jet_asc", 1, 1, K::Scalar},
    AccessFunctionInfo{"Format", "jet_format", 1, 2, K::Scalar},

    AccessFunctionInfo{"CStr", "jet_cstr", 1, 1, K::Scalar},
    AccessFunctionInfo{"CLng", "jet_clng", 1, 1, K::Scalar},
    AccessFunctionInfo{"CInt", "jet_cint", 1, 1, K::Scalar},
    AccessFunctionInfo{"CByte", "jet_cbyte", 1, 1, K::Scalar},
    AccessFunctionInfo{"CDbl", "jet_cdbl", 1, 1, K::Scalar},
    AccessFunctionInfo{"CSng", "jet_csng", 1, 1, K::Scalar},
    AccessFunctionInfo{"CCur", "jet_ccur", 1, 1, K::Scalar},
    AccessFunctionInfo{"CDate", "jet_cdate", 1, 1, K::Scalar},
    AccessFunctionInfo{"CBool", "jet_cbool", 1, 1, K::Scalar},
    AccessFunctionInfo{"IsNull", "jet_isnull", 1, 1, K::Scalar},

    AccessFunctionInfo{"Int", "jet_int", 1, 1, K::Scalar},
    AccessFunctionInfo{"Fix", "jet_fix", 1, 1, K::Scalar},
    AccessFunctionInfo{"Round", "jet_round", 1, 2, K::Scalar},
    AccessFunctionInfo{"Abs", "jet_abs", 1, 1, K::Scalar},
    AccessFunctionInfo{"Sgn", "jet_sgn", 1, 1, K::Scalar},
    AccessFunctionInfo{"Sqr", "jet_sqr", 1, 1, K::Scalar},
    AccessFunctionInfo{"Val", "jet_val", 1, 1, K::Scalar},
};

}  // namespace

std::span<const AccessFunctionInfo> accessFunctions() {
    return kFunctions;
}

const AccessFunctionInfo* findAccessFunction(std::string_view name) {
    if (!name.empty() && name.back() == '$') name.remove_suffix(1);
    for (const AccessFunctionInfo& f : kFunctions) {
        if (equalsIgnoreCase(f.accessName, name)) return &f;
    }
    return nullptr;
}

}  // namespace jetsql
