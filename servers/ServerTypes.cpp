/*
 * Builds the SQL texts that recreate a Jet table on SQL Server or MySQL/MariaDB: column types,
 * defaults, the CREATE TABLE, its secondary indexes, foreign keys, and the small statements a
 * transfer runs around them. serverColumnType and serverDefault decide each column, and
 * createTableStatement calls both for every column in table order. What cannot be carried over is
 * dropped and described in the caller's `notes` vector rather than thrown. The only throw is for a
 * column type with no server form. Every name passes through quoteName and every text literal
 * through quoteText from ServerDialect.
 */
#include "servers/ServerTypes.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace kavro::servers {
namespace {

bool sqlServer(ServerDialect dialect) {
    return dialect == ServerDialect::SqlServer;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Accepts an optional sign, digits and at most one point, with at least one digit. So "-3", "+.5"
// and "2." pass, while "1e5", "." and "1,000" fail.
bool isNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(text[i])))
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

// The text of "..." or '...' with its doubled quotes made single; nullopt for anything else.
std::optional<std::string> quoted(const std::string& text) {
    // Fewer than two characters cannot hold both an opening and a closing quote.
    if (text.size() < 2) return std::nullopt;
    const char q = text.front();
    if ((q != '"' && q != '\'') || text.back() != q) return std::nullopt;
    std::string inner;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == q) {
            // A quote inside the text must be doubled and must not be the closing quote itself; a
            // lone inner quote such as 'a'b' makes the whole text unusable. For example 'it''s'
            // gives it's.
            if (i + 2 < text.size() && text[i + 1] == q)
                ++i;
            else
                return std::nullopt;
        }
        inner += text[i];
    }
    return inner;
}

bool isNumeric(jet::ColumnType type) {
    switch (type) {
        case jet::ColumnType::Byte:
        case jet::ColumnType::Integer:
        case jet::ColumnType::Long:
        case jet::ColumnType::BigInt:
        case jet::ColumnType::Currency:
        case jet::ColumnType::Single:
        case jet::ColumnType::Double:
        case jet::ColumnType::Numeric:
            return true;
        default:
            return false;
    }
}

bool isLong(jet::ColumnType type) {
    return type == jet::ColumnType::Memo || type == jet::ColumnType::Ole;
}

std::string joinedNames(ServerDialect dialect, const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += ", ";
        out += quoteName(dialect, name);
    }
    return out;
}

// Jet names compare without regard to case, so the match upper-cases both sides; nullptr when no
// column has the name.
const jet::ColumnSpec* columnNamed(const jet::TableSpec& table, const std::string& name) {
    for (const jet::ColumnSpec& c : table.columns)
        if (upper(c.name) == upper(name)) return &c;
    return nullptr;
}

}  // namespace

