// JetSqlSession: make-table queries (SELECT ... INTO table), run as the
// engine's CREATE TABLE of the result's columns and an INSERT ... SELECT.
//
// A column that is a column of a table keeps its type (and size; an
// AutoNumber becomes a Long, as in Access); an expression takes the Jet
// type the statement gives it, else the type of its first value (a whole
// number a Long, or a Double beyond a Long; text of up to 255 characters a
// Text(255), longer a Memo; no rows or Null: Text(255)).
#include "jetsql/JetSqlSession.h"

#include "jetsql/parse/AccessDdl.h"
#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/parse/MakeTableQuery.h"
#include "jetsql/values/SqliteValue.h"
#include "jet/types/Utf8.h"

namespace jetsql {

namespace {

using jet::ColumnType;

std::string typeWord(AccessType t) {
    return std::string(accessTypeName(t));
}

// Gives the Access DDL type word for a Jet column type. When a source column is given, its length,
// precision and scale set the size; otherwise Text and Binary default to 255 and Decimal to (18,
// 0). Complex becomes Long, BigInt becomes Double and ExtendedDateTime becomes DateTime.
std::string declarationOf(ColumnType type, const jet::Column* column) {
    switch (type) {
        case ColumnType::Boolean:
            return typeWord(AccessType::Boolean);
        case ColumnType::Byte:
            return typeWord(AccessType::Byte);
        case ColumnType::Integer:
            return typeWord(AccessType::Integer);
        case ColumnType::Long:
        case ColumnType::Complex:
            return typeWord(AccessType::Long);
        case ColumnType::Currency:
            return typeWord(AccessType::Currency);
        case ColumnType::Single:
            return typeWord(AccessType::Single);
        case ColumnType::BigInt:
        case ColumnType::Double:
            return typeWord(AccessType::Double);
        case ColumnType::DateTime:
        case ColumnType::ExtendedDateTime:
            return typeWord(AccessType::DateTime);
        case ColumnType::Binary:
            return typeWord(AccessType::Binary) + "(" + std::to_string(column && column->length ? column->length : 255) +
                   ")";
        case ColumnType::Ole:
            return typeWord(AccessType::OleObject);
        case ColumnType::Text:
            // The column's length is halved, so a length of 510 gives Text(255). A length of 0
            // falls back to 255.
            return typeWord(AccessType::Text) + "(" +
                   std::to_string(column && column->length ? column->length / 2 : 255) + ")";
        case ColumnType::Memo:
            return typeWord(AccessType::Memo);
        case ColumnType::Guid:
            return typeWord(AccessType::Guid);
        case ColumnType::Numeric:
            return typeWord(AccessType::Decimal) + "(" + std::to_string(column ? column->precision : 18) + ", " +
                   std::to_string(column ? column->scale : 0) + ")";
    }
    // Reached only for a type value that none of the cases above lists.
    return typeWord(AccessType::Text) + "(255)";
}

// The declaration of an expression's column from its first value.
std::string declarationOfValue(sqlite3_value* v) {
    // Called with the first row's value when the result gives no type for the column.
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 n = sqlite3_value_int64(v);
            // A value outside the 32-bit range becomes Double: for example, 3000000000 is above
            // INT32_MAX (2147483647).
            return declarationOf(n >= INT32_MIN && n <= INT32_MAX ? ColumnType::Long : ColumnType::Double, nullptr);
        }
        case SQLITE_FLOAT:
            return declarationOf(ColumnType::Double, nullptr);
        case SQLITE_BLOB:
            return declarationOf(ColumnType::Ole, nullptr);
        case SQLITE_TEXT:
            // The length is counted in UTF-8 characters, not bytes. Text of 255 characters stays
            // Text(255) and 256 characters becomes Memo; Null and shorter text fall through to
            // Text(255).
            if (jet::utf8::length(value::textView(v)) > 255) return declarationOf(ColumnType::Memo, nullptr);
            break;
        default:
            break;
    }
    return declarationOf(ColumnType::Text, nullptr);
}

std::string bracketed(const std::string& name) {
    return "[" + name + "]";
}

}  // namespace

// A statement whose INTO part fails to parse still counts as make-table, so the caller sends it to
// runMakeTable, whose own splitMakeTable call fails again and reports the parser's message.
bool JetSqlSession::isMakeTable(std::string_view accessSql) const {
    try {
        return splitMakeTable(accessSql).has_value();
    } catch (const AccessSqlError&) {
        return true;  // runMakeTable says what is wrong
    }
}

int64_t JetSqlSession::runMakeTable(std::string_view accessSql, const NamedParams& named,
                                    const std::vector<SqlParam>* positional) {
    std::optional<MakeTableQuery> make;
    try {
        make = splitMakeTable(accessSql);
    } catch (const AccessSqlError& e) {
        fail(e.what());
    }
    // Reached when the text parses but has no INTO target.
    if (!make) fail("not a make-table query: " + std::string(accessSql));
    {
        // The read scope is held only for the name check. The new name may match neither a table
        // nor a saved query, and the query names are compared without regard to case.
        jet::Database::ReadScope scope(*db_);
        bool taken = db_->catalog().findTable(make->table) != nullptr;
        for (const jet::CatalogEntry* e : db_->catalog().entriesOf(jet::ObjectKind::Query))
            taken = taken || equalsIgnoreCase(e->name, make->table);
        if (taken) fail("Table '" + make->table + "' already exists.");
    }
    const std::string select = make->parameters + make->select;
    std::string columns;
    std::string names;
    {
        // The SELECT runs once here only to learn the result's column names and types. The block
        // ends before CREATE TABLE, so this query is released before the table is made.
        const auto rows = runSelect(select, named, positional);
        const bool any = rows->next();
        for (int i = 0; i < rows->columnCount(); ++i) {
            const ResultColumnInfo& info = rows->column(i);
            // Names are compared without regard to case, so "Total" and "total" clash and the
            // statement is refused before anything is made.
            for (int j = 0; j < i; ++j)
                if (equalsIgnoreCase(rows->column(j).name, info.name))
                    fail("Duplicate output destination '" + info.name + "': the table '" + make->table +
                         "' would have two columns of that name");
            std::string declaration;
            // The type is chosen in this order: the source table column; then the first row's
            // value type, or with no rows the type the result declares; then the first raw value;
            // then, with no rows and no type, Text(255).
            if (info.column)
                declaration = declarationOf(info.column->type(), info.column);
            else if (const auto type = any ? rows->valueType(i) : info.type)
                declaration = declarationOf(*type, nullptr);
            else
                declaration = any ? declarationOfValue(rows->raw(i)) : declarationOf(ColumnType::Text, nullptr);
            columns += (i ? ", " : "") + bracketed(info.name) + " " + declaration;
            names += (i ? ", " : "") + bracketed(info.name);
        }
    }
    // Goes through execute, so the table is made by the engine as Access DDL in its own statement.
    execute("CREATE TABLE " + bracketed(make->table) + " (" + columns + ")");
    try {
        // The SELECT runs a second time with the same parameters. The column list keeps the order
        // used in CREATE TABLE.
        return runChange(make->parameters + "INSERT INTO " + bracketed(make->table) + " (" + names + ") " +
                             make->select,
                         StatementKind::Insert, named, positional);
    } catch (const std::exception&) {
        // If filling fails, the table just made is dropped so the failed query leaves no table
        // behind; then the original error is rethrown.
        execute("DROP TABLE " + bracketed(make->table));
        throw;
    }
}

}  // namespace jetsql
