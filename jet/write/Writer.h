// Writer: write transactions on a Jet 4 or ACE database, and the plain description
// of a table to create.
//
// A WriteTransaction holds the file's writer lock (Reserved) from its
// construction to commit() or rollback(); only one exists per file at a time,
// across threads and processes. Every change is made to page images kept in
// memory; reads through the same Database see them at once (the transaction's
// pages shadow the file's), other handles and processes never do. commit()
// hands the pages to the journal pager, which makes the change all-or-nothing
// on disk (see jet/journal/Pager.h). The destructor rolls back unless commit()
// ran; a failed write leaves the transaction as it was before that write.
//
// Indexes: every index of a written table is kept in step. An index whose
// key columns this engine cannot encode (memo, numeric, text
// under a sort order other than General or with characters whose General
// weights are unknown) makes any row write to its table fail with
// Unsupported before anything changes. Unique and primary-key indexes
// refuse duplicates (Constraint).
//
// Autonumbers: the definition keeps the last number given, as Access does;
// a new row gets one more. A write that could grow the file past its size
// limit (2 GB) is refused with FileFull before it changes anything.
//
// Rules (jet/RowRules.h, jet/Relationships.h): every row write applies the
// column and table properties Access stores (DefaultValue for columns an
// insert does not set, Required, AllowZeroLength, ValidationRule) and the
// enforced relationships: a referring row needs its referenced row (a key
// all null passes); a referenced row that rows refer to is not deleted and
// its key not changed, unless the relationship cascades, when the referring
// rows are deleted or changed with it. Refusals are Constraint errors that
// name the tables, and come before any change. System tables are written
// without them. A cascade that fails after the write that caused it leaves
// the transaction broken: only rollback() is then possible.
//
// Jet 4 and ACE files are written alike; Jet 3 files open read-only. In
// ACE files a new row's attachment and multi-value columns take the table's
// next complex key (all of them the same one); the key never changes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Properties.h"
#include "jet/Relationships.h"
#include "jet/RowId.h"
#include "jet/SavedQueries.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet {

class Database;
class WriteSession;

struct CreateOptions {
    // UTF-8. Jet 4: the header's database password, at most 20 characters.
    // ACE: the file is encrypted with it (Agile AES-256/SHA-512, fresh salts,
    // 100 000 spins, as Access 2013 and later write it).
    std::optional<std::string> password;
    uint16_t sortOrder = 0x0409;          // locale of the text sort order: 0x0409 General, 0x041F Turkish
    // Jet 4 (Access 2000-2003, .mdb) or an ACE version (.accdb): Ace12 for
    // Access 2007, Ace14 for 2010, Ace16 for 2016, Ace17 for 2019. Jet 3 is
    // not created.
    JetVersion version = JetVersion::Jet4;
    // The version of the sort order (0 General Legacy, 1 the General order of
    // Access 2010); unset, the one Access gives new files of `version`.
    std::optional<uint8_t> sortVersion = std::nullopt;
};

// Creates a new, empty database (fails when `path` exists) and opens it for writing.
std::unique_ptr<Database> createDatabase(const std::string& path, const CreateOptions& options = {});

struct ColumnSpec {
    std::string name;
    ColumnType type = ColumnType::Long;
    // Text: characters (1..255). Binary: bytes (1..510). Fixed-length types,
    // memo and OLE: ignored.
    uint16_t size = 0;
    bool autonumber = false;  // Long only: numbered by the engine
    bool notNull = false;     // "required": a null value is refused
    uint8_t precision = 18;   // Numeric
    uint8_t scale = 0;        // Numeric
    // Kept as the column's DefaultValue property (an Access expression);
    // notNull columns get the Required property, as Access shows them.
    std::optional<std::string> defaultValue = std::nullopt;
};

struct IndexColumnSpec {
    std::string column;
    bool ascending = true;
};

struct IndexSpec {
    std::string name;
    std::vector<IndexColumnSpec> columns;
    bool unique = false;
    bool primary = false;      // implies unique and not-null key columns
    bool ignoreNulls = false;  // rows whose key is all null get no entry
    bool required = false;     // a row with a null in the key is refused
};

// A relationship with referential integrity: `columns` of `table` refer to
// `referencedColumns` of `referencedTable`, which a unique index must cover
// (empty: its primary key's columns).
struct RelationshipSpec {
    std::string name;  // empty: the referenced table's name then the table's
    std::string table;
    std::vector<std::string> columns;
    std::string referencedTable;
    std::vector<std::string> referencedColumns;
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
};

struct TableSpec {
    std::string name;
    std::vector<ColumnSpec> columns;
    std::vector<IndexSpec> indexes;
};

// A saved query as stored: its catalog Flags (the kind of query) and its
// MSysQueries attribute rows (jet/SavedQueries.h), in the order written.
struct QuerySpec {
    std::string name;
    uint32_t flags = 0;
    std::vector<QueryAttributeRow> rows;
};

// A table taken over whole from another Jet 4 file (compact): its
// definition as read there, and its MSysObjects row in this file's column
// order, whose Id is replaced by the table's new definition page.
struct TableCopy {
    TableDef definition;
    std::vector<Value> catalogRow;
};

