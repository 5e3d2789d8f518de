/*
 * Runs Access SQL through the connection's Jet session and hands results back through ODBC
 * buffers. prepare rewrites escapes, counts the ? markers and classifies the statement. execute
 * then either asks for data at execution (paramData and putData gather it into sentData_ and
 * sentNull_) or goes straight to runParameterSets, which runs one or more parameter sets.
 * parameterValue reads each set's values from the bound buffers as parameters named ?1, ?2 and so
 * on. A result with columns is kept in result_, streamed or fully read depending on cursorType.
 * fetch moves through it in blocks for writeRow, while getData reads single columns in pieces
 * tracked by pieces_.
 */
#include <cmath>
#include <cstring>

#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/values/JetDate.h"
#include "odbc/Escapes.h"
#include "odbc/Handles.h"
#include "odbc/OdbcText.h"

namespace odbc {

namespace {

size_t countMarkers(const std::string& sql) {
    // Only tokens that are the ? symbol are counted, so a ? that the lexer reads as part of
    // another token is not a marker.
    try {
        size_t n = 0;
        for (const jetsql::Token& t : jetsql::tokenizeAccessSql(sql))
            if (t.isSymbol("?")) ++n;
        return n;
    } catch (const std::exception&) {
        return 0;  // running it says what is wrong
    }
}

// Markers are numbered from 1 in order of appearance, so the third ? is bound as "?3".
// parametersOf and describedResult must both use this naming.
std::string markerName(size_t number) {
    return "?" + std::to_string(number);
}

// Text sent for one of these types is turned into a number by fromText. SQL_BIT is included so
// that text such as "1" reaches the bit handling.
bool isNumericSqlType(SQLSMALLINT t) {
    switch (t) {
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
        case SQL_BIT:
            return true;
        default:
            return false;
    }
}

// Both the ODBC 3 type codes and the older ODBC 2 codes count as dates.
bool isDateSqlType(SQLSMALLINT t) {
    return t == SQL_TYPE_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_TYPE_TIME || t == SQL_TIMESTAMP ||
           t == SQL_DATE || t == SQL_TIME;
}

// A number given as text for a numeric parameter: a whole number, else a double.
jetsql::SqlParam numberFromText(const std::string& text, SQLUSMALLINT number) {
    // The whole text must be used, or the next form is tried. "42" gives int64 42. For "4.5",
    // stoll stops at the dot (used 1, not 3), so stod gives 4.5. "99999999999999999999" overflows
    // stoll and becomes the double 1e20. "12abc" and "" fail both and raise 22018.
    size_t used = 0;
    try {
        const long long whole = std::stoll(text, &used);
        if (used == text.size()) return int64_t{whole};
    } catch (const std::exception&) {
    }
    try {
        const double d = std::stod(text, &used);
        if (used == text.size()) return d;
    } catch (const std::exception&) {
    }
    throw OdbcError("22018", "parameter " + std::to_string(number) + ": '" + text + "' is not a number");
}

// Checks that the date and time exist, takes the day serial from toSerial, and adds the fraction,
// which is given in nanoseconds, as a part of a day. For example, 500000000 becomes 0.5 / 86400,
// about 5.787e-6.
double serialOfParts(int year, int month, int day, int hour, int minute, int second, SQLUINTEGER fraction) {
    if (!jetsql::isValidDate(year, month, day) || !jetsql::isValidTime(hour, minute, second))
        throw OdbcError("22007", "the date or time given as a parameter does not exist");
    jetsql::DateParts p{year, month, day, hour, minute, second};
    double serial = jetsql::toSerial(p);
    const double extra = static_cast<double>(fraction) / 1e9 / 86400.0;
    // The fraction always increases the serial's distance from zero, so for a negative serial it
    // is subtracted.
    return serial >= 0 ? serial + extra : serial - extra;
}

}  // namespace

// Each implicit descriptor stores its owning statement and the attribute it stands for.
Statement::Statement(Connection& c) : connection(c) {
    appRowDesc = {this, SQL_ATTR_APP_ROW_DESC};
    appParamDesc = {this, SQL_ATTR_APP_PARAM_DESC};
    impRowDesc = {this, SQL_ATTR_IMP_ROW_DESC};
    impParamDesc = {this, SQL_ATTR_IMP_PARAM_DESC};
}

Statement::~Statement() = default;

// Any open cursor, cached column description and unfinished data at execution are dropped, while
// parameter and column bindings stay. Escapes are translated before markers are counted and the
// kind is classified, so both describe the SQL that actually runs.
void Statement::prepare(const std::string& sql) {
    closeCursor();
    described_.reset();
    pendingData_.clear();
    sendingData_.reset();
    sql_ = translateEscapes(sql);
    markers_ = countMarkers(sql_);
    kind_ = jetsql::classifyAccessSql(sql_);
    selects_ = kind_ == jetsql::StatementKind::Select;
    prepared_ = true;
}

SQLRETURN Statement::execDirect(const std::string& sql) {
    prepare(sql);
    return execute();
}

// The cursor, the cached description and anything sent for a previous execution are all cleared
// before the parameters are examined.
SQLRETURN Statement::execute() {
    if (!prepared_) throw OdbcError("HY010", "SQLExecute before SQLPrepare");
    if (!pendingData_.empty() || sendingData_) throw OdbcError("HY010", "parameter data is still awaited (SQLParamData)");
    closeCursor();
    described_.reset();
    sentData_.clear();
    sentNull_.clear();
    for (const auto& [number, p] : boundParameters) {
        // Bindings numbered above the marker count are ignored.
        if (number > markers_) continue;
        SQLLEN* indicator = p.indicator;
        // Only the first set's indicator is examined, shifted by the bind offset the same way
        // parameterValue shifts it.
        if (indicator && paramBindOffset) indicator = reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(indicator) + *paramBindOffset);
        // SQL_LEN_DATA_AT_EXEC(length) gives values at or below SQL_LEN_DATA_AT_EXEC_OFFSET, so
        // both forms of data at execution are caught. They are queued in the order boundParameters
        // iterates.
        if (indicator && (*indicator == SQL_DATA_AT_EXEC || *indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET))
            pendingData_.push_back(number);
    }
    // Every marker from 1 up to markers_ needs a binding, even when it is sent at execution.
    for (SQLUSMALLINT n = 1; n <= markers_; ++n)
        if (!boundParameters.count(n))
            throw OdbcError("07002", "the statement has " + std::to_string(markers_) + " parameter markers but parameter " +
                                         std::to_string(n) + " is not bound");
    // When data at execution is used, only a single parameter set can be run.
    if (!pendingData_.empty()) {
        if (paramsetSize > 1) throw OdbcError("HYC00", "data at execution with arrays of parameters is not supported");
        return SQL_NEED_DATA;
    }
    return runParameterSets();
}

