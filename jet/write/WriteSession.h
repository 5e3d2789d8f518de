// WriteSession: the engine behind one open WriteTransaction. What each
// operation does and throws is stated once, in jet/write/Writer.h; this header
// only declares the state and the steps the work is split into.
//
// Holds the pager transaction (the writer lock), and per written table a
// working copy of its definition, its data pages, and for each index either
// all its entries or the changes since the last commit (see IndexState).
// Row writes change data pages and the table's usage map at once, through
// the PageFile's shadow pages, so reads through the Database see them;
// indexes, the remaining usage maps and definitions are written out at
// commit, before the pages go to the pager. Every check of a row write
// (types, lengths, unique keys, room in the file) happens before its first
// change, so a refused write changes nothing.
//
// The class is spread over one file a job:
//   WriteSession.cpp               start, commit, rollback, pages taken and
//                                  given back, usage maps and the global map
//   WriteSessionRows.cpp           rows inserted, updated and deleted
//   WriteSessionIndexes.cpp        index entries kept in step, trees written
//   WriteSessionLongValues.cpp     memo and OLE values on long-value pages
//   WriteSessionTables.cpp         tables created and dropped, the system
//                                  tables of a new file
//   WriteSessionAlter.cpp          indexes and columns of existing tables
//   WriteSessionRelationships.cpp  relationships created
//   WriteSessionRules.cpp          properties, the row rules and cascades
//   WriteSessionQueries.cpp        saved queries created and dropped
//   WriteSessionCopy.cpp           tables taken over whole, for compact
// The layout of the data pages themselves is jet/write/DataPageWriter.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/write/PageSet.h"
#include "jet/Database.h"
#include "jet/Relationships.h"
#include "jet/RowId.h"
#include "jet/RowRules.h"
#include "jet/TableDef.h"
#include "jet/write/TdefWriter.h"
#include "jet/Value.h"
#include "jet/write/Writer.h"

namespace jet {

class Database;
class IndexTree;
class PageFile;
struct WrittenTables;

class WriteSession final : public OpenWrite {
public:
    explicit WriteSession(Database& db);
    ~WriteSession();

    // As WriteTransaction's operations of the same names.
    RowId insertRow(std::string_view table, std::vector<Value> values, const std::vector<bool>* given = nullptr);
    void updateRow(std::string_view table, RowId row, std::vector<Value> values);
    void deleteRow(std::string_view table, RowId row);
    void createTable(const TableSpec& definition);
    void dropTable(std::string_view table);
    void createIndex(std::string_view table, const IndexSpec& index);
    void dropIndex(std::string_view table, std::string_view index);
    void addColumn(std::string_view table, const ColumnSpec& column);
    void dropColumn(std::string_view table, std::string_view column);
    void alterColumn(std::string_view table, const ColumnSpec& column);
    void createRelationship(const RelationshipSpec& relationship);
    void createQuery(const QuerySpec& query);
    void dropQuery(std::string_view name);
    void setProperty(std::string_view table, std::string_view column, Property property);
    // Removes every property of the column (by name; the column may be gone already).
    void dropColumnProperties(std::string_view table, const std::string& column);
    void commit();
    // Writes what commit() would write for each changed table (indexes,
    // usage maps, definitions) into the transaction's pages, so that reads
    // of the same Database see the changes through indexes too; commits nothing.
    void flush();
    void rollback() noexcept override;

    // Creation of a new file: lays out the system tables on an empty file.
    void bootstrapSystemTables(double created);
    void bootstrapComplexTables(double created);
    // As WriteTransaction::copyTables.
    std::map<uint32_t, uint32_t> copyTables(const std::vector<TableCopy>& tables);

private:
    friend struct WrittenTables;
    // An index entry (jet/write/IndexEntry.h).
    using EntryBytes = std::string;
    // An index is kept one of two ways. Complete: `entries` holds every
    // entry and commit lays the whole tree out again (tables created or
    // small when first written). Patched: only the changes since the last
    // commit are held, uniqueness is checked against the tree on disk plus
    // those changes, and commit rewrites just the leaves they touch (large
    // tables, where many small commits would otherwise rewrite everything).
    struct IndexState {
        bool complete = true;
        std::set<EntryBytes> entries;        // complete
        std::map<EntryBytes, bool> pending;  // patched: added (true) or removed (false)
        PageSet oldPages;                    // pages the index had, reused when it is written out
    };
    struct TableState {
        TableDef def;
        std::vector<uint32_t> tdefPages;
        std::vector<uint8_t> storedDefinition;  // the definition's bytes when read
        std::vector<uint8_t> encodedWhenRead;   // encodeTableDef of the table when read
        std::vector<LongValueMaps> longValueMaps;
        PageSet pages;                               // data pages
        std::set<uint32_t> room;                     // of those, pages with room (the free map, and pages rows left)
        PageSet freeMap;                             // of those, the pages the free map lists
        std::map<uint16_t, PageSet> longValuePages;  // by column number
        std::map<uint16_t, std::set<uint32_t>> longValueRoom;  // of those, pages with room (the free maps)
        std::map<uint16_t, PageSet> longValueFreeMap;          // of those, the pages the free maps list
        std::vector<IndexState> indexes;                       // per real index
        uint32_t insertPage = 0;                               // last page that took a row
        uint32_t longValuePage = 0;  // page that takes new long values; holds no other table's
        bool changed = false;
        bool dropped = false;
    };

