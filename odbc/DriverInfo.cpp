/*
 * Answers SQLGetInfo and SQLGetFunctions queries for the driver. infoValue maps each information
 * type to an InfoValue built by one of three small helpers, one per Kind, so the caller knows
 * whether to write a string, a 16-bit or a 32-bit value. Most answers are constants; read-only
 * state, database name and engine version come from the Connection. The numeric, string and
 * time-date function masks are filtered against the names Escapes.cpp can translate, so a bit is
 * set only when the escape table has an entry for that name. implementsFunction is a plain
 * membership test over SQL_API_ ids.
 */
#include "odbc/DriverInfo.h"

#include <algorithm>
#include <map>

#include "jet/Format.h"
#include "odbc/Escapes.h"
#include "odbc/Handles.h"

namespace odbc {

namespace {

// Kind defaults to Text in InfoValue, so only the string needs setting; the numeric fields stay
// zero.
InfoValue text(std::string value) {
    InfoValue v;
    v.text = std::move(value);
    return v;
}
// For information types whose answer is a 16-bit SQLUSMALLINT.
InfoValue small(SQLUSMALLINT value) {
    InfoValue v;
    v.kind = InfoValue::Kind::Short;
    v.shortValue = value;
    return v;
}
// For information types answered as a 32-bit SQLUINTEGER, which covers most bitmasks and size
// limits below.
InfoValue whole(SQLUINTEGER value) {
    InfoValue v;
    v.kind = InfoValue::Kind::Integer;
    v.integerValue = value;
    return v;
}

// The {fn} names translated, as SQLGetInfo's bit masks.
SQLUINTEGER functionMask(const std::map<std::string, SQLUINTEGER>& bits) {
    // Starts from no bits and ORs in each entry's bit only when its name appears in
    // knownScalarFunctions, so a mapping absent from the escape table also drops out of the
    // answer. Each lookup is a linear search over that name list.
    SQLUINTEGER mask = 0;
    const auto& known = knownScalarFunctions();
    for (const auto& [name, bit] : bits)
        if (std::find(known.begin(), known.end(), name) != known.end()) mask |= bit;
    return mask;
}

// One mask shared by every character, numeric and date-time source type in the SQL_CONVERT_ cases:
// each reports it can convert to all of these types, while binary, GUID and interval sources
// answer 0.
constexpr SQLUINTEGER kConvertible = SQL_CVT_CHAR | SQL_CVT_VARCHAR | SQL_CVT_LONGVARCHAR | SQL_CVT_WCHAR |
                                     SQL_CVT_WVARCHAR | SQL_CVT_WLONGVARCHAR | SQL_CVT_INTEGER | SQL_CVT_SMALLINT |
                                     SQL_CVT_TINYINT | SQL_CVT_BIGINT | SQL_CVT_BIT | SQL_CVT_DOUBLE | SQL_CVT_FLOAT |
                                     SQL_CVT_REAL | SQL_CVT_NUMERIC | SQL_CVT_DECIMAL | SQL_CVT_TIMESTAMP |
                                     SQL_CVT_DATE | SQL_CVT_TIME;

}  // namespace

// Any type without a case yields nullopt; connection is consulted only for read-only state,
// database name and engine version.
std::optional<InfoValue> infoValue(SQLUSMALLINT type, const Connection& connection) {
    switch (type) {
        case SQL_ACCESSIBLE_PROCEDURES:
        case SQL_ACCESSIBLE_TABLES:
        case SQL_COLUMN_ALIAS:
        case SQL_EXPRESSIONS_IN_ORDERBY:
        case SQL_MULTIPLE_ACTIVE_TXN:
        case SQL_OUTER_JOINS:
        case SQL_PROCEDURES:
            // Single-character "Y" and "N" strings are the form SQLGetInfo uses for yes-or-no
            // information types.
            return text("Y");
        case SQL_CATALOG_NAME:
        case SQL_DESCRIBE_PARAMETER:
        case SQL_INTEGRITY:
        case SQL_LIKE_ESCAPE_CLAUSE:
        case SQL_MAX_ROW_SIZE_INCLUDES_LONG:
        case SQL_MULT_RESULT_SETS:
        case SQL_NEED_LONG_DATA_LEN:
        case SQL_ORDER_BY_COLUMNS_IN_SELECT:
        case SQL_ROW_UPDATES:
            return text("N");
        case SQL_DATA_SOURCE_READ_ONLY:
            // Follows the open connection rather than a constant.
            return text(connection.readOnly() ? "Y" : "N");
        case SQL_CATALOG_NAME_SEPARATOR:
        case SQL_CATALOG_TERM:
        case SQL_COLLATION_SEQ:
        case SQL_DATA_SOURCE_NAME:
        case SQL_KEYWORDS:
        case SQL_SCHEMA_TERM:
            // Catalog separator and term are empty to match SQL_CATALOG_NAME answering "N"; no
            // extra keywords or collation sequence are reported.
            return text("");
        case SQL_DATABASE_NAME:
            return text(connection.databaseName());
        case SQL_DBMS_NAME:
        case SQL_SERVER_NAME:
            return text("ACCESS");
        case SQL_DBMS_VER: {
            // Before a connection exists there is no engine to ask, so the Jet 4 version string is
            // reported.
            if (!connection.connected()) return text("04.00.0000");
            // session() needs a non-const Connection, hence the const_cast on the const reference
            // passed in.
            const jet::JetVersion v = const_cast<Connection&>(connection).session().engine().version();
            // Jet3 gives "03.50.0000", Jet4 "04.00.0000", and any other version falls through to
            // "12.00.0000".
            return text(v == jet::JetVersion::Jet3 ? "03.50.0000" : v == jet::JetVersion::Jet4 ? "04.00.0000" : "12.00.0000");
        }
        case SQL_DRIVER_NAME:
            return text("libkavroodbc.so");
        case SQL_DRIVER_ODBC_VER:
            return text("03.51");
        case SQL_DRIVER_VER:
            return text("01.00.0000");
        case SQL_IDENTIFIER_QUOTE_CHAR:
            return text("`");
        case SQL_PROCEDURE_TERM:
            return text("QUERY");
        case SQL_SEARCH_PATTERN_ESCAPE:
            // Backslash is the escape character for search patterns passed to catalog functions
            // such as SQLTables.
            return text("\\");
        case SQL_SPECIAL_CHARACTERS:
            return text("~@#$%^&*_-+=\\}{\"';:?/><,.![]|");
        case SQL_TABLE_TERM:
            return text("TABLE");
        case SQL_USER_NAME:
            return text("admin");
        case SQL_XOPEN_CLI_YEAR:
            return text("1995");

        // For the length and count limits in this group, 0 is ODBC's way of saying there is no
        // fixed limit or it is unknown; for SQL_CATALOG_LOCATION it means catalogs are not
        // supported.
        case SQL_ACTIVE_ENVIRONMENTS:
        case SQL_CATALOG_LOCATION:
        case SQL_MAX_CATALOG_NAME_LEN:
        case SQL_MAX_CONCURRENT_ACTIVITIES:
        case SQL_MAX_DRIVER_CONNECTIONS:
        case SQL_MAX_SCHEMA_NAME_LEN:
        case SQL_MAX_USER_NAME_LEN:
            return small(0);
        case SQL_CONCAT_NULL_BEHAVIOR:
            // Concatenating NULL with a non-NULL value yields the non-NULL value.
            return small(SQL_CB_NON_NULL);
        case SQL_CORRELATION_NAME:
            return small(SQL_CN_ANY);
        case SQL_CURSOR_COMMIT_BEHAVIOR:
        case SQL_CURSOR_ROLLBACK_BEHAVIOR:
            // Cursors stay open and positioned across both commit and rollback.
            return small(SQL_CB_PRESERVE);
        case SQL_FILE_USAGE:
            return small(SQL_FILE_NOT_SUPPORTED);
        case SQL_GROUP_BY:
            // The GROUP BY list must contain every non-aggregated column of the select list.
            return small(SQL_GB_GROUP_BY_CONTAINS_SELECT);
        case SQL_IDENTIFIER_CASE:
        case SQL_QUOTED_IDENTIFIER_CASE:
            // Identifiers, quoted or not, are case-insensitive and stored in mixed case.
            return small(SQL_IC_MIXED);
        case SQL_MAX_COLUMN_NAME_LEN:
        case SQL_MAX_CURSOR_NAME_LEN:
        case SQL_MAX_IDENTIFIER_LEN:
        case SQL_MAX_PROCEDURE_NAME_LEN:
        case SQL_MAX_TABLE_NAME_LEN:
            // Every name-length limit is 64 characters.
            return small(64);
        case SQL_MAX_COLUMNS_IN_GROUP_BY:
        case SQL_MAX_COLUMNS_IN_INDEX:
        case SQL_MAX_COLUMNS_IN_ORDER_BY:
            // Group-by, index and order-by lists each allow at most 10 columns.
            return small(10);
        case SQL_MAX_COLUMNS_IN_SELECT:
        case SQL_MAX_COLUMNS_IN_TABLE:
            return small(255);
        case SQL_MAX_TABLES_IN_SELECT:
            return small(32);
        case SQL_NON_NULLABLE_COLUMNS:
            return small(SQL_NNC_NON_NULL);
        case SQL_NULL_COLLATION:
            return small(SQL_NC_LOW);
        case SQL_TXN_CAPABLE:
            // Transactions may hold both data-manipulation and data-definition statements.
            return small(SQL_TC_ALL);
        case SQL_ODBC_API_CONFORMANCE:
            return small(SQL_OAC_LEVEL1);
        case SQL_ODBC_SAG_CLI_CONFORMANCE:
            return small(SQL_OSCC_COMPLIANT);
        case SQL_ODBC_SQL_CONFORMANCE:
            return small(SQL_OSC_MINIMUM);

        case SQL_AGGREGATE_FUNCTIONS:
            return whole(SQL_AF_ALL | SQL_AF_AVG | SQL_AF_COUNT | SQL_AF_DISTINCT | SQL_AF_MAX | SQL_AF_MIN | SQL_AF_SUM);
        case SQL_ALTER_TABLE:
            return whole(SQL_AT_ADD_COLUMN_SINGLE | SQL_AT_DROP_COLUMN_RESTRICT | SQL_AT_ADD_TABLE_CONSTRAINT);
        case SQL_ASYNC_MODE:
            return whole(SQL_AM_NONE);
        case SQL_ASYNC_DBC_FUNCTIONS:
            return whole(SQL_ASYNC_DBC_NOT_CAPABLE);
        case SQL_ALTER_DOMAIN:
        case SQL_BATCH_ROW_COUNT:
        case SQL_BATCH_SUPPORT:
        case SQL_BOOKMARK_PERSISTENCE:
        case SQL_CATALOG_USAGE:
        case SQL_CREATE_ASSERTION:
        case SQL_CREATE_CHARACTER_SET:
        case SQL_CREATE_COLLATION:
        case SQL_CREATE_DOMAIN:
        case SQL_CREATE_SCHEMA:
        case SQL_CREATE_TRANSLATION:
        case SQL_DROP_ASSERTION:
        case SQL_DROP_CHARACTER_SET:
        case SQL_DROP_COLLATION:
        case SQL_DROP_DOMAIN:
        case SQL_DROP_SCHEMA:
        case SQL_DROP_TRANSLATION:
        case SQL_DYNAMIC_CURSOR_ATTRIBUTES1:
        case SQL_DYNAMIC_CURSOR_ATTRIBUTES2:
        case SQL_INFO_SCHEMA_VIEWS:
        case SQL_KEYSET_CURSOR_ATTRIBUTES1:
        case SQL_KEYSET_CURSOR_ATTRIBUTES2:
        case SQL_LOCK_TYPES:
        case SQL_MAX_ASYNC_CONCURRENT_STATEMENTS:
        case SQL_MAX_BINARY_LITERAL_LEN:
        case SQL_POS_OPERATIONS:
        case SQL_POSITIONED_STATEMENTS:
        case SQL_SCHEMA_USAGE:
        case SQL_SQL92_FOREIGN_KEY_DELETE_RULE:
        case SQL_SQL92_FOREIGN_KEY_UPDATE_RULE:
        case SQL_SQL92_GRANT:
        case SQL_SQL92_REVOKE:
        case SQL_STATIC_SENSITIVITY:
        case SQL_CONVERT_BINARY:
        case SQL_CONVERT_VARBINARY:
        case SQL_CONVERT_LONGVARBINARY:
        case SQL_CONVERT_GUID:
        case SQL_CONVERT_INTERVAL_DAY_TIME:
        case SQL_CONVERT_INTERVAL_YEAR_MONTH:
            // Every information type in this group reports no support: an empty bitmask, or zero
            // where the answer is a count or length.
            return whole(0);
        case SQL_CONVERT_BIGINT:
        case SQL_CONVERT_BIT:
        case SQL_CONVERT_CHAR:
        case SQL_CONVERT_DATE:
        case SQL_CONVERT_DECIMAL:
        case SQL_CONVERT_DOUBLE:
        case SQL_CONVERT_FLOAT:
        case SQL_CONVERT_INTEGER:
        case SQL_CONVERT_LONGVARCHAR:
        case SQL_CONVERT_NUMERIC:
        case SQL_CONVERT_REAL:
        case SQL_CONVERT_SMALLINT:
        case SQL_CONVERT_TIME:
        case SQL_CONVERT_TIMESTAMP:
        case SQL_CONVERT_TINYINT:
        case SQL_CONVERT_VARCHAR:
        case SQL_CONVERT_WCHAR:
        case SQL_CONVERT_WLONGVARCHAR:
        case SQL_CONVERT_WVARCHAR:
            return whole(kConvertible);
        case SQL_CONVERT_FUNCTIONS:
            // Only the CONVERT form is offered, which the {fn CONVERT} mapping in Escapes.cpp
            // rewrites to an Access conversion function.
            return whole(SQL_FN_CVT_CONVERT);
        case SQL_CREATE_TABLE:
            return whole(SQL_CT_CREATE_TABLE | SQL_CT_COLUMN_CONSTRAINT | SQL_CT_TABLE_CONSTRAINT);
        case SQL_CREATE_VIEW:
            return whole(SQL_CV_CREATE_VIEW);
        case SQL_CURSOR_SENSITIVITY:
            return whole(SQL_UNSPECIFIED);
        case SQL_DATETIME_LITERALS:
            return whole(SQL_DL_SQL92_DATE | SQL_DL_SQL92_TIME | SQL_DL_SQL92_TIMESTAMP);
        case SQL_DDL_INDEX:
            return whole(SQL_DI_CREATE_INDEX | SQL_DI_DROP_INDEX);
        case SQL_DEFAULT_TXN_ISOLATION:
        case SQL_TXN_ISOLATION_OPTION:
            // Read-committed is both the default and the only isolation level offered.
            return whole(SQL_TXN_READ_COMMITTED);
        case SQL_DROP_TABLE:
            return whole(SQL_DT_DROP_TABLE);
        case SQL_DROP_VIEW:
            return whole(SQL_DV_DROP_VIEW);
        case SQL_FETCH_DIRECTION:
            return whole(SQL_FD_FETCH_NEXT | SQL_FD_FETCH_FIRST | SQL_FD_FETCH_LAST | SQL_FD_FETCH_PRIOR |
                         SQL_FD_FETCH_ABSOLUTE | SQL_FD_FETCH_RELATIVE);
        case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES1:
            // Forward-only cursors advertise only SQL_CA1_NEXT, while static cursors below add
            // absolute and relative positioning.
            return whole(SQL_CA1_NEXT);
        case SQL_FORWARD_ONLY_CURSOR_ATTRIBUTES2:
            return whole(SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_MAX_ROWS_SELECT);
        case SQL_STATIC_CURSOR_ATTRIBUTES1:
            return whole(SQL_CA1_NEXT | SQL_CA1_ABSOLUTE | SQL_CA1_RELATIVE);
        case SQL_STATIC_CURSOR_ATTRIBUTES2:
            return whole(SQL_CA2_READ_ONLY_CONCURRENCY | SQL_CA2_CRC_EXACT);
        case SQL_GETDATA_EXTENSIONS:
            // SQLGetData may be used on any column, in any order, and on bound columns too.
            return whole(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BOUND);
        case SQL_INDEX_KEYWORDS:
            return whole(SQL_IK_ASC | SQL_IK_DESC);
        case SQL_INSERT_STATEMENT:
            return whole(SQL_IS_INSERT_LITERALS | SQL_IS_INSERT_SEARCHED);
        case SQL_MAX_CHAR_LITERAL_LEN:
            return whole(255);
        case SQL_MAX_INDEX_SIZE:
            return whole(255);
        case SQL_MAX_ROW_SIZE:
            return whole(4052);
        case SQL_MAX_STATEMENT_LEN:
            return whole(65000);
        case SQL_NUMERIC_FUNCTIONS:
            // Each listed ODBC name contributes its bit only if the escape table maps it; FLOOR
            // and CEILING, for example, both have entries there, so both bits are set.
            return whole(functionMask({{"ABS", SQL_FN_NUM_ABS}, {"ATAN", SQL_FN_NUM_ATAN}, {"CEILING", SQL_FN_NUM_CEILING},
                                       {"COS", SQL_FN_NUM_COS}, {"EXP", SQL_FN_NUM_EXP}, {"FLOOR", SQL_FN_NUM_FLOOR},
                                       {"LOG", SQL_FN_NUM_LOG}, {"MOD", SQL_FN_NUM_MOD}, {"PI", SQL_FN_NUM_PI},
                                       {"POWER", SQL_FN_NUM_POWER}, {"RAND", SQL_FN_NUM_RAND}, {"ROUND", SQL_FN_NUM_ROUND},
                                       {"SIGN", SQL_FN_NUM_SIGN}, {"SIN", SQL_FN_NUM_SIN}, {"SQRT", SQL_FN_NUM_SQRT},
                                       {"TAN", SQL_FN_NUM_TAN}}));
        case SQL_STRING_FUNCTIONS:
            // LOCATE carries two bits at once because its mapping accepts both the two-argument
            // and the three-argument form.
            return whole(functionMask({{"ASCII", SQL_FN_STR_ASCII}, {"CHAR", SQL_FN_STR_CHAR}, {"CONCAT", SQL_FN_STR_CONCAT},
                                       {"LCASE", SQL_FN_STR_LCASE}, {"LEFT", SQL_FN_STR_LEFT}, {"LENGTH", SQL_FN_STR_LENGTH},
                                       {"LOCATE", SQL_FN_STR_LOCATE | SQL_FN_STR_LOCATE_2}, {"LTRIM", SQL_FN_STR_LTRIM},
                                       {"REPLACE", SQL_FN_STR_REPLACE}, {"RIGHT", SQL_FN_STR_RIGHT},
                                       {"RTRIM", SQL_FN_STR_RTRIM}, {"SPACE", SQL_FN_STR_SPACE},
                                       {"SUBSTRING", SQL_FN_STR_SUBSTRING}, {"UCASE", SQL_FN_STR_UCASE},
                                       {"CHAR_LENGTH", SQL_FN_STR_CHAR_LENGTH},
                                       {"CHARACTER_LENGTH", SQL_FN_STR_CHARACTER_LENGTH},
                                       {"OCTET_LENGTH", SQL_FN_STR_OCTET_LENGTH}}));
        case SQL_SYSTEM_FUNCTIONS:
            // These bits are fixed rather than passed through functionMask; the escape table's
            // DATABASE, USER and IFNULL entries are the functions they stand for.
            return whole(SQL_FN_SYS_DBNAME | SQL_FN_SYS_USERNAME | SQL_FN_SYS_IFNULL);
        case SQL_TIMEDATE_FUNCTIONS:
            // The three CURRENT_ names are in the escape table, which also lets them be written
            // without parentheses.
            return whole(functionMask(
                {{"CURDATE", SQL_FN_TD_CURDATE}, {"CURTIME", SQL_FN_TD_CURTIME}, {"NOW", SQL_FN_TD_NOW},
                 {"DAYNAME", SQL_FN_TD_DAYNAME}, {"DAYOFMONTH", SQL_FN_TD_DAYOFMONTH}, {"DAYOFWEEK", SQL_FN_TD_DAYOFWEEK},
                 {"DAYOFYEAR", SQL_FN_TD_DAYOFYEAR}, {"HOUR", SQL_FN_TD_HOUR}, {"MINUTE", SQL_FN_TD_MINUTE},
                 {"MONTH", SQL_FN_TD_MONTH}, {"MONTHNAME", SQL_FN_TD_MONTHNAME}, {"QUARTER", SQL_FN_TD_QUARTER},
                 {"SECOND", SQL_FN_TD_SECOND}, {"WEEK", SQL_FN_TD_WEEK}, {"YEAR", SQL_FN_TD_YEAR},
                 {"TIMESTAMPADD", SQL_FN_TD_TIMESTAMPADD}, {"TIMESTAMPDIFF", SQL_FN_TD_TIMESTAMPDIFF},
                 {"CURRENT_DATE", SQL_FN_TD_CURRENT_DATE}, {"CURRENT_TIME", SQL_FN_TD_CURRENT_TIME},
                 {"CURRENT_TIMESTAMP", SQL_FN_TD_CURRENT_TIMESTAMP}}));
        case SQL_TIMEDATE_ADD_INTERVALS:
        case SQL_TIMEDATE_DIFF_INTERVALS:
            // Add and diff report the same eight intervals; SQL_FN_TSI_FRAC_SECOND is left out,
            // matching intervalOf refusing SQL_TSI_FRAC_SECOND.
            return whole(SQL_FN_TSI_SECOND | SQL_FN_TSI_MINUTE | SQL_FN_TSI_HOUR | SQL_FN_TSI_DAY | SQL_FN_TSI_WEEK |
                         SQL_FN_TSI_MONTH | SQL_FN_TSI_QUARTER | SQL_FN_TSI_YEAR);
        case SQL_ODBC_INTERFACE_CONFORMANCE:
            return whole(SQL_OIC_CORE);
        case SQL_OJ_CAPABILITIES:
            return whole(SQL_OJ_LEFT | SQL_OJ_RIGHT | SQL_OJ_NOT_ORDERED | SQL_OJ_ALL_COMPARISON_OPS);
        case SQL_PARAM_ARRAY_ROW_COUNTS:
            return whole(SQL_PARC_NO_BATCH);
        case SQL_PARAM_ARRAY_SELECTS:
            return whole(SQL_PAS_NO_SELECT);
        case SQL_SCROLL_CONCURRENCY:
            return whole(SQL_SCCO_READ_ONLY);
        case SQL_SCROLL_OPTIONS:
            // Forward-only and static are the two cursor kinds whose attribute masks are filled in
            // above; keyset and dynamic report 0.
            return whole(SQL_SO_FORWARD_ONLY | SQL_SO_STATIC);
        case SQL_SQL_CONFORMANCE:
            return whole(SQL_SC_SQL92_ENTRY);
        case SQL_SQL92_DATETIME_FUNCTIONS:
            return whole(SQL_SDF_CURRENT_DATE | SQL_SDF_CURRENT_TIME | SQL_SDF_CURRENT_TIMESTAMP);
        case SQL_SQL92_NUMERIC_VALUE_FUNCTIONS:
            return whole(SQL_SNVF_CHAR_LENGTH | SQL_SNVF_CHARACTER_LENGTH | SQL_SNVF_OCTET_LENGTH);
        case SQL_SQL92_PREDICATES:
            return whole(SQL_SP_BETWEEN | SQL_SP_COMPARISON | SQL_SP_EXISTS | SQL_SP_IN | SQL_SP_ISNOTNULL |
                         SQL_SP_ISNULL | SQL_SP_LIKE | SQL_SP_QUANTIFIED_COMPARISON);
        case SQL_SQL92_RELATIONAL_JOIN_OPERATORS:
            return whole(SQL_SRJO_INNER_JOIN | SQL_SRJO_LEFT_OUTER_JOIN | SQL_SRJO_RIGHT_OUTER_JOIN);
        case SQL_SQL92_ROW_VALUE_CONSTRUCTOR:
            return whole(SQL_SRVC_VALUE_EXPRESSION | SQL_SRVC_NULL);
        case SQL_SQL92_STRING_FUNCTIONS:
            return whole(SQL_SSF_LOWER | SQL_SSF_UPPER | SQL_SSF_TRIM_LEADING | SQL_SSF_TRIM_TRAILING);
        case SQL_SQL92_VALUE_EXPRESSIONS:
            return whole(SQL_SVE_CASE);
        case SQL_STANDARD_CLI_CONFORMANCE:
            return whole(SQL_SCC_XOPEN_CLI_VERSION1);
        case SQL_SUBQUERIES:
            return whole(SQL_SQ_CORRELATED_SUBQUERIES | SQL_SQ_COMPARISON | SQL_SQ_EXISTS | SQL_SQ_IN |
                         SQL_SQ_QUANTIFIED);
        case SQL_UNION:
            return whole(SQL_U_UNION | SQL_U_UNION_ALL);
        case SQL_DTC_TRANSITION_COST:
            return whole(0);
        default:
            // Any type without a case above lands here.
            return std::nullopt;
    }
}

// True only for the SQL_API_ ids listed; anything else, such as the descriptor calls or SQLSetPos,
// is reported as not implemented.
bool implementsFunction(SQLUSMALLINT function) {
    switch (function) {
        case SQL_API_SQLALLOCHANDLE:
        case SQL_API_SQLBINDCOL:
        case SQL_API_SQLBINDPARAMETER:
        case SQL_API_SQLCANCEL:
        case SQL_API_SQLCLOSECURSOR:
        case SQL_API_SQLCOLATTRIBUTE:
        case SQL_API_SQLCOLUMNS:
        case SQL_API_SQLCONNECT:
        case SQL_API_SQLDESCRIBECOL:
        case SQL_API_SQLDESCRIBEPARAM:
        case SQL_API_SQLDISCONNECT:
        case SQL_API_SQLDRIVERCONNECT:
        case SQL_API_SQLENDTRAN:
        case SQL_API_SQLEXECDIRECT:
        case SQL_API_SQLEXECUTE:
        case SQL_API_SQLFETCH:
        case SQL_API_SQLFETCHSCROLL:
        case SQL_API_SQLFOREIGNKEYS:
        case SQL_API_SQLFREEHANDLE:
        case SQL_API_SQLFREESTMT:
        case SQL_API_SQLGETCONNECTATTR:
        case SQL_API_SQLGETCURSORNAME:
        case SQL_API_SQLGETDATA:
        case SQL_API_SQLGETDIAGFIELD:
        case SQL_API_SQLGETDIAGREC:
        case SQL_API_SQLGETENVATTR:
        case SQL_API_SQLGETFUNCTIONS:
        case SQL_API_SQLGETINFO:
        case SQL_API_SQLGETSTMTATTR:
        case SQL_API_SQLGETTYPEINFO:
        case SQL_API_SQLMORERESULTS:
        case SQL_API_SQLNATIVESQL:
        case SQL_API_SQLNUMPARAMS:
        case SQL_API_SQLNUMRESULTCOLS:
        case SQL_API_SQLPARAMDATA:
        case SQL_API_SQLPREPARE:
        case SQL_API_SQLPRIMARYKEYS:
        case SQL_API_SQLPROCEDURECOLUMNS:
        case SQL_API_SQLPROCEDURES:
        case SQL_API_SQLPUTDATA:
        case SQL_API_SQLROWCOUNT:
        case SQL_API_SQLSETCONNECTATTR:
        case SQL_API_SQLSETCURSORNAME:
        case SQL_API_SQLSETENVATTR:
        case SQL_API_SQLSETSTMTATTR:
        case SQL_API_SQLSPECIALCOLUMNS:
        case SQL_API_SQLSTATISTICS:
        case SQL_API_SQLTABLES:
            return true;
        default:
            return false;
    }
}

}  // namespace odbc