// Steps through the queued parameters. Say parameters 2 and 5 are pending. The first call selects
// 2 and returns its bound value pointer as the token. After putData, the next call removes 2 and
// selects 5. After 5's data, the final call finds the queue empty and runs the statement.
SQLRETURN Statement::paramData(SQLPOINTER* token) {
    if (sendingData_) {
        // The parameter being sent is complete; the last one runs the statement.
        pendingData_.erase(pendingData_.begin());
        sendingData_.reset();
        if (pendingData_.empty()) return runParameterSets();
    }
    if (pendingData_.empty()) throw OdbcError("HY010", "no parameter data is awaited");
    // The token is the value pointer the application bound, which lets it tell which parameter is
    // being asked for.
    sendingData_ = pendingData_.front();
    if (token) *token = boundParameters.at(*sendingData_).value;
    return SQL_NEED_DATA;
}

// Each call adds to the data already sent for the current parameter, so a value may arrive in
// several pieces. A Null, once sent, overrides any data sent for that parameter.
void Statement::putData(SQLPOINTER data, SQLLEN length) {
    if (!sendingData_) throw OdbcError("HY010", "SQLPutData without SQLParamData asking for it");
    const SQLUSMALLINT number = *sendingData_;
    const BoundParameter& p = boundParameters.at(number);
    if (length == SQL_NULL_DATA) {
        sentNull_[number] = true;
        return;
    }
    std::string& sent = sentData_[number];
    if (length == SQL_NTS) {
        if (p.cType == SQL_C_WCHAR) {
            const auto* w = static_cast<const SQLWCHAR*>(data);
            size_t n = 0;
            while (w[n] != 0) ++n;
            // For wide text, the length is counted in SQLWCHAR units up to the terminator and then
            // converted to bytes.
            length = static_cast<SQLLEN>(n * sizeof(SQLWCHAR));
        } else {
            length = static_cast<SQLLEN>(std::strlen(static_cast<const char*>(data)));
        }
    }
    // Any other negative length besides SQL_NTS and SQL_NULL_DATA is rejected.
    if (length < 0) throw OdbcError("HY090", "a negative length was given to SQLPutData");
    sent.append(static_cast<const char*>(data), static_cast<size_t>(length));
}

