// WriteSession: changing the definition of an existing table: indexes
// created from its rows and dropped, columns added, dropped and given
// another type by rewriting every row in the new layout. Everything a
// change could refuse is checked before its first write.
#include "jet/write/WriteSession.h"

#include <algorithm>
#include <set>

#include "jet/Catalog.h"
#include "jet/write/ColumnLayout.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/ObjectName.h"
#include "jet/write/RowEncoder.h"
#include "jet/write/ValueConversion.h"
#include "jet/RowKeys.h"

namespace jet {

namespace {

// True when any index is a foreign-key index, which marks the table as part of a relationship.
// dropIndex and alterColumn refuse such tables because they do not renumber or rewrite those
// indexes.
bool inRelationship(const TableDef& d) {
    return std::any_of(d.indexes.begin(), d.indexes.end(),
                       [](const Index& x) { return x.kind == IndexKind::ForeignKey; });
}

// The first logical index whose real index holds the column; nullptr when none does.
const Index* indexOnColumn(const TableDef& d, uint16_t columnNumber) {
    // Searches each logical index's real index. If two logical indexes share one real index, both
    // match, and the one earlier in the list is returned.
    for (const Index& x : d.indexes)
        for (const IndexColumn& ic : d.realIndexOf(x).columns)
            if (ic.columnNumber == columnNumber) return &x;
    return nullptr;
}

// Builds a value's text for error messages. A string is shown in quotes, any other value as its
// text conversion without quotes, and a value with no text form as the words "a binary value".
std::string shownValue(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return "'" + *s + "'";
    if (auto converted = convertForColumn(v, ColumnType::Text))
        if (auto* s = std::get_if<std::string>(&*converted)) return *s;
    return "a binary value";
}

}  // namespace

// Looks up the table and refuses any whose type is not the user-table type. It then refuses a
// table with an index whose keys cannot be computed, so every change below starts on a table that
// can be fully re-keyed. The operation text completes the message "cannot <operation> table".
WriteSession::TableState& WriteSession::alterableTable(std::string_view table, const char* operation) {
    TableState& t = state(table);
    if (t.def.tableType != kUserTable)
        throw JetError(JetErrc::Constraint, db_.path(), "'" + t.def.name + "' is a system table and cannot be changed");
    requireKeyable(t, operation);
    return t;
}

// Adds a logical index with a real index of its own. Every check runs before any page is reserved
// or any definition changes: name, duplicate name, column count, a single primary key, indexable
// columns, and nulls and uniqueness over the existing rows. A refused index leaves the table as it
// was.
void WriteSession::createIndex(std::string_view table, const IndexSpec& wanted) {
    TableState& t = alterableTable(table, "index");
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, db_.path(),
                       "cannot create index '" + wanted.name + "' on table '" + t.def.name + "': " + why);
    };
    if (auto why = objectNameProblem(wanted.name, "an index name"); !why.empty()) bad(why);
    if (t.def.findIndex(wanted.name)) bad("the table already has an index of that name");
    if (wanted.columns.empty() || wanted.columns.size() > 10) bad("an index has 1 to 10 columns");
    if (wanted.primary)
        for (const Index& x : t.def.indexes)
            if (x.kind == IndexKind::PrimaryKey) bad("the table already has a primary key, '" + x.name + "'");
    RealIndex real;
    for (const IndexColumnSpec& ic : wanted.columns) {
        const Column* c = t.def.findColumn(ic.column);
        if (!c)
            throw JetError(JetErrc::NotFound, db_.path(),
                           "table '" + t.def.name + "' has no column '" + ic.column + "'");
        // Long values have no key and are refused. A column named twice is also refused, since
        // each column appears once in a real index.
        if (c->longValue()) bad("memo and OLE columns cannot be indexed");
        for (const IndexColumn& seen : real.columns)
            if (seen.columnNumber == c->number) bad("column '" + c->name + "' is named twice");
        real.columns.push_back({c->number, ic.ascending});
    }
    real.flags = realIndexFlags(wanted);
    // Once the flags are set, the key kind of each column is checked for the exact real index that
    // will be built.
    if (std::string column = keys::unkeyableColumn(t.def, real, db_.header()); !column.empty())
        throw JetError(JetErrc::Unsupported, db_.path(),
                       "cannot create index '" + wanted.name + "' on table '" + t.def.name + "': column '" + column +
                           "' has a key kind this engine cannot keep");

    // The rows must all fit the new index before anything changes.
    {
        // Rows are read under the current definition, and keys are collected in a set so that the
        // second equal key fails the insert. A required index refuses a row with any null in the
        // key. Rows whose key is all null are skipped for uniqueness, so several of them may
        // coexist in a unique index.
        std::set<std::vector<uint8_t>> keys;
        TableCursor cursor = db_.scan(std::make_shared<const TableDef>(t.def));
        while (cursor.next()) {
            const std::vector<Value>& values = cursor.values();
            if (real.required() && keys::keyAnyNull(t.def, real, values))
                bad("a row has no value in the key (" +
                    std::string(wanted.primary ? "a primary key" : "DISALLOW NULL") + " needs one in every column)");
            if (!real.unique() || keys::keyAllNull(t.def, real, values)) continue;
            auto key = keys::rowKey(t.def, real, values, db_.header());
            // A unique index whose key cannot be computed for some row is refused as unsupported,
            // since its uniqueness could not be checked.
            if (!key)
                throw JetError(JetErrc::Unsupported, db_.path(),
                               "cannot create index '" + wanted.name + "' on table '" + t.def.name +
                                   "': a row's key cannot be computed");
            if (!keys.insert(*key).second) bad("two rows have the same key, and the index is unique");
        }
    }
    // Pages are reserved only after every check has passed, before the first write.
    reservePages(16);

    // Access gives every index but a relationship's a real index of its
    // own, and numbers those indexes first, each with the number of its
    // real index (mdbtools relies on it): the new one goes after them, and
    // the indexes of relationships move up one, with the references the
    // tables on their other side hold to them.
    const size_t position = size_t(std::count_if(t.def.indexes.begin(), t.def.indexes.end(),
                                                 [](const Index& x) { return x.kind != IndexKind::ForeignKey; }));
    // Example: a primary key numbered 0, a normal index 1 and a foreign key 2 give position 2. The
    // foreign key becomes number 3, any real index numbered 2 or more moves up one, and the new
    // index and its real index both take 2.
    for (Index& x : t.def.indexes) {
        if (x.realIndex >= position) ++x.realIndex;
        if (x.number < position) continue;
        // A foreign-key index's number is what the matching index on the other table holds as
        // relatedIndex. When the number moves up, that back reference, found through the other
        // table's definition page, moves up too, and that table is marked changed.
        if (x.kind == IndexKind::ForeignKey) {
            const CatalogEntry* other = nullptr;
            for (const CatalogEntry& e : db_.catalog().entries())
                if (e.isTable() && e.tdefPage() == x.relatedTablePage) other = &e;
            if (other) {
                TableState& o = load(other->tdefPage(), other->name);
                for (Index& back : o.def.indexes)
                    if (back.kind == IndexKind::ForeignKey && back.relatedTablePage == t.def.tdefPage &&
                        back.relatedIndex == int32_t(x.number) && &back != &x) {
                        ++back.relatedIndex;
                        o.changed = true;
                    }
            }
        }
        ++x.number;
    }
    // The real index is inserted at position so that relationship indexes stay last. An empty
    // IndexState goes in at the same place because t.indexes is indexed by real-index number, in
    // step with t.def.realIndexes.
    real.usedPages = createUsageMapRow();
    t.def.realIndexes.insert(t.def.realIndexes.begin() + long(position), real);
    t.indexes.insert(t.indexes.begin() + long(position), IndexState{});
    // Entries are built from the rows with the new real index already in place at position. The
    // logical Index is only added afterwards.
    t.indexes[position].entries = entriesFromRows(t, position);
    // Each key column of a new primary key has bit 0x02 of its flags cleared.
    if (wanted.primary)
        for (const IndexColumn& ic : real.columns)
            for (Column& c : t.def.columns)
                if (c.number == ic.columnNumber) c.flags &= uint8_t(~0x02);
    // The new logical index takes position both as its number and as its real index.
    Index x;
    x.name = wanted.name;
    x.number = uint32_t(position);
    x.realIndex = uint32_t(position);
    x.kind = wanted.primary ? IndexKind::PrimaryKey : IndexKind::Normal;
    t.def.indexes.insert(t.def.indexes.begin() + long(position), std::move(x));
    t.changed = true;
    structureChanged_ = true;
    db_.forgetDefinitions();
}