// Picks each dialect's text for the type, with sizes taken from the column spec.
std::string serverColumnType(ServerDialect dialect, const jet::ColumnSpec& column) {
    const bool ms = sqlServer(dialect);
    using T = jet::ColumnType;
    switch (column.type) {
        case T::Boolean:
            return ms ? "BIT" : "TINYINT(1)";
        case T::Byte:
            return ms ? "TINYINT" : "TINYINT UNSIGNED";
        case T::Integer:
            return "SMALLINT";
        case T::Long:
            return "INT";
        case T::BigInt:
            return "BIGINT";
        case T::Currency:
            return "DECIMAL(19,4)";
        case T::Single:
            return ms ? "REAL" : "FLOAT";
        case T::Double:
            return ms ? "FLOAT" : "DOUBLE";
        case T::Numeric:
            // A precision of 0 marks a decimal without a declared size, and it takes the widest
            // decimal each server allows. Otherwise the precision is at least 1 and the scale no
            // more than the precision, so precision 5 with scale 9 gives DECIMAL(5,5).
            if (column.precision == 0) return ms ? "DECIMAL(38,12)" : "DECIMAL(65,30)";
            return "DECIMAL(" + std::to_string(std::max<int>(column.precision, 1)) + "," +
                   std::to_string(std::min(column.scale, column.precision)) + ")";
        case T::DateTime:
            return ms ? "DATETIME2" : "DATETIME(3)";
        case T::ExtendedDateTime:
            return ms ? "DATETIME2(7)" : "DATETIME(6)";
        case T::Text:
            // A size of 0 still yields a valid VARCHAR(1) or NVARCHAR(1).
            return (ms ? "NVARCHAR(" : "VARCHAR(") + std::to_string(std::max<int>(column.size, 1)) + ")";
        case T::Memo:
            return ms ? "NVARCHAR(MAX)" : "LONGTEXT";
        case T::Binary:
            return "VARBINARY(" + std::to_string(std::max<int>(column.size, 1)) + ")";
        case T::Ole:
            return ms ? "VARBINARY(MAX)" : "LONGBLOB";
        case T::Guid:
            return ms ? "UNIQUEIDENTIFIER" : "CHAR(38)";
        case T::Complex:
            break;
    }
    // Reached for Complex and for any value outside the listed enumerators.
    throw std::invalid_argument("column " + column.name + " is of type " +
                                jet::typeName(static_cast<std::uint8_t>(column.type)) +
                                ", which no server column holds");
}

// Converts an Access DefaultValue only when it is a constant or one of two date functions;
// anything else gives nullopt so the caller can note it.
std::optional<std::string> serverDefault(ServerDialect dialect, const jet::ColumnSpec& column) {
    if (!column.defaultValue) return std::nullopt;
    std::string e = trimmed(*column.defaultValue);
    // A leading '=' is dropped, so "=Now()" is handled like "Now()".
    if (!e.empty() && e.front() == '=') e = trimmed(e.substr(1));
    const std::string word = upper(e);
    const bool ms = sqlServer(dialect);
    if (word.empty() || word == "NULL") return std::nullopt;
    if (isNumeric(column.type) || column.type == jet::ColumnType::Boolean) {
        // A Yes/No word becomes 1 in a Boolean column but -1 in a numeric one. The 0 for No is the
        // same in both.
        if (word == "TRUE" || word == "YES" || word == "ON")
            return column.type == jet::ColumnType::Boolean ? "1" : "-1";
        if (word == "FALSE" || word == "NO" || word == "OFF") return "0";
        // The number text is passed through exactly as written; anything else, such as an
        // expression, is dropped.
        if (isNumber(e)) return e;
        return std::nullopt;
    }
    if (column.type == jet::ColumnType::Text || column.type == jet::ColumnType::Memo) {
        // MySQL takes no DEFAULT on LONGTEXT before MariaDB 10.2; MariaDB does.
        if (auto text = quoted(e)) return quoteText(dialect, *text);
        return std::nullopt;
    }
    if (column.type == jet::ColumnType::DateTime || column.type == jet::ColumnType::ExtendedDateTime) {
        // The comparison is on the upper-cased text, so "Now()" and "now()" both match.
        if (word == "NOW()") return ms ? "GETDATE()" : "CURRENT_TIMESTAMP";
        if (word == "DATE()") return ms ? "CAST(CAST(GETDATE() AS DATE) AS DATETIME2)" : "(CURRENT_DATE)";
        return std::nullopt;
    }
    return std::nullopt;
}

