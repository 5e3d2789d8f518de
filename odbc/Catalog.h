// Catalog: the answers of ODBC's catalog functions (SQLTables, SQLColumns,
// SQLStatistics, SQLPrimaryKeys, SQLForeignKeys, SQLSpecialColumns,
// SQLProcedures, SQLProcedureColumns, SQLGetTypeInfo) read from the file's
// catalog, table definitions, relationships and saved queries.
//
// Each answer is a result set with the columns and order ODBC 3 defines.
// Access files have neither catalogs nor schemas: those columns are Null.
// Names take search patterns ('%', '_', '\' escaping) where ODBC says they
// do; names compare without regard to case, as Access names do.
#pragma once

#include <sql.h>

#include <memory>
#include <optional>
#include <string>

#include "jet/Database.h"
#include "odbc/ResultSet.h"

namespace odbc {

// A name argument: absent (a null pointer), or the text given.
using NameArg = std::optional<std::string>;

// ODBC's search pattern: '%' any run, '_' one character, '\' escapes.
bool matchesPattern(const std::string& pattern, const std::string& name);

std::unique_ptr<Rows> listTables(jet::Database& db, const NameArg& catalog, const NameArg& schema,
                                 const NameArg& table, const NameArg& types);
std::unique_ptr<Rows> listColumns(jet::Database& db, const NameArg& table, const NameArg& column);
std::unique_ptr<Rows> listStatistics(jet::Database& db, const std::string& table, bool uniqueOnly);
std::unique_ptr<Rows> listPrimaryKeys(jet::Database& db, const std::string& table);
std::unique_ptr<Rows> listForeignKeys(jet::Database& db, const NameArg& primaryTable, const NameArg& foreignTable);
// SQL_BEST_ROWID: the primary key's columns, else those of the first unique
// index without nullable columns; SQL_ROWVER: none (Access keeps no row versions).
std::unique_ptr<Rows> listSpecialColumns(jet::Database& db, SQLUSMALLINT identifierType, const std::string& table);
std::unique_ptr<Rows> listProcedures(jet::Database& db, const NameArg& procedure);
std::unique_ptr<Rows> listProcedureColumns(jet::Database& db, const NameArg& procedure, const NameArg& column);
std::unique_ptr<Rows> listTypes(SQLSMALLINT dataType);

}  // namespace odbc
