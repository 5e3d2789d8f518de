/*
 * Wraps an in-memory SQLite connection and its prepared statements as move-only owners, turning
 * failing result codes into SqliteError. lastSqliteError builds the message from the connection's
 * error text, a 1-based character position when SQLite reports a byte offset, and the SQL.
 * SqliteDb sets up the connection (extended codes, no double-quoted string literals, a cap on
 * value length) and registers the Access functions; prepare() accepts exactly one statement, while
 * exec() runs all the statements its text holds.
 */
#include "jetsql/SqliteDb.h"

#include "jetsql/functions/AccessFunctions.h"
#include "jet/types/Utf8.h"

#include <utility>

namespace jetsql {

// An empty detail falls back to the whole message.
SqliteError::SqliteError(const std::string& message, int code, int position, std::string detail)
    : std::runtime_error(message),
      code_(code),
      position_(position),
      detail_(detail.empty() ? message : std::move(detail)) {}

SqliteError lastSqliteError(sqlite3* db, std::string_view sql, int rc) {
    const std::string detail = sqlite3_errmsg(db);
    std::string message = detail;
    int position = 0;
    const int offset = sqlite3_error_offset(db);
    // A negative offset, or one past the SQL, leaves position 0 and the message without a
    // position.
    if (offset >= 0 && static_cast<std::size_t>(offset) <= sql.size()) {
        // The offset counts bytes; the prefix is measured with utf8::length and one is added, so
        // the position is 1-based.
        position = static_cast<int>(jet::utf8::length(sql.substr(0, static_cast<std::size_t>(offset)))) + 1;
        message += " (at position " + std::to_string(position) + ")";
    }
    if (!sql.empty()) message += " in: " + std::string(sql);
    return SqliteError(message, rc, position, detail);
}

// ---- SqliteStatement ---------------------------------------------------------

SqliteStatement::SqliteStatement(sqlite3_stmt* stmt, std::string sql) : stmt_(stmt), sql_(std::move(sql)) {}

// The moved-from statement holds null, and finalizing null does nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), sql_(std::move(other.sql_)) {}

// A self-move is skipped so the statement does not finalize the handle it keeps.
SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        sql_ = std::move(other.sql_);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK) throw lastSqliteError(sqlite3_db_handle(stmt_), sql_, rc);
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any code other than ROW or DONE throws, with the SQL in the message.
    throw lastSqliteError(sqlite3_db_handle(stmt_), sql_, rc);
}

void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so a re-run statement starts with every parameter NULL.
    sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index));
}
void SqliteStatement::bind(int index, std::int64_t v) {
    check(sqlite3_bind_int64(stmt_, index, v));
}
void SqliteStatement::bind(int index, double v) {
    check(sqlite3_bind_double(stmt_, index, v));
}
void SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, since the view need not outlive the call.
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(stmt_);
}
std::string SqliteStatement::columnName(int i) const {
    const char* n = sqlite3_column_name(stmt_, i);
    return n ? n : "";
}
int SqliteStatement::columnType(int i) const {
    return sqlite3_column_type(stmt_, i);
}
std::int64_t SqliteStatement::columnInt(int i) const {
    return sqlite3_column_int64(stmt_, i);
}
double SqliteStatement::columnDouble(int i) const {
    return sqlite3_column_double(stmt_, i);
}
std::string SqliteStatement::columnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    // NULL yields an empty string; the length comes from sqlite3_column_bytes, so text with
    // embedded NULs is kept whole.
    if (!p) return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i))};
}

// ---- SqliteDb ----------------------------------------------------------------

SqliteDb::SqliteDb(JetSortOrder order, RegionalFormat regional) : order_(order), regional_(regional) {
    // One caller at a time uses a connection (its owner is not thread-safe):
    // SQLite's own locking of it would only cost, on every value read.
    const int rc =
        sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // db_ can be set even when opening fails, so it is closed; a null handle means there was no
    // memory for one.
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        throw SqliteError("cannot open an in-memory SQLite database: " + message, rc, 0);
    }
    sqlite3_extended_result_codes(db_, 1);
    // With both options off, double quotes mark only identifiers, never string literals.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
    try {
        registerAccessFunctions(db_, order, regional);
    } catch (...) {
        sqlite3_close_v2(db_);
        throw;
    }
}

// The moved-from object holds null, and closing null does nothing.
SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), order_(other.order_), regional_(other.regional_) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        order_ = other.order_;
        regional_ = other.regional_;
    }
    return *this;
}

SqliteDb::~SqliteDb() {
    sqlite3_close_v2(db_);
}

SqliteStatement SqliteDb::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) throw lastSqliteError(db_, sql, rc);
    // The statement is wrapped before the checks below so that a throw finalizes stmt.
    SqliteStatement statement(stmt, std::string(sql));
    // SQL holding only whitespace or comments prepares to a null statement, rejected here.
    if (!stmt) throw SqliteError("no statement in: " + std::string(sql), SQLITE_MISUSE, 0);
    // tail points just past the first statement; anything left besides whitespace and semicolons
    // is a second one, reported at its 1-based position. Example: "SELECT 1; SELECT 2" leaves "
    // SELECT 2" after 9 characters, position 10.
    const std::string_view rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos)
        throw SqliteError("only one statement may be prepared at a time: " + std::string(sql), SQLITE_MISUSE,
                          static_cast<int>(jet::utf8::length(sql.substr(0, sql.size() - rest.size()))) + 1);
    return statement;
}

void SqliteDb::exec(std::string_view sql) {
    // The copy gives sqlite3_exec the terminating NUL a string_view may lack.
    const std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // SQLite allocates error and it is freed here; without it the result code's generic text
        // is used.
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw SqliteError(message + " in: " + text, rc, 0);
    }
}

}  // namespace jetsql