// Runs each parameter set in turn. Example: three sets where the second fails. Set 0 is marked
// success, set 1 is marked error, set 2 is marked unused, the processed count is 2 and the call
// returns SQL_SUCCESS_WITH_INFO. If set 0 fails instead, it returns SQL_ERROR.
SQLRETURN Statement::runParameterSets() {
    // The last SQLParamData of data at execution arrives here: run now.
    rowCount_ = 0;
    SQLRETURN outcome = SQL_SUCCESS;
    size_t failed = 0, done = 0;
    if (paramsProcessed) *paramsProcessed = 0;
    // A statement with no markers runs exactly once, whatever the paramset size.
    const size_t sets = markers_ == 0 ? 1 : std::max<SQLULEN>(paramsetSize, 1);
    for (size_t set = 0; set < sets; ++set) {
        if (paramOperation && sets > 1 && paramOperation[set] == SQL_PARAM_IGNORE) {
            if (paramStatus) paramStatus[set] = SQL_PARAM_UNUSED;
            continue;
        }
        try {
            runOnce(set);
            if (paramStatus && sets > 1) paramStatus[set] = SQL_PARAM_SUCCESS;
            ++done;
        } catch (const std::exception& e) {
            // With a single set, the original error goes to the caller unchanged. With arrays, the
            // error is recorded in the diagnostics and running stops.
            if (sets == 1) throw;
            diag.add(e);
            ++failed;
            if (paramStatus) paramStatus[set] = SQL_PARAM_ERROR;
            for (size_t rest = set + 1; rest < sets; ++rest)
                if (paramStatus) paramStatus[rest] = SQL_PARAM_UNUSED;
            if (paramsProcessed) *paramsProcessed = set + 1;
            break;
        }
        if (paramsProcessed) *paramsProcessed = set + 1;
    }
    // When a set fails, the row count in the diagnostics is not updated.
    if (failed > 0) return done > 0 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
    diag.setRowCount(rowCount_);
    if (!result_) {
        // An UPDATE or DELETE that touched no rows returns SQL_NO_DATA.
        if (rowCount_ == 0 && (kind_ == jetsql::StatementKind::Update || kind_ == jetsql::StatementKind::Delete))
            outcome = SQL_NO_DATA;
    }
    return outcome;
}