// Removes one logical index, and its real index too unless another logical index still uses it.
// Tables in a relationship are refused before anything changes.
void WriteSession::dropIndex(std::string_view table, std::string_view name) {
    TableState& t = alterableTable(table, "drop an index of");
    const Index* found = t.def.findIndex(name);
    if (!found)
        throw JetError(JetErrc::NotFound, db_.path(),
                       "table '" + t.def.name + "' has no index '" + std::string(name) + "'");
    if (inRelationship(t.def))
        throw JetError(JetErrc::Unsupported, db_.path(),
                       "cannot drop index '" + found->name + "' of table '" + t.def.name +
                           "': the table is in a relationship, whose indexes this engine does not renumber");
    // The position, real index and number are copied out before erase, because found points into
    // the vector being erased from.
    const size_t position = size_t(found - t.def.indexes.data());
    const uint32_t real = found->realIndex;
    const uint32_t number = found->number;
    t.def.indexes.erase(t.def.indexes.begin() + long(position));
    const bool shared =
        std::any_of(t.def.indexes.begin(), t.def.indexes.end(), [&](const Index& x) { return x.realIndex == real; });
    // For a real index left with no logical index, its tree pages are released and its usage map
    // emptied. It then leaves both t.def.realIndexes and t.indexes, which stay aligned by
    // position.
    if (!shared) {
        for (uint32_t p : t.indexes[real].oldPages) releasePage(p);
        writeUsageMap(t.def.realIndexes[real].usedPages, {});
        t.def.realIndexes.erase(t.def.realIndexes.begin() + long(real));
        t.indexes.erase(t.indexes.begin() + long(real));
    }
    // Access lists its indexes by name and numbers each after its real
    // index, so an index's number need not be its place in the list: the
    // ones numbered after the dropped one move down one, the rest keep
    // theirs (mdbtools finds a real index's name by that number).
    for (Index& x : t.def.indexes) {
        if (x.number > number) --x.number;
        if (!shared && x.realIndex > real) --x.realIndex;
    }
    t.changed = true;
    structureChanged_ = true;
    db_.forgetDefinitions();
}