    TableState& state(std::string_view table);
    uint32_t buildTable(const TableSpec& definition, uint8_t tableType, uint32_t tdefPage);
    // The user table a definition change applies to; refuses system tables
    // and tables whose indexes this engine cannot keep.
    TableState& alterableTable(std::string_view table, const char* operation);
    // Rewrites every row of the table in the layout of `columns` (the old
    // columns changed, added or dropped); `from` gives, per new column, the
    // position of the old column its values come from, or -1 for a new one.
    void rewriteRows(TableState& t, std::vector<Column> columns, const std::vector<int>& from);
    // Writes a definition with new usage maps and empty indexes on `tdefPage`
    // (0: a page found here) and starts the table's working state.
    uint32_t placeDefinition(TableDef definition, uint32_t tdefPage);
    void insertCatalogRow(int32_t id, int32_t parent, const std::string& name, int16_t type, uint32_t flags,
                          const Bytes& owner, double created);
    TableState& load(uint32_t tdefPage, const std::string& name);
    // A table's definition as stored, with its calculated columns' facts.
    TableDef readDefinition(uint32_t tdefPage, const std::string& name);
    // Whether the table's indexes are patched rather than kept whole (see
    // IndexState): a table of 1 000 rows or more whose every index
    // has a root and keys this engine computes.
    bool patchesIndexes(const TableState& t) const;
    // Throws Corrupt, changing nothing, unless the pages a write of the
    // table takes over are what its maps say: the data page rows go to
    // next, and the pages of each index written out whole.
    void requireOwnPages(TableState& t, const std::string& name);
    // Throws Corrupt unless `page` is a data page of the table.
    void requireDataPageOf(const TableState& t, uint32_t page);
    // The definition of a table as its page chain holds it, and those pages;
    // throws Corrupt when a link leaves the file, loops, or leads to a page
    // that is not a definition page or starts another table's definition.
    std::vector<uint8_t> definitionBytes(uint32_t tdefPage, const std::string& name, std::vector<uint32_t>& pages);
    // The long-value pages the maps of every table but the one defined at
    // `except` list, as this transaction leaves them.
    std::set<uint32_t> longValuePagesOfOtherTables(uint32_t except);
    void requireKeyable(const TableState& t, const char* operation);
    void assignComplexKeys(const TableDef& def, std::vector<Value>& values);
    static Guid randomGuid();
    // Rewrites the properties kept in the table's catalog row through `edit`.
    void editProperties(std::string_view table, const std::function<void(ObjectProperties&)>& edit);
    // Per real index, the row's entry; empty where the index holds none
    // (a null key of an index that ignores nulls).
    std::vector<EntryBytes> keysOf(const TableState& t, const std::vector<Value>& values, RowId row);
    // Refuses (Constraint) a row whose key repeats one of a unique index or
    // holds a null in an index that requires a value.
    void checkUnique(const TableState& t, const std::vector<EntryBytes>& keys, const std::vector<Value>& values,
                     const std::vector<EntryBytes>* replacing);
    void addKeys(TableState& t, std::vector<EntryBytes> keys);
    void removeKeys(TableState& t, const std::vector<EntryBytes>& keys);

    std::vector<uint8_t> encode(TableState& t, const std::vector<Value>& values);
    std::vector<uint8_t> storeLongValue(TableState& t, uint16_t column, std::span<const uint8_t> data);
    RowId placeRow(TableState& t, const std::vector<uint8_t>& bytes, uint32_t owner, uint16_t slotFlags);
    // A page for new contents: a free one (see freePages_), else one more at the end.
    uint32_t allocatePage();
    uint32_t appendPage();
    // Clears a page no longer used and makes it free for reuse.
    void releasePage(uint32_t page);
    // Throws FileFull, changing nothing, unless `pages` more pages (or the
    // pages a row of these values could need) fit under the size limit.
    void reservePages(uint64_t pages);
    void reserveRoom(const std::vector<Value>& values);
    std::vector<Value> readValues(TableState& t, RowId row, RowId* storedAt);
    // The long-value rows the row stored at `storedAt` refers to, and their
    // release once the row no longer does (a rewritten or deleted row).
    std::vector<std::pair<uint16_t, RowId>> longValueRows(TableState& t, RowId storedAt);
    void freeLongValueRows(TableState& t, const std::vector<std::pair<uint16_t, RowId>>& rows);