void Statement::runOnce(size_t set) {
    // On a read-only connection, anything other than a SELECT is refused before the session is
    // touched.
    if (connection.readOnly() && !selects_)
        throw OdbcError("25000", "the connection to '" + connection.path() + "' is read-only: only SELECT runs");
    connection.beforeStatement();
    jetsql::JetSqlSession& session = connection.session();
    if (kind_ == jetsql::StatementKind::Insert || kind_ == jetsql::StatementKind::Update ||
        kind_ == jetsql::StatementKind::Delete) {
        // Runs prepared once, again with each set's values (the session keeps it).
        rowCount_ += session.execute(sql_, parametersOf(set));
        return;
    }
    // Other statements run as queries. A query with no columns only adds to the changed-row count.
    std::unique_ptr<jetsql::JetQuery> query = session.query(sql_, parametersOf(set));
    if (query->columnCount() == 0) {
        rowCount_ += query->rowsChanged();
        return;
    }
    // Each set that returns columns replaces the previous result, so after several sets only the
    // last set's rows stay open.
    result_.reset();
    auto rows = std::make_unique<QueryRows>(std::move(query));
    // A scrollable cursor needs every row in memory, so the rows are read in full. A forward-only
    // cursor keeps streaming from the query.
    if (cursorType != SQL_CURSOR_FORWARD_ONLY)
        result_ = Rows::readAll(*rows);
    else
        result_ = std::move(rows);
    // The row count of a result set is unknown (-1). rowsSeen_ restarts so maxRows counts from
    // this result.
    rowCount_ = -1;
    rowsSeen_ = 0;
    pieces_.assign(result_->columns().size(), PieceState{});
}

// Uses at() because execute has already checked that every marker is bound.
jetsql::NamedParams Statement::parametersOf(size_t set) {
    jetsql::NamedParams out;
    for (SQLUSMALLINT n = 1; n <= markers_; ++n) out.emplace_back(markerName(n), parameterValue(n, boundParameters.at(n), set));
    return out;
}