// Appends the column and rewrites every row. from maps each new position to the old position it
// comes from, with -1 for the new column, whose value in every row starts as a default-constructed
// Value.
void WriteSession::addColumn(std::string_view table, const ColumnSpec& wanted) {
    TableState& t = alterableTable(table, "add a column to");
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, db_.path(),
                       "cannot add column '" + wanted.name + "' to table '" + t.def.name + "': " + why);
    };
    if (auto why = objectNameProblem(wanted.name, "a column name"); !why.empty()) bad(why);
    if (t.def.findColumn(wanted.name)) bad("the table already has a column of that name");
    // A table holds at most 255 columns, so a table that already has 255 cannot take another.
    if (t.def.columns.size() >= 255) bad("a table has at most 255 columns");
    // A table may have only one long autonumber column, so adding a second is refused.
    if (wanted.autonumber)
        for (const Column& c : t.def.columns)
            if (c.longAutonumber()) bad("the table already has an autonumber column, '" + c.name + "'");
    Column added;
    // columnFromSpec builds the column using the database's sort order and sort version. A
    // non-empty result is the reason the spec cannot become a column.
    if (auto why = columnFromSpec(wanted, db_.header().sortOrder, db_.header().sortVersion, added); !why.empty())
        bad(why);
    std::vector<Column> columns = t.def.columns;
    std::vector<int> from;
    for (size_t i = 0; i < columns.size(); ++i) from.push_back(int(i));
    columns.push_back(std::move(added));
    from.push_back(-1);
    rewriteRows(t, std::move(columns), from);
}

