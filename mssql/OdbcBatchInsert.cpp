#include "mssql/OdbcBatchInsert.h"

#include "mssql/OdbcDiagnostics.h"
#include "mssql/Utf16.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>

namespace kavro::mssql {
namespace {

// Staged values past this many bytes are sent even when the batch is not
// full, so that long memo or binary values do not pile up.
constexpr std::size_t kStagedBytesLimit = 16 * 1024 * 1024;
// Above this many characters (bytes for binary) a value is bound as a long one.
constexpr std::size_t kLongValue = 4000;

// Lays the first `rows` values out at one width (the longest value plus
// `terminator` zero units) in `buffer`, as column-wise binding reads them;
// returns the width without the terminator.
template <typename Values, typename Unit>
std::size_t packRows(const Values& values, const std::vector<SQLLEN>& indicators, std::size_t rows,
                     std::size_t terminator, std::vector<Unit>& buffer) {
    std::size_t width = 1;
    for (std::size_t r = 0; r < rows; ++r)
        if (indicators[r] != SQL_NULL_DATA) width = std::max(width, values[r].size());
    const std::size_t stride = width + terminator;
    buffer.assign(stride * rows, 0);
    for (std::size_t r = 0; r < rows; ++r)
        if (indicators[r] != SQL_NULL_DATA)
            std::copy(values[r].begin(), values[r].end(), buffer.begin() + static_cast<std::ptrdiff_t>(r * stride));
    return width;
}

}  // namespace

struct OdbcBatchInsert::Staged {
    struct Column {
        std::vector<SQLLEN> indicators;
        std::vector<std::int64_t> integers;
        std::vector<double> doubles;
        std::vector<std::u16string> texts;
        std::vector<std::string> utf8Texts;
        std::vector<std::vector<std::uint8_t>> bytes;
        // What is bound for text and binary: each row's value at a fixed width.
        std::vector<SQLWCHAR> wideBuffer;
        std::vector<std::uint8_t> byteBuffer;
    };
    std::vector<Column> columns;
    std::size_t rows = 0;  // closed rows
    std::size_t bytes = 0;
    // The longest value staged: column-wise binding lays every row of a
    // column out at its longest value's width.
    std::size_t widest = 0;
};

struct OdbcBatchInsert::Statement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    std::size_t arraySize = 1;
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;
    ~Statement() {
        if (handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
};

OdbcBatchInsert::OdbcBatchInsert(OdbcSession& session, std::string table, const std::string& sql,
                                 std::vector<ParameterKind> kinds, std::size_t batchRows)
    : session_(session),
      table_(std::move(table)),
      kinds_(std::move(kinds)),
      batchRows_(std::max<std::size_t>(batchRows, 1)),
      utf8_(session.utf8Text()),
      staged_(std::make_unique<Staged>()),
      statement_(std::make_unique<Statement>()) {
    SQLHDBC dbc = session_.connectionHandle();
    const std::string& server = session_.serverName();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement_->handle)))
        throw errorFrom(server, SQL_HANDLE_DBC, dbc, "cannot make an ODBC statement", session_.product());
    SQLHSTMT stmt = statement_->handle;
    SQLSetStmtAttr(stmt, SQL_ATTR_NOSCAN, reinterpret_cast<SQLPOINTER>(SQL_NOSCAN_ON), 0);
    std::u16string text = toUtf16(sql);
    std::vector<SQLWCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    if (!SQL_SUCCEEDED(SQLPrepareW(stmt, wide.data(), static_cast<SQLINTEGER>(text.size()))))
        throw errorFrom(server, SQL_HANDLE_STMT, stmt, "cannot prepare the insert into table " + table_,
                        session_.product());

    // A driver without parameter arrays refuses the size or lowers it to one.
    SQLULEN granted = 1;
    if (SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE,
                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(batchRows_)), 0)))
        SQLGetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr);
    statement_->arraySize = std::max<SQLULEN>(granted, 1);
    statement_->statuses.resize(batchRows_);
    if (statement_->arraySize > 1) {
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, statement_->statuses.data(), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &statement_->processed, 0);
    }

    staged_->columns.resize(kinds_.size());
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        Staged::Column& column = staged_->columns[i];
        column.indicators.assign(batchRows_, SQL_NULL_DATA);
        switch (kinds_[i]) {
            case ParameterKind::Integer:
                column.integers.assign(batchRows_, 0);
                break;
            case ParameterKind::Double:
                column.doubles.assign(batchRows_, 0);
                break;
            case ParameterKind::Text:
                if (!utf8_)
                    column.texts.resize(batchRows_);
                else
                    column.utf8Texts.resize(batchRows_);
                break;
            case ParameterKind::Binary:
                column.bytes.resize(batchRows_);
                break;
        }
    }
}

OdbcBatchInsert::~OdbcBatchInsert() = default;

void OdbcBatchInsert::setNull(std::size_t parameter) {
    staged_->columns.at(parameter).indicators[staged_->rows] = SQL_NULL_DATA;
}

void OdbcBatchInsert::setInteger(std::size_t parameter, std::int64_t value) {
    Staged::Column& column = staged_->columns.at(parameter);
    column.integers.at(staged_->rows) = value;
    column.indicators[staged_->rows] = 0;
}

void OdbcBatchInsert::setDouble(std::size_t parameter, double value) {
    Staged::Column& column = staged_->columns.at(parameter);
    column.doubles.at(staged_->rows) = value;
    column.indicators[staged_->rows] = 0;
}