// Only input parameters are accepted. SQL_C_DEFAULT resolves through defaultCType of the bound SQL
// type.
jetsql::SqlParam Statement::parameterValue(SQLUSMALLINT number, const BoundParameter& p, size_t set) {
    if (p.io != SQL_PARAM_INPUT)
        throw OdbcError("HYC00", "parameter " + std::to_string(number) + ": only input parameters are supported");
    const SQLSMALLINT cType = p.cType == SQL_C_DEFAULT ? defaultCType(p.sqlType) : p.cType;
    const size_t fixed = fixedSizeOfCType(cType);
    const SQLLEN offset = paramBindOffset ? static_cast<SQLLEN>(*paramBindOffset) : 0;
    // With row-wise binding, the value and the indicator both advance by the struct size in
    // paramBindType. With column-wise binding, fixed-size C types advance by their own size and
    // others by bufferLength. Example: column-wise SQL_C_CHAR with bufferLength 32, set 2: the
    // value is at offset + 64 and the indicator at offset + 2 * sizeof(SQLLEN).
    const size_t stride = paramBindType != SQL_PARAM_BIND_BY_COLUMN ? paramBindType
                                                                    : (fixed ? fixed : static_cast<size_t>(std::max<SQLLEN>(p.bufferLength, 0)));
    const size_t indicatorStride = paramBindType != SQL_PARAM_BIND_BY_COLUMN ? paramBindType : sizeof(SQLLEN);
    const char* value = p.value ? static_cast<const char*>(p.value) + offset + set * stride : nullptr;
    const SQLLEN* indicator =
        p.indicator ? reinterpret_cast<const SQLLEN*>(reinterpret_cast<const char*>(p.indicator) + offset + set * indicatorStride)
                    : nullptr;

    // Data sent at execution.
    if (sentNull_.count(number)) return std::monostate{};
    std::string sent;
    bool atExec = false;
    if (const auto it = sentData_.find(number); it != sentData_.end()) {
        sent = it->second;
        atExec = true;
    } else if (indicator && (*indicator == SQL_DATA_AT_EXEC || *indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
        atExec = true;  // SQLPutData sent nothing: an empty value
    }
    // When nothing was sent at execution, SQL_NULL_DATA, SQL_DEFAULT_PARAM or a null value pointer
    // each give Null.
    if (!atExec && indicator && (*indicator == SQL_NULL_DATA || *indicator == SQL_DEFAULT_PARAM)) return std::monostate{};
    if (!atExec && !value) return std::monostate{};

    // With no indicator or SQL_NTS, the length comes from scanning to the terminator. Otherwise
    // the indicator gives it, and negative values count as 0.
    auto length = [&](bool wide) -> size_t {
        if (!indicator || *indicator == SQL_NTS) {
            if (wide) {
                const auto* w = reinterpret_cast<const SQLWCHAR*>(value);
                size_t n = 0;
                while (w[n] != 0) ++n;
                return n * sizeof(SQLWCHAR);
            }
            return std::strlen(value);
        }
        return static_cast<size_t>(std::max<SQLLEN>(*indicator, 0));
    };
    // The parameter's SQL type decides how the text is read. For SQL_BIT, any nonzero number
    // becomes -1 and zero becomes 0, so "1" gives -1 and "0.0" gives 0. Date types are parsed with
    // the month before the day. Any other type passes the text on unchanged.
    auto fromText = [&](std::string text) -> jetsql::SqlParam {
        if (isNumericSqlType(p.sqlType)) {
            if (p.sqlType == SQL_BIT) {
                const jetsql::SqlParam n = numberFromText(text, number);
                const bool set = std::visit([](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>) return v != 0;
                    return false;
                }, n);
                return int64_t{set ? -1 : 0};
            }
            return numberFromText(text, number);
        }
        if (isDateSqlType(p.sqlType)) {
            const auto serial = jetsql::parseDateText(text, jetsql::DateTextOrder::MonthDayYear);
            if (!serial) throw OdbcError("22007", "parameter " + std::to_string(number) + ": '" + text + "' is not a date");
            return *serial;
        }
        return text;
    };

    // Character and binary C types are handled here, whether their bytes come from a buffer or
    // from SQLPutData.
    switch (cType) {
        case SQL_C_CHAR:
            if (atExec) return fromText(sent);
            return fromText(std::string(value, length(false)));
        case SQL_C_WCHAR: {
            const std::string bytes = atExec ? sent : std::string(value, length(true));
            // The byte count is divided by sizeof(SQLWCHAR), so an odd trailing byte is dropped.
            return fromText(wideIn(reinterpret_cast<const SQLWCHAR*>(bytes.data()),
                                   static_cast<SQLINTEGER>(bytes.size() / sizeof(SQLWCHAR))));
        }
        case SQL_C_BINARY: {
            const std::string bytes = atExec ? sent : std::string(value, length(false));
            return std::vector<uint8_t>(bytes.begin(), bytes.end());
        }
        default:
            break;
    }
    // Fixed-size types sent at execution need at least their full size in bytes. Reading then
    // continues from the sent copy, which lives until this function returns.
    if (atExec) {
        if (sent.size() < fixed) throw OdbcError("22001", "parameter " + std::to_string(number) + ": too few bytes sent");
        value = sent.data();
    }
    // For a SQL_BIT target, any nonzero integer becomes -1, matching fromText.
    auto integer = [&](int64_t v) -> jetsql::SqlParam {
        if (p.sqlType == SQL_BIT) return int64_t{v != 0 ? -1 : 0};
        return v;
    };
    // memcpy reads the value without assuming it is aligned, since offsets and strides can put it
    // anywhere.
    auto read = [&](auto sample) {
        decltype(sample) v;
        std::memcpy(&v, value, sizeof v);
        return v;
    };
    switch (cType) {
        case SQL_C_BIT:
            return integer(read(SQLCHAR{}) != 0 ? 1 : 0);
        case SQL_C_STINYINT:
        case SQL_C_TINYINT:
            return integer(read(SQLSCHAR{}));
        case SQL_C_UTINYINT:
            return integer(read(SQLCHAR{}));
        case SQL_C_SSHORT:
        case SQL_C_SHORT:
            return integer(read(SQLSMALLINT{}));
        case SQL_C_USHORT:
            return integer(read(SQLUSMALLINT{}));
        case SQL_C_SLONG:
        case SQL_C_LONG:
            return integer(read(SQLINTEGER{}));
        case SQL_C_ULONG:
            return integer(read(SQLUINTEGER{}));
        case SQL_C_SBIGINT:
            return integer(read(SQLBIGINT{}));
        // Values above INT64_MAX become doubles, for example 2^63 becomes 9.223372036854775808e18.
        case SQL_C_UBIGINT: {
            const SQLUBIGINT v = read(SQLUBIGINT{});
            if (v > static_cast<SQLUBIGINT>(INT64_MAX)) return static_cast<double>(v);
            return integer(static_cast<int64_t>(v));
        }
        case SQL_C_FLOAT:
            return static_cast<double>(read(SQLREAL{}));
        case SQL_C_DOUBLE:
            return read(SQLDOUBLE{});
        // val holds the magnitude as 16 little-endian bytes, so it is built starting from the last
        // byte. The decimal point is placed using scale, and sign 0 means negative. Examples:
        // 12345 with scale 2 becomes "123.45"; 5 with scale 3 is padded to "0005" and becomes
        // "0.005"; 7 with scale -2 becomes "700". Text with a point turns into a double.
        case SQL_C_NUMERIC: {
            const SQL_NUMERIC_STRUCT n = read(SQL_NUMERIC_STRUCT{});
            unsigned __int128 magnitude = 0;
            for (int i = SQL_MAX_NUMERIC_LEN - 1; i >= 0; --i) magnitude = (magnitude << 8) | n.val[i];
            std::string digits;
            do {
                digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
                magnitude /= 10;
            } while (magnitude > 0);
            const int scale = n.scale;
            if (scale > 0) {
                while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
                digits.insert(digits.end() - scale, '.');
            } else if (scale < 0) {
                digits.append(static_cast<size_t>(-scale), '0');
            }
            return numberFromText((n.sign ? "" : "-") + digits, number);
        }
        // A date alone becomes midnight of that day.
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE: {
            const SQL_DATE_STRUCT d = read(SQL_DATE_STRUCT{});
            return serialOfParts(d.year, d.month, d.day, 0, 0, 0, 0);
        }
        // A time alone is placed on the fixed base day given in the call, with no fraction.
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME: {
            const SQL_TIME_STRUCT t = read(SQL_TIME_STRUCT{});
            return serialOfParts(1899, 12, 30, t.hour, t.minute, t.second, 0);
        }
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP: {
            const SQL_TIMESTAMP_STRUCT t = read(SQL_TIMESTAMP_STRUCT{});
            return serialOfParts(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction);
        }
        // Data1 to Data3 are printed as numbers, which makes the text independent of their byte
        // order in memory. The braced, uppercase form is one that guidOfText accepts.
        case SQL_C_GUID: {
            const SQLGUID g = read(SQLGUID{});
            char text[40];
            std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                          static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                          g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
            return std::string(text);
        }
        default:
            throw OdbcError("HY003", "parameter " + std::to_string(number) + ": the C type " + std::to_string(cType) +
                                         " is not supported");
    }
}