// The primary key is the last index marked primary. Its column names are upper-cased once so each
// column can be matched without regard to case.
std::string createTableStatement(ServerDialect dialect, const jet::TableSpec& table, std::vector<std::string>& notes) {
    const bool ms = sqlServer(dialect);
    const jet::IndexSpec* primary = nullptr;
    for (const jet::IndexSpec& index : table.indexes)
        if (index.primary) primary = &index;
    std::vector<std::string> keyColumns;
    if (primary)
        for (const auto& c : primary->columns) keyColumns.push_back(upper(c.column));

    std::string sql = "CREATE TABLE " + quoteName(dialect, table.name) + " (";
    bool first = true;
    const jet::ColumnSpec* numbered = nullptr;
    for (const jet::ColumnSpec& column : table.columns) {
        if (!first) sql += ", ";
        first = false;
        sql += quoteName(dialect, column.name) + " " + serverColumnType(dialect, column);
        const bool inKey = std::find(keyColumns.begin(), keyColumns.end(), upper(column.name)) != keyColumns.end();
        // Only a Long autonumber gets IDENTITY or AUTO_INCREMENT and is remembered for the MySQL
        // key check below. An autonumber of another type is still forced NOT NULL by the next
        // line.
        if (column.autonumber && column.type == jet::ColumnType::Long) {
            sql += ms ? " IDENTITY(1,1)" : " AUTO_INCREMENT";
            numbered = &column;
        }
        // A primary-key column is NOT NULL even when not marked required, since both servers
        // require it.
        sql += column.notNull || inKey || column.autonumber ? " NOT NULL" : " NULL";
        if (!ms && column.type == jet::ColumnType::Guid) sql += " COMMENT " + quoteText(dialect, kGuidComment);
        if (auto value = serverDefault(dialect, column)) {
            sql += " DEFAULT " + *value;
        } else if (column.defaultValue && !column.autonumber) {
            const std::string e = trimmed(*column.defaultValue);
            // An empty or NULL default is not worth a note; serverDefault already returned nullopt
            // for those.
            if (!e.empty() && upper(e) != "NULL" && upper(e) != "=NULL")
                notes.push_back("table " + table.name + ": the default " + e + " of column " + column.name +
                                " has no server form and is left out");
        }
    }
    if (primary) {
        std::vector<std::string> names;
        for (const auto& c : primary->columns) names.push_back(c.column);
        sql += ", ";
        // SQL Server gets a named constraint "PK_" plus the table name; MySQL's primary key needs
        // no name.
        if (ms) sql += "CONSTRAINT " + quoteName(dialect, "PK_" + table.name) + " ";
        sql += "PRIMARY KEY (" + joinedNames(dialect, names) + ")";
    }
    // MySQL numbers a column only when a key starts with it.
    if (numbered && !ms) {
        bool keyed = false;
        for (const jet::IndexSpec& index : table.indexes)
            if (!index.columns.empty() && upper(index.columns.front().column) == upper(numbered->name)) keyed = true;
        if (!keyed) sql += ", KEY (" + quoteName(dialect, numbered->name) + ")";
    }
    sql += ")";
    // utf8mb4 gives VARCHAR columns the full Unicode range, and InnoDB is needed for the foreign
    // keys added later.
    if (!ms) sql += " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci";
    return sql;
}

// The primary key is skipped because createTableStatement already writes it.
std::vector<std::string> createIndexStatements(ServerDialect dialect, const jet::TableSpec& table,
                                               std::vector<std::string>& notes) {
    const bool ms = sqlServer(dialect);
    std::vector<std::string> statements;
    for (const jet::IndexSpec& index : table.indexes) {
        if (index.primary) continue;
        std::string keys;
        bool possible = true;
        for (const jet::IndexColumnSpec& key : index.columns) {
            const jet::ColumnSpec* column = columnNamed(table, key.column);
            if (!keys.empty()) keys += ", ";
            keys += quoteName(dialect, key.column);
            // A key column not found in the table gets no long-column handling and is passed
            // through as named.
            if (column && isLong(column->type)) {
                if (ms)
                    possible = false;
                else
                    keys += "(255)";
            }
            if (!key.ascending) keys += " DESC";
        }
        // A single memo or OLE key column drops the whole index on SQL Server rather than indexing
        // the remaining columns.
        if (!possible) {
            notes.push_back("table " + table.name + ": index " + index.name +
                            " has a memo or OLE column, which SQL Server cannot index; it is left out");
            continue;
        }
        statements.push_back(std::string("CREATE ") + (index.unique ? "UNIQUE " : "") + "INDEX " +
                             quoteName(dialect, index.name) + " ON " + quoteName(dialect, table.name) + " (" + keys +
                             ")");
    }
    return statements;
}

