// AccessDdl: Access DDL (CREATE/DROP TABLE, CREATE/DROP INDEX, ALTER TABLE)
// read into plain structs
// for the Jet engine, which creates and drops tables itself.
//
// Types are those of Jet, with every Access spelling accepted:
//   COUNTER/AUTOINCREMENT[(seed, step)]  Long, numbered automatically
//   TEXT/VARCHAR/CHAR/... [(n)]          Text of n characters (1..255; 255 when
//                                        no size is given)
//   MEMO/LONGTEXT/LONGCHAR/NOTE          Memo
//   LONG/INTEGER/INT                     Long (32-bit: Access INTEGER is 32-bit)
//   SHORT/SMALLINT                       Integer (16-bit)
//   BYTE/TINYINT                         Byte
//   YESNO/BIT/LOGICAL/BOOLEAN            Yes/No
//   DATETIME/DATE/TIME/TIMESTAMP         Date/Time
//   CURRENCY/MONEY                       Currency
//   DOUBLE/FLOAT/FLOAT8/NUMBER           Double
//   SINGLE/REAL/FLOAT4                   Single
//   DECIMAL/NUMERIC[(p[, s])]            Decimal (default 18, 0)
//   GUID/UNIQUEIDENTIFIER                Replication ID
//   BINARY/VARBINARY[(n)]                Binary (1..255, default 255)
//   LONGBINARY/OLEOBJECT/GENERAL/IMAGE   OLE Object
// Column constraints: NOT NULL, NULL, DEFAULT expression, PRIMARY KEY,
// UNIQUE, REFERENCES, CONSTRAINT name PRIMARY KEY|UNIQUE|REFERENCES, WITH
// COMPRESSION/WITH COMP. Table constraints: [CONSTRAINT name] PRIMARY KEY
// (cols), UNIQUE (cols) and FOREIGN KEY (cols) REFERENCES ....
//
// Invariants of a parsed CreateTable: column names are unique without regard
// to case; every index names existing columns; at most one index is the
// primary key, and its columns are NOT NULL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jetsql {

enum class AccessType {
    Boolean,
    Byte,
    Integer,
    Long,
    Currency,
    Single,
    Double,
    DateTime,
    Binary,
    Text,
    OleObject,
    Memo,
    Guid,
    Decimal,
};

std::string_view accessTypeName(AccessType type);

struct AccessColumn {
    std::string name;
    AccessType type = AccessType::Text;
    int size = 0;       // Text: characters; Binary: bytes; else 0
    int precision = 0;  // Decimal only
    int scale = 0;      // Decimal only
    bool autoIncrement = false;
    int seed = 1;  // first automatic number
    int increment = 1;
    bool notNull = false;
    bool compressed = false;  // Unicode compression of Text and Memo
    // DEFAULT: the expression as written, kept as the column's DefaultValue.
    std::optional<std::string> defaultValue;
};

struct AccessIndex {
    std::string name;  // empty: the engine chooses one
    std::vector<std::string> columns;
    bool primaryKey = false;
    bool unique = false;  // always true for a primary key
};

// [CONSTRAINT name] FOREIGN KEY (cols) REFERENCES t2 [(cols)]
//   [ON UPDATE CASCADE] [ON DELETE CASCADE]; as a column constraint
//   [CONSTRAINT name] REFERENCES t2 [(col)] ...
struct AccessForeignKey {
    std::string name;  // empty: the engine names it
    std::vector<std::string> columns;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;  // empty: its primary key
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
};

struct CreateTable {
    std::string table;
    std::vector<AccessColumn> columns;
    std::vector<AccessIndex> indexes;
    std::vector<AccessForeignKey> foreignKeys;
};

struct DropTable {
    std::string table;
};

struct IndexedColumn {
    std::string name;
    bool ascending = true;
};

// CREATE [UNIQUE] INDEX name ON table (col [ASC|DESC], ...)
//   [WITH PRIMARY | WITH DISALLOW NULL | WITH IGNORE NULL]
struct CreateIndex {
    std::string name;
    std::string table;
    std::vector<IndexedColumn> columns;
    bool unique = false;
    bool primary = false;
    bool disallowNull = false;
    bool ignoreNull = false;
};

// DROP INDEX name ON table
struct DropIndex {
    std::string name;
    std::string table;
};

// ALTER TABLE t ADD [COLUMN] c type [constraints] | DROP [COLUMN] c |
//   ALTER [COLUMN] c type | ADD CONSTRAINT name PRIMARY KEY|UNIQUE (cols) |
//   DROP CONSTRAINT name
struct AlterTable {
    enum class Action { AddColumn, DropColumn, AlterColumn, AddConstraint, DropConstraint };
    std::string table;
    Action action = Action::AddColumn;
    AccessColumn column;                        // AddColumn, AlterColumn
    std::vector<AccessIndex> indexes;           // AddColumn: its column constraints; AddConstraint: the one added
    std::vector<AccessForeignKey> foreignKeys;  // AddColumn, AddConstraint
    std::string name;                           // DropColumn: the column; DropConstraint: the constraint
};

// Throw AccessSqlError naming the position of what is wrong.
CreateTable parseCreateTable(std::string_view sql);
DropTable parseDropTable(std::string_view sql);
CreateIndex parseCreateIndex(std::string_view sql);
DropIndex parseDropIndex(std::string_view sql);
AlterTable parseAlterTable(std::string_view sql);

}  // namespace jetsql