// Only the data-at-execution state is dropped. Data already sent is cleared by the next execute.
void Statement::cancel() {
    pendingData_.clear();
    sendingData_.reset();
}

void Statement::closeCursor() {
    result_.reset();
    pieces_.clear();
}

// Installs a ready-made result. Because prepared_ is cleared, SQLExecute then fails with HY010
// until the statement is prepared again.
void Statement::setResult(std::unique_ptr<ResultSet> result) {
    closeCursor();
    prepared_ = false;
    result_ = std::move(result);
    rowCount_ = -1;
    rowsSeen_ = 0;
    pieces_.assign(result_->columns().size(), PieceState{});
}

// Before execution, column information comes from running the SELECT with every marker Null and
// keeping only the columns. This is cached until the next prepare or execute. A prepared statement
// that is not a SELECT describes no columns.
ResultSet* Statement::describedResult() {
    if (result_) return result_.get();
    if (!prepared_ || !selects_) return nullptr;
    if (!described_) {
        // Run the SELECT with Null parameters to learn its columns; keep only them.
        jetsql::NamedParams nulls;
        for (size_t n = 1; n <= markers_; ++n) nulls.emplace_back(markerName(n), std::monostate{});
        QueryRows rows(connection.session().query(sql_, nulls));
        described_ = std::make_unique<Rows>(rows.columns());
    }
    return described_.get();
}

