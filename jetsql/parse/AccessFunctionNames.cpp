/*
 * Holds the fixed list of Access functions that the rewriter may call, each with its SQLite name,
 * argument bounds and kind, plus a separate list of domain aggregate names that are refused.
 * findAccessFunction looks a name up with a case-insensitive linear scan after dropping one
 * trailing '$'. accessFunctions exposes the whole table as a span. fixedResultType maps a found
 * entry to a Jet result type through its own small table, and accessOnlyFunctionReason checks a
 * name against the domain aggregates only. Every table is constexpr, so the functions share no
 * mutable state and can be called in any order.
 */
#include "jetsql/parse/AccessFunctionNames.h"

#include "jetsql/parse/AccessSqlLexer.h"

#include <array>
#include <utility>

namespace jetsql {
namespace {

using K = FunctionKind;

// The element type and count of the array are deduced from the initializers. Lookups scan it in
// order and return the first case-insensitive match, so a repeated name would hide every later
// entry with that name. Rewritten entries have an empty SQLite name because the rewriter expands
// them into SQL rather than a call. A maxArgs of -1, as on Switch and Choose, means there is no
// upper bound. Count, Min and Max keep SQLite's own aggregates, while the other aggregates map to
// jet_ functions.
constexpr std::array kFunctions = {
    AccessFunctionInfo{"IIf", "", 3, 3, K::Rewritten, "iif-function"},
    AccessFunctionInfo{"Nz", "", 1, 2, K::Rewritten, "nz-function"},
    AccessFunctionInfo{"Switch", "", 2, -1, K::Rewritten, "switch-function"},
    AccessFunctionInfo{"Choose", "", 2, -1, K::Rewritten, "choose-function"},

    AccessFunctionInfo{"Count", "count", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"Sum", "jet_sum", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"Avg", "jet_avg", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"Min", "min", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"Max", "max", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"First", "jet_first", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"Last", "jet_last", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"StDev", "jet_stdev", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"StDevP", "jet_stdevp", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"Var", "jet_var", 1, 1, K::Aggregate, "sql-aggregate-functions"},
    AccessFunctionInfo{"VarP", "jet_varp", 1, 1, K::Aggregate, "sql-aggregate-functions"},

    AccessFunctionInfo{"Now", "jet_now", 0, 0, K::Scalar, "now-function"},
    AccessFunctionInfo{"Date", "jet_date", 0, 0, K::Scalar, "date-function"},
    AccessFunctionInfo{"Time", "jet_time", 0, 0, K::Scalar, "time-function"},
    AccessFunctionInfo{"Year", "jet_year", 1, 1, K::Scalar, "year-function"},
    AccessFunctionInfo{"Month", "jet_month", 1, 1, K::Scalar, "month-function"},
    AccessFunctionInfo{"Day", "jet_day", 1, 1, K::Scalar, "day-function"},
    AccessFunctionInfo{"Hour", "jet_hour", 1, 1, K::Scalar, "hour-function"},
    AccessFunctionInfo{"Minute", "jet_minute", 1, 1, K::Scalar, "minute-function"},
    AccessFunctionInfo{"Second", "jet_second", 1, 1, K::Scalar, "second-function"},
    AccessFunctionInfo{"Weekday", "jet_weekday", 1, 2, K::Scalar, "weekday-function"},
    AccessFunctionInfo{"DateDiff", "jet_datediff", 3, 5, K::Scalar, "datediff-function"},
    AccessFunctionInfo{"DateAdd", "jet_dateadd", 3, 3, K::Scalar, "dateadd-function"},
    AccessFunctionInfo{"DatePart", "jet_datepart", 2, 4, K::Scalar, "datepart-function"},
    AccessFunctionInfo{"DateSerial", "jet_dateserial", 3, 3, K::Scalar, "dateserial-function"},
    AccessFunctionInfo{"TimeSerial", "jet_timeserial", 3, 3, K::Scalar, "timeserial-function"},
    AccessFunctionInfo{"DateValue", "jet_datevalue", 1, 1, K::Scalar, "datevalue-function"},
    AccessFunctionInfo{"MonthName", "jet_monthname", 1, 2, K::Scalar, "monthname-function"},
    AccessFunctionInfo{"WeekdayName", "jet_weekdayname", 1, 3, K::Scalar, "weekdayname-function"},

    AccessFunctionInfo{"Len", "jet_len", 1, 1, K::Scalar, "len-function"},
    AccessFunctionInfo{"Left", "jet_left", 2, 2, K::Scalar, "left-function"},
    AccessFunctionInfo{"Right", "jet_right", 2, 2, K::Scalar, "right-function"},
    AccessFunctionInfo{"Mid", "jet_mid", 2, 3, K::Scalar, "mid-function"},
    AccessFunctionInfo{"UCase", "jet_ucase", 1, 1, K::Scalar, "ucase-function"},
    AccessFunctionInfo{"LCase", "jet_lcase", 1, 1, K::Scalar, "lcase-function"},
    AccessFunctionInfo{"Trim", "jet_trim", 1, 1, K::Scalar, "ltrim-rtrim-and-trim-functions"},
    AccessFunctionInfo{"LTrim", "jet_ltrim", 1, 1, K::Scalar, "ltrim-rtrim-and-trim-functions"},
    AccessFunctionInfo{"RTrim", "jet_rtrim", 1, 1, K::Scalar, "ltrim-rtrim-and-trim-functions"},
    AccessFunctionInfo{"InStr", "jet_instr", 2, 4, K::Scalar, "instr-function"},
    AccessFunctionInfo{"Replace", "jet_replace", 3, 6, K::Scalar, "replace-function"},
    AccessFunctionInfo{"InStrRev", "jet_instrrev", 2, 4, K::Scalar, "instrrev-function"},
    AccessFunctionInfo{"StrComp", "jet_strcomp", 2, 3, K::Scalar, "strcomp-function"},
    AccessFunctionInfo{"StrReverse", "jet_strreverse", 1, 1, K::Scalar, "strreverse-function"},
    AccessFunctionInfo{"Space", "jet_space", 1, 1, K::Scalar, "space-function"},
    AccessFunctionInfo{"String", "jet_string", 2, 2, K::Scalar, "string-function"},
    AccessFunctionInfo{"Chr", "jet_chr", 1, 1, K::Scalar, "chr-function"},
    AccessFunctionInfo{"Asc", "jet_asc", 1, 1, K::Scalar, "asc-function"},
    AccessFunctionInfo{"Format", "jet_format", 1, 2, K::Scalar, "format-function-visual-basic-for-applications"},
    AccessFunctionInfo{"FormatNumber", "jet_formatnumber", 1, 5, K::Scalar, "formatnumber-function"},
    AccessFunctionInfo{"FormatCurrency", "jet_formatcurrency", 1, 5, K::Scalar, "formatcurrency-function"},
    AccessFunctionInfo{"FormatPercent", "jet_formatpercent", 1, 5, K::Scalar, "formatpercent-function"},
    AccessFunctionInfo{"FormatDateTime", "jet_formatdatetime", 1, 2, K::Scalar, "formatdatetime-function"},
    AccessFunctionInfo{"Str", "jet_str", 1, 1, K::Scalar, "str-function"},

    AccessFunctionInfo{"CStr", "jet_cstr", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CLng", "jet_clng", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CInt", "jet_cint", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CByte", "jet_cbyte", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CDbl", "jet_cdbl", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CSng", "jet_csng", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CCur", "jet_ccur", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CDate", "jet_cdate", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"CBool", "jet_cbool", 1, 1, K::Scalar, "type-conversion-functions"},
    AccessFunctionInfo{"IsNull", "jet_isnull", 1, 1, K::Scalar, "isnull-function"},
    AccessFunctionInfo{"IsEmpty", "jet_isempty", 1, 1, K::Scalar, "isempty-function"},
    AccessFunctionInfo{"IsNumeric", "jet_isnumeric", 1, 1, K::Scalar, "isnumeric-function"},
    AccessFunctionInfo{"IsDate", "jet_isdate", 1, 1, K::Scalar, "isdate-function"},
    AccessFunctionInfo{"VarType", "jet_vartype", 1, 1, K::Scalar, "vartype-function"},
    AccessFunctionInfo{"TypeName", "jet_typename", 1, 1, K::Scalar, "typename-function"},

    AccessFunctionInfo{"Int", "jet_int", 1, 1, K::Scalar, "int-fix-functions"},
    AccessFunctionInfo{"Fix", "jet_fix", 1, 1, K::Scalar, "int-fix-functions"},
    AccessFunctionInfo{"Round", "jet_round", 1, 2, K::Scalar, "round-function"},
    AccessFunctionInfo{"Abs", "jet_abs", 1, 1, K::Scalar, "abs-function"},
    AccessFunctionInfo{"Sgn", "jet_sgn", 1, 1, K::Scalar, "sgn-function"},
    AccessFunctionInfo{"Sqr", "jet_sqr", 1, 1, K::Scalar, "sqr-function"},
    AccessFunctionInfo{"Val", "jet_val", 1, 1, K::Scalar, "val-function"},
    AccessFunctionInfo{"Hex", "jet_hex", 1, 1, K::Scalar, "hex-function"},
    AccessFunctionInfo{"Oct", "jet_oct", 1, 1, K::Scalar, "oct-function"},
    AccessFunctionInfo{"Partition", "jet_partition", 4, 4, K::Scalar, "partition-function"},
};

// These names are kept out of kFunctions, so findAccessFunction returns nullptr for them;
// accessOnlyFunctionReason is the only place they are matched.
constexpr std::string_view kDomainFunctions[] = {"DLookup", "DSum",  "DCount", "DAvg",    "DMin", "DMax",
                                                 "DFirst",  "DLast", "DStDev", "DStDevP", "DVar", "DVarP"};

}  // namespace

// The lookup compares f.accessName exactly, with case, against kTyped, whose spellings are those
// of kFunctions. An entry returned by findAccessFunction therefore matches whatever case the query
// used, because the comparison uses the table's own spelling. Functions that are not listed, such
// as Left or Round, give nullopt.
std::optional<jet::ColumnType> fixedResultType(const AccessFunctionInfo& f) {
    using T = jet::ColumnType;
    // Functions that return strings, such as CStr, Format, Str and the Format*, MonthName and
    // WeekdayName family, are typed Memo here. The Is* tests and CBool are Boolean.
    static constexpr std::pair<std::string_view, T> kTyped[] = {
        {"Now", T::DateTime},        {"Date", T::DateTime},       {"Time", T::DateTime},
        {"DateAdd", T::DateTime},    {"DateSerial", T::DateTime}, {"TimeSerial", T::DateTime},
        {"DateValue", T::DateTime},  {"CDate", T::DateTime},      {"CCur", T::Currency},
        {"CLng", T::Long},           {"CInt", T::Integer},        {"CByte", T::Byte},
        {"CDbl", T::Double},         {"CSng", T::Single},         {"CBool", T::Boolean},
        {"CStr", T::Memo},           {"Format", T::Memo},         {"Str", T::Memo},
        {"MonthName", T::Memo},      {"WeekdayName", T::Memo},    {"FormatNumber", T::Memo},
        {"FormatCurrency", T::Memo}, {"FormatPercent", T::Memo},  {"FormatDateTime", T::Memo},
        {"IsNull", T::Boolean},      {"IsDate", T::Boolean},      {"IsNumeric", T::Boolean},
        {"IsEmpty", T::Boolean},
    };
    // This is a linear scan over the 28 pairs, returning the first equal name.
    for (const auto& [name, type] : kTyped)
        if (name == f.accessName) return type;
    return std::nullopt;
}

const char* accessOnlyFunctionReason(std::string_view name) {
    // Matching ignores case, but unlike findAccessFunction no '$' suffix is stripped, so "DSum$"
    // gets nullptr.
    for (std::string_view d : kDomainFunctions) {
        // The returned text is a string literal with static storage, so a caller may keep the
        // pointer indefinitely.
        if (equalsIgnoreCase(d, name))
            return "is a domain aggregate function of Microsoft Access itself, not of the Jet SQL engine; "
                   "write a subquery (SELECT ... FROM table WHERE ...) instead";
    }
    return nullptr;
}

// The span views the static array itself, so it stays valid for the whole run and lists the
// entries in table order.
std::span<const AccessFunctionInfo> accessFunctions() {
    return kFunctions;
}

const AccessFunctionInfo* findAccessFunction(std::string_view name) {
    // Only one trailing '$' is removed. For example, "left$" becomes "left" and matches the "Left"
    // entry, while "Left$$" keeps one '$' and matches nothing. The emptiness check keeps back()
    // from being called on an empty name.
    if (!name.empty() && name.back() == '$') name.remove_suffix(1);
    for (const AccessFunctionInfo& f : kFunctions) {
        // The result points into the static table and is never freed; nullptr means no entry
        // matched.
        if (equalsIgnoreCase(f.accessName, name)) return &f;
    }
    return nullptr;
}

}  // namespace jetsql