// Drops a column by rewriting every row without it. A column used by any index needs that index
// dropped first, and a table's last column cannot go.
void WriteSession::dropColumn(std::string_view table, std::string_view name) {
    TableState& t = alterableTable(table, "drop a column of");
    const Column* c = t.def.findColumn(name);
    if (!c)
        throw JetError(JetErrc::NotFound, db_.path(),
                       "table '" + t.def.name + "' has no column '" + std::string(name) + "'");
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, db_.path(),
                       "cannot drop column '" + c->name + "' of table '" + t.def.name + "': " + why);
    };
    if (const Index* x = indexOnColumn(t.def, c->number))
        bad("it is part of index '" + x->name + "'; drop the index first");
    if (t.def.columns.size() == 1) bad("a table keeps at least one column");
    // Example: dropping the middle column of three gives from {0, 2}.
    std::vector<Column> columns;
    std::vector<int> from;
    for (size_t i = 0; i < t.def.columns.size(); ++i) {
        if (&t.def.columns[i] == c) continue;
        columns.push_back(t.def.columns[i]);
        from.push_back(int(i));
    }
    // c points into t.def.columns, which rewriteRows replaces. The name is therefore copied while
    // it is still valid, and used afterwards to drop the column's stored properties.
    const std::string dropped = c->name;
    rewriteRows(t, std::move(columns), from);
    dropColumnProperties(t.def.name, dropped);
}

// Gives an existing column a new definition from the spec. The column keeps its stored name and
// position, and each stored value is converted to the new type by rewriteRows.
void WriteSession::alterColumn(std::string_view table, const ColumnSpec& wanted) {
    TableState& t = alterableTable(table, "change a column of");
    const Column* c = t.def.findColumn(wanted.name);
    if (!c)
        throw JetError(JetErrc::NotFound, db_.path(), "table '" + t.def.name + "' has no column '" + wanted.name + "'");
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, db_.path(),
                       "cannot change column '" + c->name + "' of table '" + t.def.name + "': " + why);
    };
    if (wanted.autonumber) bad("an existing column cannot become an autonumber");
    // Only an indexed column is refused in a table with relationships; an unindexed column of such
    // a table can still change.
    const Index* indexed = indexOnColumn(t.def, c->number);
    if (indexed && inRelationship(t.def))
        throw JetError(JetErrc::Unsupported, db_.path(),
                       "cannot change column '" + c->name + "' of table '" + t.def.name +
                           "': the table is in a relationship on its indexes, which this engine does not rewrite");
    Column changed;
    if (auto why = columnFromSpec(wanted, db_.header().sortOrder, db_.header().sortVersion, changed); !why.empty())
        bad(why);
    if (indexed && changed.longValue())
        bad("it is part of index '" + indexed->name + "', and memo and OLE columns cannot be indexed");
    changed.name = c->name;
    // When the old column's nullable() is false, bit 0x02 is also cleared on the new definition.
    if (!c->nullable()) changed.flags &= uint8_t(~0x02);
    std::vector<Column> columns = t.def.columns;
    std::vector<int> from;
    // from stays the identity map, so only the replaced position can change type and need its
    // values converted.
    for (size_t i = 0; i < columns.size(); ++i) {
        from.push_back(int(i));
        if (&t.def.columns[i] == c) columns[i] = changed;
    }
    rewriteRows(t, std::move(columns), from);
}