const std::vector<ResultColumn>& Statement::columns() {
    // A static empty vector keeps the returned reference valid when there is nothing to describe.
    static const std::vector<ResultColumn> none;
    ResultSet* r = describedResult();
    return r ? r->columns() : none;
}

SQLRETURN Statement::fetch(SQLSMALLINT orientation, SQLLEN offset) {
    if (!result_) throw OdbcError("24000", "the statement has no open cursor");
    if (!result_->scrollable() && orientation != SQL_FETCH_NEXT)
        throw OdbcError("HY106", "a forward-only cursor fetches only the next rows");
    // Piece tracking resets on every fetch, so SQLGetData starts each column of the new block from
    // its beginning.
    pieces_.assign(result_->columns().size(), PieceState{});
    const size_t block = std::max<SQLULEN>(rowArraySize, 1);
    // position() is the current row index, -1 before the first row. After each block the cursor
    // goes back to the block's first row. Example with a block of 10 over 25 rows: NEXT starts at
    // 0, then 10, then 20 (getting 5 rows), and then at 25, which returns SQL_NO_DATA. A PRIOR
    // from there starts at max(0, 25 - 10) = 15.
    if (result_->scrollable()) {
        const long size = static_cast<long>(result_->size());
        long start = result_->position();
        const long blockSize = static_cast<long>(block);
        switch (orientation) {
            case SQL_FETCH_NEXT:
                start = start < 0 ? 0 : start + lastBlock_;
                break;
            case SQL_FETCH_PRIOR:
                start = start <= 0 ? -1 : std::max(0L, start - blockSize);
                break;
            case SQL_FETCH_FIRST:
                start = 0;
                break;
            case SQL_FETCH_LAST:
                start = std::max(0L, size - blockSize);
                break;
            case SQL_FETCH_ABSOLUTE:
                // ABSOLUTE counts from 1. A negative offset counts from the end, so -3 over 25
                // rows starts at 22. Offset 0, or a negative offset reaching past the start, goes
                // before the first row.
                start = offset > 0 ? offset - 1 : offset < 0 ? size + offset : -1;
                if (offset < 0 && -offset > size) start = -1;
                break;
            case SQL_FETCH_RELATIVE:
                start = (start < 0 ? -1 : start) + offset;
                break;
            default:
                throw OdbcError("HY106", "fetch orientation " + std::to_string(orientation) + " is not supported");
        }
        if (start < 0 || start >= size) {
            result_->moveTo(start < 0 ? -1 : size);
            lastBlock_ = 0;
            if (rowsFetched) *rowsFetched = 0;
            if (rowStatus)
                for (size_t i = 0; i < block; ++i) rowStatus[i] = SQL_ROW_NOROW;
            return SQL_NO_DATA;
        }
        // Moving to the row before start makes the first next() land on start.
        result_->moveTo(start - 1);
    }
    SQLRETURN outcome = SQL_SUCCESS;
    size_t got = 0;
    const long firstRow = result_->scrollable() ? result_->position() + 1 : 0;
    for (; got < block; ++got) {
        // maxRows only limits forward-only cursors, and it counts rows across all fetches on this
        // result.
        if (maxRows > 0 && !result_->scrollable() && rowsSeen_ >= static_cast<long>(maxRows)) break;
        if (!result_->next()) break;
        ++rowsSeen_;
        writeRow(got, outcome);
    }
    // The cursor goes back to the block's first row, which the next relative move works from.
    if (result_->scrollable() && got > 0) result_->moveTo(firstRow);
    lastBlock_ = static_cast<long>(got);
    if (rowsFetched) *rowsFetched = got;
    if (rowStatus)
        for (size_t i = got; i < block; ++i) rowStatus[i] = SQL_ROW_NOROW;
    if (got == 0) return SQL_NO_DATA;
    return outcome;
}

