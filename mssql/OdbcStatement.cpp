#include "mssql/OdbcStatement.h"

#include "mssql/OdbcDiagnostics.h"
#include "mssql/Utf16.h"

#include <sqlext.h>
#include <sqlucode.h>

namespace kavro::mssql {
namespace {

constexpr std::size_t kNameChars = 256;
constexpr std::size_t kChunkChars = 4096;

ColumnKind kindOf(SQLSMALLINT type) {
    switch (type) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
            return ColumnKind::Integer;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            return ColumnKind::Decimal;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            return ColumnKind::Float;
        case SQL_BIT:
            return ColumnKind::Boolean;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
        case SQL_WLONGVARCHAR:
            return ColumnKind::Text;
        case SQL_TYPE_DATE:
            return ColumnKind::Date;
        case SQL_TYPE_TIME:
            return ColumnKind::Time;
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATETIME:
            return ColumnKind::DateTime;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return ColumnKind::Binary;
        case SQL_GUID:
            return ColumnKind::Guid;
        default:
            return ColumnKind::Other;
    }
}

}  // namespace

OdbcStatement::OdbcStatement(SQLHDBC dbc, const std::string& server, int queryTimeoutSeconds,
                             const std::string& product)
    : server_(server), product_(product) {
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt_)))
        throw errorFrom(server_, SQL_HANDLE_DBC, dbc, "cannot make an ODBC statement", product_);
    SQLSetStmtAttr(stmt_, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
    if (queryTimeoutSeconds > 0)
        SQLSetStmtAttr(stmt_, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeoutSeconds)), 0);
}

OdbcStatement::~OdbcStatement() {
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void OdbcStatement::fail(const std::string& what) {
    throw errorFrom(server_, SQL_HANDLE_STMT, stmt_, what, product_);
}

void OdbcStatement::run(std::string_view sql) {
    std::u16string text = toUtf16(sql);
    std::vector<SQLWCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    SQLRETURN rc = SQLExecDirectW(stmt_, wide.data(), static_cast<SQLINTEGER>(text.size()));
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) fail("the statement failed");
    if (rc == SQL_NEED_DATA) fail("the statement asks for parameters");
}

bool OdbcStatement::nextResult() {
    SQLRETURN rc = SQLMoreResults(stmt_);
    if (rc == SQL_NO_DATA) return false;
    if (!SQL_SUCCEEDED(rc)) fail("the statement failed");
    return true;
}

bool OdbcStatement::hasColumns() {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &count))) fail("cannot read the result's columns");
    return count > 0;
}

std::int64_t OdbcStatement::rowCount() {
    SQLLEN count = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(stmt_, &count))) return -1;
    return count;
}

std::vector<ResultColumn> OdbcStatement::describeColumns() {
    SQLSMALLINT count = 0;
    SQLNumResultCols(stmt_, &count);
    std::vector<ResultColumn> columns;
    for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
        SQLWCHAR name[kNameChars] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(stmt_, i, name, kNameChars, &nameLength, &type, &size, &digits, &nullable)))
            fail("cannot describe column " + std::to_string(i));
        std::u16string text(name, name + std::min<std::size_t>(static_cast<std::size_t>(nameLength), kNameChars - 1));
        columns.push_back({toUtf8(text), type, kindOf(type), static_cast<std::size_t>(size), nullable != SQL_NO_NULLS});
    }
    return columns;
}

Cell OdbcStatement::readCell(SQLUSMALLINT column) {
    if (utf8_) return readUtf8Cell(column);
    std::vector<SQLWCHAR> buffer(kChunkChars + 1);
    std::u16string text;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc = SQLGetData(stmt_, column, SQL_C_WCHAR, buffer.data(),
                                  static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail("cannot read column " + std::to_string(column));
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        // A truncated chunk fills the buffer but for its terminator; more follows.
        bool truncated =
            rc == SQL_SUCCESS_WITH_INFO &&
            (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR) > kChunkChars);
        std::size_t chars = truncated ? kChunkChars : static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
        text.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(chars));
        if (!truncated) break;
    }
    return toUtf8(text);
}

Cell OdbcStatement::readUtf8Cell(SQLUSMALLINT column) {
    std::vector<char> buffer(kChunkChars + 1);
    std::string text;
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN rc =
            SQLGetData(stmt_, column, SQL_C_CHAR, buffer.data(), static_cast<SQLLEN>(buffer.size()), &indicator);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail("cannot read column " + std::to_string(column));
        if (indicator == SQL_NULL_DATA) return std::nullopt;
        bool truncated = rc == SQL_SUCCESS_WITH_INFO &&
                         (indicator == SQL_NO_TOTAL || static_cast<std::size_t>(indicator) > kChunkChars);
        std::size_t bytes = truncated ? kChunkChars : static_cast<std::size_t>(indicator);
        text.append(buffer.data(), bytes);
        if (!truncated) break;
    }
    return text;
}

QueryResult OdbcStatement::readResultSet() {
    QueryResult result;
    readRows([&result](const std::vector<ResultColumn>& columns, std::vector<Cell>& row) {
        if (result.columns.empty()) result.columns = columns;
        result.rows.push_back(std::move(row));
    });
    if (result.columns.empty()) result.columns = describeColumns();
    return result;
}

void OdbcStatement::readRows(const std::function<void(const std::vector<ResultColumn>&, std::vector<Cell>&)>& row) {
    const std::vector<ResultColumn> columns = describeColumns();
    const auto count = static_cast<SQLUSMALLINT>(columns.size());
    std::vector<Cell> cells;
    for (;;) {
        SQLRETURN rc = SQLFetch(stmt_);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) fail("cannot read a row");
        cells.clear();
        cells.reserve(count);
        for (SQLUSMALLINT c = 1; c <= count; ++c) cells.push_back(readCell(c));
        row(columns, cells);
    }
}

}  // namespace kavro::mssql