// Replaces the table's columns, where from[i] is the old position of new column i, or -1 for a
// column with no old values. It builds the new definition, remaps index columns, converts and
// checks every row in memory, and only then frees the old pages and inserts the rows again. Any
// refusal before the release leaves the table untouched.
void WriteSession::rewriteRows(TableState& t, std::vector<Column> columns, const std::vector<int>& from) {
    TableDef next = t.def;
    std::vector<int> numberOf(t.def.columns.size(), -1);  // old column position -> new column number
    next.columns = std::move(columns);
    next.varColumnCount = layOutColumns(next.columns);
    next.maxColumns = uint16_t(next.columns.size());
    // numberOf is the inverse of from. Example: from {0, 2} after dropping position 1 of three
    // gives numberOf {0, -1, 1}, so an index column on old position 2 now names column 1.
    for (size_t i = 0; i < from.size(); ++i)
        if (from[i] >= 0) numberOf[size_t(from[i])] = int(i);
    for (RealIndex& r : next.realIndexes)
        for (IndexColumn& ic : r.columns) {
            size_t old = 0;
            while (old < t.def.columns.size() && t.def.columns[old].number != ic.columnNumber) ++old;
            // An index column whose old column is gone is refused here as well, even though
            // dropColumn refuses it earlier.
            if (old == t.def.columns.size() || numberOf[old] < 0)
                throw JetError(JetErrc::Constraint, db_.path(),
                               "table '" + t.def.name + "': an index would lose one of its columns");
            ic.columnNumber = uint16_t(numberOf[old]);
        }
    for (const RealIndex& r : next.realIndexes)
        if (std::string column = keys::unkeyableColumn(next, r, db_.header()); !column.empty())
            throw JetError(JetErrc::Unsupported, db_.path(),
                           "table '" + t.def.name + "': the index on column '" + column +
                               "' would have a key kind this engine cannot keep");

    // Every row in its new form, checked against the new layout and its
    // unique indexes, before the first page changes.
    std::vector<std::vector<Value>> rows;
    {
        // Rows are read under the old definition and all held in memory. A value whose column
        // keeps its type byte is copied unchanged; any other is converted, and the first value
        // that cannot convert aborts the change.
        TableCursor cursor = db_.scan(std::make_shared<const TableDef>(t.def));
        while (cursor.next()) {
            const std::vector<Value>& old = cursor.values();
            std::vector<Value> values(next.columns.size());
            for (size_t i = 0; i < next.columns.size(); ++i) {
                if (from[i] < 0) continue;
                const Value& v = old[size_t(from[i])];
                if (next.columns[i].typeByte == t.def.columns[size_t(from[i])].typeByte) {
                    values[i] = v;
                    continue;
                }
                auto converted = convertForColumn(v, next.columns[i].type());
                if (!converted)
                    throw JetError(JetErrc::TypeMismatch, db_.path(),
                                   "table '" + t.def.name + "', column '" + next.columns[i].name + "': the value " +
                                       shownValue(v) + " cannot be converted to " + typeName(next.columns[i].typeByte));
                values[i] = std::move(*converted);
            }
            // Each row is normalized against the new definition before it is kept.
            normalizeRow(next, values, db_.path());
            rows.push_back(std::move(values));
        }
    }
    // Unique and primary-key real indexes are checked over the rows in their new form. Rows with
    // an all-null key are skipped, and a row whose key cannot be computed is not counted.
    for (size_t r = 0; r < next.realIndexes.size(); ++r) {
        const RealIndex& real = next.realIndexes[r];
        bool unique = real.unique();
        for (const Index& x : next.indexes)
            if (x.realIndex == r && x.kind == IndexKind::PrimaryKey) unique = true;
        if (!unique) continue;
        std::set<std::vector<uint8_t>> keys;
        for (const std::vector<Value>& values : rows) {
            if (keys::keyAllNull(next, real, values)) continue;
            auto key = keys::rowKey(next, real, values, db_.header());
            if (key && !keys.insert(*key).second)
                throw JetError(JetErrc::Constraint, db_.path(),
                               "table '" + t.def.name +
                                   "': after the change two rows would have the same key in a "
                                   "unique index");
        }
    }
    // Example: 10 data pages and 3 long-value pages reserve 2 × 13 + 16 = 42 pages, taken before
    // any page is freed.
    uint64_t longValuePageCount = 0;
    for (const auto& [column, pages] : t.longValuePages) longValuePageCount += pages.size();
    reservePages(2 * (t.pages.size() + longValuePageCount) + 16);

    // The old rows and long values go; their pages are free for the new ones.
    std::set<uint32_t> longValuePages;
    for (const auto& [column, pages] : t.longValuePages) longValuePages.insert(pages.begin(), pages.end());
    if (!longValuePages.empty())
        for (uint32_t p : longValuePagesOfOtherTables(t.def.tdefPage)) longValuePages.erase(p);
    for (uint32_t p : longValuePages) releasePage(p);
    for (uint32_t p : t.pages) releasePage(p);
    t.pages.clear();
    t.room.clear();
    t.freeMap.clear();
    t.insertPage = 0;
    t.longValuePages.clear();
    t.longValueRoom.clear();
    t.longValueFreeMap.clear();
    t.longValuePage = 0;
    writeUsageMap(t.def.usedPages, {});
    writeUsageMap(t.def.freePages, {});

    // Long-value columns keep their maps; new ones get theirs, and the
    // maps of a dropped one are left empty.
    std::vector<LongValueMaps> maps;
    // A long-value column whose old column was also a long value keeps that column's map rows. A
    // new column, or one newly turned into a long value, gets two fresh rows.
    for (size_t i = 0; i < next.columns.size(); ++i) {
        if (!next.columns[i].longValue()) continue;
        const Column* old = from[i] >= 0 ? &t.def.columns[size_t(from[i])] : nullptr;
        auto kept = std::find_if(t.longValueMaps.begin(), t.longValueMaps.end(), [&](const LongValueMaps& m) {
            return old && old->longValue() && m.columnNumber == old->number;
        });
        if (kept != t.longValueMaps.end()) {
            maps.push_back({next.columns[i].number, kept->usedPages, kept->freePages});
        } else {
            maps.push_back({next.columns[i].number, createUsageMapRow(), createUsageMapRow()});
        }
    }
    // Every old map is emptied, kept ones included, since their pages were all released above.
    // Maps of a dropped column or of one no longer long-valued stay allocated but empty.
    for (const LongValueMaps& m : t.longValueMaps) {
        writeUsageMap(m.usedPages, {});
        writeUsageMap(m.freePages, {});
    }
    t.longValueMaps = std::move(maps);

    // The row count restarts at zero and every index becomes complete and empty, so addKeys puts
    // each reinserted row's keys straight into the in-memory entries.
    next.rowCount = 0;
    t.def = std::move(next);
    for (IndexState& ix : t.indexes) {
        ix.complete = true;
        ix.entries.clear();
        ix.pending.clear();
    }
    t.changed = true;
    structureChanged_ = true;
    db_.forgetDefinitions();
    // rewritingRows_ is true only while the rows go back in, and is reset whether the inserts
    // finish or throw.
    rewritingRows_ = true;
    try {
        for (std::vector<Value>& values : rows) insertRow(t.def.name, std::move(values));
    } catch (...) {
        rewritingRows_ = false;
        throw;
    }
    rewritingRows_ = false;
}

}  // namespace jet