// Bound columns numbered 0 or beyond the result are skipped. Each value is converted whole, with
// no piece state. Failures are recorded per column and the other columns are still written.
void Statement::writeRow(size_t row, SQLRETURN& outcome) {
    SQLUSMALLINT status = SQL_ROW_SUCCESS;
    const SQLLEN offset = rowBindOffset ? static_cast<SQLLEN>(*rowBindOffset) : 0;
    for (const auto& [number, bound] : boundColumns) {
        if (number == 0 || number > result_->columns().size()) continue;
        const ResultColumn& column = result_->columns()[number - 1];
        const SQLSMALLINT cType = bound.cType == SQL_C_DEFAULT ? defaultCType(column.type.sqlType) : bound.cType;
        const size_t fixed = fixedSizeOfCType(cType);
        // Addresses are computed the same way as in parameterValue: row-wise binding uses the
        // struct size, column-wise binding uses the C type's size or bufferLength.
        const size_t stride = rowBindType != SQL_BIND_BY_COLUMN ? rowBindType
                                                                : (fixed ? fixed : static_cast<size_t>(std::max<SQLLEN>(bound.bufferLength, 0)));
        const size_t indicatorStride = rowBindType != SQL_BIND_BY_COLUMN ? rowBindType : sizeof(SQLLEN);
        char* target = bound.target ? static_cast<char*>(bound.target) + offset + row * stride : nullptr;
        SQLLEN* indicator = bound.indicator ? reinterpret_cast<SQLLEN*>(reinterpret_cast<char*>(bound.indicator) + offset +
                                                                         row * indicatorStride)
                                            : nullptr;
        try {
            const Converted c =
                convertValue(result_->value(number - 1), column.type, cType, target, bound.bufferLength, indicator, nullptr);
            if (c == Converted::Cut) {
                diag.add("01004", "column " + std::to_string(number) + " of row " + std::to_string(row + 1) +
                                      " was cut to fit its buffer");
                status = SQL_ROW_SUCCESS_WITH_INFO;
            } else if (c == Converted::Fraction) {
                diag.add("01S07", "column " + std::to_string(number) + " lost its fraction");
                status = SQL_ROW_SUCCESS_WITH_INFO;
            }
        } catch (const std::exception& e) {
            diag.add(e);
            status = SQL_ROW_ERROR;
        }
    }
    if (rowStatus) rowStatus[row] = status;
    // A failed row makes the whole fetch fail only for single-row fetches. Within an array, it
    // lowers the result to SQL_SUCCESS_WITH_INFO.
    if (status == SQL_ROW_ERROR) {
        outcome = rowArraySize > 1 ? SQL_SUCCESS_WITH_INFO : SQL_ERROR;
    } else if (status == SQL_ROW_SUCCESS_WITH_INFO && outcome == SQL_SUCCESS) {
        outcome = SQL_SUCCESS_WITH_INFO;
    }
}

// pieces_ records how much of each column earlier calls returned. Repeated calls therefore
// continue the value, and once it is fully read the next call gives SQL_NO_DATA.
SQLRETURN Statement::getData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                             SQLLEN* indicator) {
    if (!result_) throw OdbcError("24000", "the statement has no open cursor");
    if (column == 0) throw OdbcError("07009", "bookmarks are not supported: column 0 cannot be read");
    if (column > result_->columns().size())
        throw OdbcError("07009", "column " + std::to_string(column) + " does not exist: the result has " +
                                     std::to_string(result_->columns().size()));
    const ResultColumn& c = result_->columns()[column - 1];
    const Converted outcome =
        convertValue(result_->value(column - 1), c.type, cType, target, bufferLength, indicator, &pieces_[column - 1]);
    switch (outcome) {
        case Converted::NoMore:
            return SQL_NO_DATA;
        case Converted::Cut:
            diag.add("01004", "the value of column " + std::to_string(column) + " continues: call SQLGetData again");
            return SQL_SUCCESS_WITH_INFO;
        case Converted::Fraction:
            diag.add("01S07", "column " + std::to_string(column) + " lost its fraction");
            return SQL_SUCCESS_WITH_INFO;
        default:
            return SQL_SUCCESS;
    }
}

// A statement has at most one result, so this closes it and reports that there is no further
// result.
SQLRETURN Statement::moreResults() {
    closeCursor();
    return SQL_NO_DATA;
}

}  // namespace odbc