void OdbcBatchInsert::setText(std::size_t parameter, std::string_view utf8) {
    Staged::Column& column = staged_->columns.at(parameter);
    if (utf8_) {
        column.utf8Texts.at(staged_->rows).assign(utf8);
        column.indicators[staged_->rows] = static_cast<SQLLEN>(utf8.size());
        staged_->bytes += utf8.size();
        staged_->widest = std::max(staged_->widest, utf8.size());
        return;
    }
    std::u16string& slot = column.texts.at(staged_->rows);
    slot = toUtf16(utf8);
    column.indicators[staged_->rows] = static_cast<SQLLEN>(slot.size() * sizeof(SQLWCHAR));
    staged_->bytes += slot.size() * sizeof(SQLWCHAR);
    staged_->widest = std::max(staged_->widest, slot.size() * sizeof(SQLWCHAR));
}

void OdbcBatchInsert::setBinary(std::size_t parameter, std::span<const std::uint8_t> bytes) {
    Staged::Column& column = staged_->columns.at(parameter);
    column.bytes.at(staged_->rows).assign(bytes.begin(), bytes.end());
    column.indicators[staged_->rows] = static_cast<SQLLEN>(bytes.size());
    staged_->bytes += bytes.size();
    staged_->widest = std::max(staged_->widest, bytes.size());
}

void OdbcBatchInsert::endRow() {
    ++staged_->rows;
    if (staged_->rows >= batchRows_ || staged_->bytes >= kStagedBytesLimit ||
        staged_->widest * staged_->rows >= kStagedBytesLimit) {
        flush();
        return;
    }
    for (Staged::Column& column : staged_->columns) column.indicators[staged_->rows] = SQL_NULL_DATA;
}

void OdbcBatchInsert::flush() {
    if (staged_->rows == 0) return;
    if (statement_->arraySize > 1) {
        execute();
    } else {
        // One row at a time: move each staged row to the front and send it.
        const std::size_t rows = staged_->rows;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0) {
                for (Staged::Column& column : staged_->columns) {
                    column.indicators[0] = column.indicators[r];
                    if (!column.integers.empty()) column.integers[0] = column.integers[r];
                    if (!column.doubles.empty()) column.doubles[0] = column.doubles[r];
                    if (!column.texts.empty()) column.texts[0] = std::move(column.texts[r]);
                    if (!column.utf8Texts.empty()) column.utf8Texts[0] = std::move(column.utf8Texts[r]);
                    if (!column.bytes.empty()) column.bytes[0] = std::move(column.bytes[r]);
                }
            }
            staged_->rows = 1;
            execute();
        }
    }
    staged_->rows = 0;
    staged_->bytes = 0;
    staged_->widest = 0;
    for (Staged::Column& column : staged_->columns) column.indicators[0] = SQL_NULL_DATA;
}

void OdbcBatchInsert::execute() {
    SQLHSTMT stmt = statement_->handle;
    const std::size_t rows = staged_->rows;
    const std::string& server = session_.serverName();
    if (statement_->arraySize > 1)
        SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0);
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
        Staged::Column& column = staged_->columns[i];
        const auto number = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        switch (kinds_[i]) {
            case ParameterKind::Integer:
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                      column.integers.data(), 0, column.indicators.data());
                break;
            case ParameterKind::Double:
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                      column.doubles.data(), 0, column.indicators.data());
                break;
            case ParameterKind::Text:
                if (utf8_) {
                    const std::size_t width = packRows(column.utf8Texts, column.indicators, rows, 1, column.byteBuffer);
                    rc = SQLBindParameter(
                        stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, width > kLongValue ? SQL_LONGVARCHAR : SQL_VARCHAR,
                        width, 0, column.byteBuffer.data(), static_cast<SQLLEN>(width + 1), column.indicators.data());
                } else {
                    const std::size_t width = packRows(column.texts, column.indicators, rows, 1, column.wideBuffer);
                    rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                          width > kLongValue ? SQL_WLONGVARCHAR : SQL_WVARCHAR, width, 0,
                                          column.wideBuffer.data(), static_cast<SQLLEN>((width + 1) * sizeof(SQLWCHAR)),
                                          column.indicators.data());
                }
                break;
            case ParameterKind::Binary: {
                const std::size_t width = packRows(column.bytes, column.indicators, rows, 0, column.byteBuffer);
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_BINARY,
                                      width > kLongValue ? SQL_LONGVARBINARY : SQL_VARBINARY, width, 0,
                                      column.byteBuffer.data(), static_cast<SQLLEN>(width), column.indicators.data());
                break;
            }
        }
        if (!SQL_SUCCEEDED(rc))
            throw errorFrom(server, SQL_HANDLE_STMT, stmt, "cannot bind the values for table " + table_,
                            session_.product());
    }
    SQLRETURN rc = SQLExecute(stmt);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        std::size_t failed = 0;
        if (statement_->arraySize > 1) {
            for (std::size_t r = 0; r < rows; ++r) {
                if (statement_->statuses[r] == SQL_PARAM_ERROR) {
                    failed = r;
                    break;
                }
            }
        }
        const std::string what = "cannot insert row " + std::to_string(sent_ + failed + 1) + " into table " + table_;
        SqlServerError e = errorFrom(server, SQL_HANDLE_STMT, stmt, what, session_.product());
        if (e.message() == what) throw e;
        throw SqlServerError(server, what + ": " + e.message(), e.sqlState(), e.nativeError(), session_.product());
    }
    SQLFreeStmt(stmt, SQL_CLOSE);
    sent_ += rows;
}

}  // namespace kavro::mssql