// Cascade clauses are added only when set, so the server's default action applies otherwise.
std::string addForeignKeyStatement(ServerDialect dialect, const jet::RelationshipSpec& relationship) {
    std::string sql = "ALTER TABLE " + quoteName(dialect, relationship.table) + " ADD CONSTRAINT " +
                      quoteName(dialect, relationship.name) + " FOREIGN KEY (" +
                      joinedNames(dialect, relationship.columns) + ") REFERENCES " +
                      quoteName(dialect, relationship.referencedTable) + " (" +
                      joinedNames(dialect, relationship.referencedColumns) + ")";
    if (relationship.cascadeDeletes) sql += " ON DELETE CASCADE";
    if (relationship.cascadeUpdates) sql += " ON UPDATE CASCADE";
    return sql;
}

std::string dropTableStatement(ServerDialect dialect, const std::string& table) {
    return "DROP TABLE " + quoteName(dialect, table);
}

std::string renameTableStatement(ServerDialect dialect, const std::string& from, const std::string& to) {
    // sp_rename takes the old and new names as string arguments, so they are quoted as text rather
    // than as identifiers.
    if (sqlServer(dialect)) return "EXEC sp_rename " + quoteText(dialect, from) + ", " + quoteText(dialect, to);
    return "RENAME TABLE " + quoteName(dialect, from) + " TO " + quoteName(dialect, to);
}

std::string insertStatement(ServerDialect dialect, const jet::TableSpec& table) {
    std::vector<std::string> names;
    std::string markers;
    for (const jet::ColumnSpec& column : table.columns) {
        names.push_back(column.name);
        markers += markers.empty() ? "?" : ", ?";
    }
    return "INSERT INTO " + quoteName(dialect, table.name) + " (" + joinedNames(dialect, names) + ") VALUES (" +
           markers + ")";
}

std::string currentDatabaseQuery(ServerDialect dialect) {
    return sqlServer(dialect) ? "SELECT DB_NAME()" : "SELECT DATABASE()";
}

bool isSystemDatabase(ServerDialect dialect, const std::string& name) {
    const std::string n = upper(name);
    if (sqlServer(dialect)) return n == "MASTER" || n == "TEMPDB" || n == "MODEL" || n == "MSDB";
    return n == "MYSQL" || n == "SYS" || n == "INFORMATION_SCHEMA" || n == "PERFORMANCE_SCHEMA";
}

std::string listTablesQuery(ServerDialect dialect) {
    if (sqlServer(dialect)) return "SELECT name FROM sys.tables ORDER BY name";
    return "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() ORDER BY table_name";
}

// Returns a single SET IDENTITY_INSERT when the table has a Long autonumber column, and nothing
// otherwise. SQL Server allows this setting on only one table per session at a time, so OFF must
// follow each ON.
std::vector<std::string> keepNumbersStatements(ServerDialect dialect, const jet::TableSpec& table, bool on) {
    if (!sqlServer(dialect)) return {};
    for (const jet::ColumnSpec& column : table.columns)
        if (column.autonumber && column.type == jet::ColumnType::Long)
            return {"SET IDENTITY_INSERT " + quoteName(dialect, table.name) + (on ? " ON" : " OFF")};
    return {};
}

std::vector<std::string> sessionSetupStatements(ServerDialect dialect) {
    // XACT_ABORT makes an error roll back the whole transaction instead of only the failing
    // statement.
    if (sqlServer(dialect)) return {"SET XACT_ABORT ON"};
    // InnoDB's strict mode would refuse a table whose text columns could,
    // all at their longest, outgrow a page; Access tables often have many
    // such columns and rows far smaller. A row that really does not fit
    // still fails when it is written.
    return {"SET SESSION sql_mode = 'STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION'",
            "SET SESSION innodb_strict_mode = OFF"};
}

}  // namespace kavro::servers