class WriteTransaction {
public:
    // Takes the writer lock (waiting up to the lock time-out) and starts the
    // transaction. Throws JetError: ReadOnly for a file opened read-only or
    // a Jet 3 file; Busy when another writer holds the file or this Database
    // already has an open transaction; Io when the file cannot be read.
    explicit WriteTransaction(Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // values: one per column in table order; a null value in an autonumber
    // column means "assign the next number". Returns the new row's RowId.
    // Throws JetError naming table and column: Constraint for a value too
    // long, a null in a required column or a duplicate key; TypeMismatch for
    // a value of the wrong kind; Unsupported for a table with an index the
    // engine cannot keep; NotFound for an unknown table.
    RowId insertRow(std::string_view table, std::vector<Value> values);
    // As above, but a column whose `given` entry is false is one the caller
    // does not set: it takes its DefaultValue (null when it has none).
    RowId insertRow(std::string_view table, std::vector<Value> values, const std::vector<bool>& given);
    // Replaces the row's values with `values` (the full new image). The row
    // keeps its RowId even when it has to move to another page.
    // Both throw NotFound for a row the table does not hold, and otherwise
    // as insertRow does.
    void updateRow(std::string_view table, RowId row, std::vector<Value> values);
    void deleteRow(std::string_view table, RowId row);

    // Creates a table; throws Constraint when the name is taken or for a
    // definition the format cannot hold, Unsupported for a name the
    // catalog's index cannot hold. dropTable throws NotFound for an unknown
    // table and Constraint for a system table or one in a relationship.
    void createTable(const TableSpec& definition);
    void dropTable(std::string_view table);

    // Changes to the definition of an existing user table. Each checks
    // everything first and throws JetError, changing nothing: NotFound for
    // an unknown table, column or index; Constraint for a definition the
    // format cannot hold, a name taken, existing rows an index refuses
    // (duplicates in a unique index, nulls in a required one) or a value
    // that does not fit a column's new type (TypeMismatch when it cannot
    // be converted at all); Unsupported for a change to a table in a
    // relationship that would need the relationship rewritten.
    //
    // createIndex builds the index from the rows, on a real index of its
    // own as Access gives every index that is not a relationship's. dropIndex removes the real index too when no other
    // index shares it. addColumn, dropColumn and alterColumn rewrite every row in the new layout (column numbers,
    // offsets and slots laid out again, as for a new table); rows keep their values, autonumbers theirs, and the table
    // its next autonumber. A column in an index cannot be dropped.
    void createIndex(std::string_view table, const IndexSpec& index);
    void dropIndex(std::string_view table, std::string_view index);
    void addColumn(std::string_view table, const ColumnSpec& column);
    void dropColumn(std::string_view table, std::string_view column);
    void alterColumn(std::string_view table, const ColumnSpec& column);
    // Writes the relationship as Access does: its rows in MSysRelationships
    // (one per column), its catalog row, an index of the relationship on
    // each table (the referenced one on its unique index, the other on an
    // index of its columns, made when it has none). Throws Constraint for
    // columns that do not pair up (count, types), a referenced side without
    // a unique index, a name taken, or existing rows that refer to no row.
    void createRelationship(const RelationshipSpec& relationship);
    // Saves a query (catalog row of type 5 and its MSysQueries rows);
    // throws Constraint when a table or query has the name. dropQuery
    // removes both; NotFound for an unknown query.
    void createQuery(const QuerySpec& query);
    void dropQuery(std::string_view name);
    // Sets a property of a table (column empty) or of one of its columns,
    // as Access keeps them (DefaultValue, Required, ValidationRule, ...); a
    // null value removes it. Throws NotFound for an unknown table or column.
    void setProperty(std::string_view table, std::string_view column, Property property);
    // Creates empty tables with the same columns (numbers, types, sizes,
    // flags, sort orders) and indexes (primary, unique, foreign-key, with
    // their flags) as the given definitions, and their catalog rows. Foreign
    // keys that name one of the copied tables are linked to its new
    // definition; those naming any other table keep no link. Returns the
    // new definition page of each table by its page in the file it came
    // from. Throws Constraint for a name already taken.
    std::map<uint32_t, uint32_t> copyTables(const std::vector<TableCopy>& tables);

    // Brings the pages reads see up to date with every change so far
    // (indexes, usage maps, table definitions), without making anything
    // durable: a read through an index of this Database after flush() finds
    // the rows written before it. Rows read without an index see changes at
    // once; only index reads need it. The transaction stays open.
    void flush();
    // Makes every change durable at once; throws JetError (FileFull, Io,
    // ReadOnly, Busy) and then leaves the file as it was. Ends the
    // transaction, whether it succeeds or not.
    void commit();
    // Drops every change; never fails. Ends the transaction. Any other
    // operation on an ended transaction throws JetError(Io).
    void rollback() noexcept;
    bool active() const noexcept { return session_ != nullptr; }

private:
    void requireActive(const char* operation) const;

    Database& db_;
    std::unique_ptr<WriteSession> session_;
};

}  // namespace jet
