// SqliteDb: a SQLite connection prepared for Access SQL (in memory, with
// the Access functions, LIKE and the JETTEXT collation registered), and the
// statements prepared on it.
//
// Both own their SQLite handle (RAII, move-only); a database closes once its
// last statement is finalised, whatever the order of destruction. Every failure is a
// SqliteError carrying SQLite's message, its result code and, where SQLite
// names one, the position in the statement (1-based character).
// Double-quoted strings are off: "x" is always a name, never a text.
// One value (text or blob) holds at most kMaxValueBytes: SQLite refuses a
// longer one, and the Access functions refuse to build one before they
// allocate it.
// A database and its statements are used by one thread at a time: SQLite
// does not lock the connection (connections of their own may run on
// several threads at once).
#pragma once

#include "jetsql/values/JetText.h"
#include "jetsql/functions/RegionalSettings.h"

#include <sqlite3.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jetsql {

inline constexpr int kMaxValueBytes = 64 * 1024 * 1024;

class SqliteError : public std::runtime_error {
public:
    SqliteError(const std::string& message, int code, int position, std::string detail = {});
    int code() const noexcept { return code_; }
    int position() const noexcept { return position_; }  // 0 when unknown
    // SQLite's message alone, without the position and statement what() adds.
    const std::string& detail() const noexcept { return detail_; }

private:
    int code_;
    int position_;
    std::string detail_;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3_stmt* stmt, std::string sql);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // True when a row is ready, false when the statement has finished.
    bool step();
    void reset();

    void bindNull(int index);
    void bind(int index, std::int64_t v);
    void bind(int index, double v);
    void bind(int index, std::string_view text);

    int columnCount() const;
    std::string columnName(int i) const;
    int columnType(int i) const;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    bool isNull(int i) const { return columnType(i) == SQLITE_NULL; }
    std::int64_t columnInt(int i) const;
    double columnDouble(int i) const;
    std::string columnText(int i) const;

    sqlite3_stmt* handle() const { return stmt_; }
    const std::string& sql() const { return sql_; }

private:
    void check(int rc) const;

    sqlite3_stmt* stmt_;
    std::string sql_;
};

class SqliteDb {
public:
    // An in-memory database with everything of AccessFunctions registered.
    explicit SqliteDb(JetSortOrder order = JetSortOrder::Turkish, RegionalFormat regional = RegionalFormat::Turkish);
    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    // Exactly one statement; text after it other than blanks is refused.
    SqliteStatement prepare(std::string_view sql);
    // Any number of statements, results discarded.
    void exec(std::string_view sql);

    sqlite3* handle() const { return db_; }
    JetSortOrder sortOrder() const { return order_; }
    RegionalFormat regional() const { return regional_; }

private:
    sqlite3* db_ = nullptr;
    JetSortOrder order_;
    RegionalFormat regional_;
};

// The error of the last call on db, with the position SQLite reports.
SqliteError lastSqliteError(sqlite3* db, std::string_view sql, int rc);

}  // namespace jetsql