    // The rules and relationships of written tables (WriteSessionRules.cpp).
    // A cascade runs after the write that causes it; one that fails leaves
    // the transaction broken: everything but rollback then fails.
    struct Cascade {
        std::string table;
        std::vector<RowId> rows;
        std::vector<std::string> columns;
        std::vector<Value> newKey;  // empty: the rows are deleted
    };
    const TableRules& rulesOf(const TableState& t);
    const std::vector<Relationship>& relationships();
    void requireParents(TableState& t, const std::vector<Value>& values, const std::vector<Value>* old);
    // Refuses (before any change) a delete or key change that rows of a
    // table without a cascade refer to; returns the cascades to run after it.
    std::vector<Cascade> childrenOf(TableState& t, const std::vector<Value>& old, const std::vector<Value>* now);
    void runCascades(const std::vector<Cascade>& cascades);
    std::vector<RowId> rowsWithKey(TableState& t, const std::vector<std::string>& columns,
                                   const std::vector<Value>& key, bool firstOnly);
    void requireUsable(const char* operation) const;

    void flushTable(TableState& t);
    // Brings the pages a free map lists up to date after this transaction:
    // pages that left `owned` leave it, and the pages the transaction changed
    // are listed or not by their room now. Call before `owned`'s own map is
    // written (its change log tells which pages left).
    void updateFreeMap(PageSet& listed, const PageSet& owned);
    // After a commit: the written tables as the file now holds them, kept
    // by the Database for the next transaction (see WrittenTables).
    void keepTablesForNextTransaction();
    // The entries of a real index computed from the table's rows; a row
    // whose key this engine cannot compute keeps the entry the index on
    // disk has for it (entriesOnDisk, by row pointer).
    std::set<EntryBytes> entriesFromRows(TableState& t, size_t real);
    std::map<uint32_t, EntryBytes> entriesOnDisk(const TableState& t, size_t real);
    bool duplicateOnDisk(const TableState& t, size_t real, const EntryBytes& key, const EntryBytes* replacing);
    void writeIndex(TableState& t, size_t real);
    // Frees the pages a written index tree dropped and adds those it took.
    void takePagesOf(IndexTree& tree, PageSet& pages);
    // Writes the map at `rowPointer` to list exactly `pages`.
    void writeUsageMap(uint32_t rowPointer, const std::set<uint32_t>& pages);
    // The same for a set that knows what changed since its map was written:
    // nothing when nothing did, the changed bits when the map covers them,
    // else the whole map. Marks the set written.
    void writeUsageMap(uint32_t rowPointer, PageSet& pages);
    // Sets (or clears) the bit of `page` in the map at `rowPointer` in place;
    // false when the map has no bit for a page to be set (it must be written
    // whole) or is not a map this engine writes.
    bool setUsageMapBit(uint32_t rowPointer, uint32_t page, bool listed);
    // Adds `page` (already in `pages`) to the map, in place when it can.
    void addToUsageMap(uint32_t rowPointer, uint32_t page, const PageSet& pages);
    void writeGlobalMap();
    // Whether the commit changes a page the catalog is read from.
    bool touchesCatalog() const;
    uint32_t createUsageMapRow();

    Database& db_;
    PageFile& file_;
    std::map<uint32_t, TableState> tables_;  // by definition page
    uint32_t mapPage_ = 0;                   // page that takes new usage-map rows
    bool structureChanged_ = false;
    bool rewritingRows_ = false;            // rows of a table whose columns change are being written again
    bool accessSystemLayout_ = false;       // system tables of a new file: every column nullable, as Access has them
    std::set<uint32_t> freePages_;          // free pages below the end of the file
    std::map<uint32_t, TableRules> rules_;  // by definition page
    std::optional<std::vector<Relationship>> relationships_;
    bool broken_ = false;
};

// The tables a committed transaction wrote, as the file now holds them. The
// Database keeps them so that its next transaction starts from them rather
// than reading their usage maps and index maps again; it drops them when
// another handle commits (the file's stamp changes) and a transaction that
// fails takes them with it.
struct WrittenTables final : KeptWrite {
    std::map<uint32_t, WriteSession::TableState> tables;  // by definition page
};

}  // namespace jet
