// ServerTypes: the one table of how a Jet column becomes a server column, for
// SQL Server and for MySQL/MariaDB, and the statements that make a Jet
// table's counterpart on the server. The same texts go to a real MariaDB and
// to SQL Server, so the MariaDB tests prove the table and the statements both
// kinds share.
//
//   Jet column        SQL Server            MySQL / MariaDB
//   Yes/No            BIT                   TINYINT(1)
//   Byte              TINYINT               TINYINT UNSIGNED
//   Integer           SMALLINT              SMALLINT
//   Long              INT                   INT
//   AutoNumber Long   INT IDENTITY(1,1)     INT AUTO_INCREMENT
//   Big Number        BIGINT                BIGINT
//   Currency          DECIMAL(19,4)         DECIMAL(19,4)
//   Single            REAL                  FLOAT
//   Double            FLOAT                 DOUBLE
//   Decimal(p,s)      DECIMAL(p,s)          DECIMAL(p,s)
//   calculated Dec.   DECIMAL(38,12)        DECIMAL(65,30)
//   Date/Time         DATETIME2             DATETIME(3)
//   Date/Time Ext.    DATETIME2(7)          DATETIME(6)
//   Text(n)           NVARCHAR(n)           VARCHAR(n) (utf8mb4)
//   Memo              NVARCHAR(MAX)         LONGTEXT
//   Binary(n)         VARBINARY(n)          VARBINARY(n)
//   OLE Object        VARBINARY(MAX)        LONGBLOB
//   Replication ID    UNIQUEIDENTIFIER      CHAR(38)
//
// Required columns (and key columns) are NOT NULL; a DefaultValue that is a
// constant (number, text, Yes/No) or Date()/Now() becomes the column's
// DEFAULT, and any other expression is left out and named in the notes.
#pragma once

#include "servers/ServerDialect.h"

#include "jet/write/Writer.h"

#include <optional>
#include <string>
#include <vector>

namespace kavro::servers {

// MySQL has no GUID type: a GUID column is CHAR(38) with this comment, by
// which a copy back into a Jet file knows it.
inline constexpr const char* kGuidComment = "GUID";

// The server column type of a Jet column; throws std::invalid_argument for a
// Jet type no server column holds (complex columns).
std::string serverColumnType(ServerDialect dialect, const jet::ColumnSpec& column);

// The DEFAULT clause's expression for a column's DefaultValue; nullopt when
// the column has none or it has no server form.
std::optional<std::string> serverDefault(ServerDialect dialect, const jet::ColumnSpec& column);

// CREATE TABLE `name` with the columns, their NOT NULL and DEFAULT, the
// autonumber column and the primary key. Notes about what was left out go
// to `notes`.
std::string createTableStatement(ServerDialect dialect, const jet::TableSpec& table, std::vector<std::string>& notes);
// CREATE [UNIQUE] INDEX for every index but the primary key. A memo or OLE
// column in a key is indexed on its first 255 characters by MySQL; SQL
// Server cannot index one, and such an index is left out and noted.
std::vector<std::string> createIndexStatements(ServerDialect dialect, const jet::TableSpec& table,
                                               std::vector<std::string>& notes);
// ALTER TABLE ... ADD CONSTRAINT ... FOREIGN KEY ... REFERENCES ... with its cascades.
std::string addForeignKeyStatement(ServerDialect dialect, const jet::RelationshipSpec& relationship);
std::string dropTableStatement(ServerDialect dialect, const std::string& table);
std::string renameTableStatement(ServerDialect dialect, const std::string& from, const std::string& to);
// INSERT INTO `table` (columns) VALUES (?, ...).
std::string insertStatement(ServerDialect dialect, const jet::TableSpec& table);
// The query naming the connection's current database (no row or NULL: none).
std::string currentDatabaseQuery(ServerDialect dialect);
// True for the server's own databases (master, tempdb, model, msdb; mysql,
// sys, information_schema, performance_schema), which a transfer never
// writes into.
bool isSystemDatabase(ServerDialect dialect, const std::string& name);
// The query listing the tables of the connection's current database.
std::string listTablesQuery(ServerDialect dialect);
// The statements that let explicit values into an autonumber column, and
// that end it (SQL Server's IDENTITY_INSERT; nothing for MySQL).
std::vector<std::string> keepNumbersStatements(ServerDialect dialect, const jet::TableSpec& table, bool on);
// What a transfer's session runs first: MySQL's strict mode (a value that
// does not fit is an error, not a quiet truncation) and autonumber 0 kept
// as 0.
std::vector<std::string> sessionSetupStatements(ServerDialect dialect);

}  // namespace kavro::servers
