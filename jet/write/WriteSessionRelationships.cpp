// WriteSession: relationships with referential integrity, written as
// Access writes them: rows in MSysRelationships, a catalog row, and an index
// of the relationship on each of its tables that names the other.
#include "jet/write/WriteSession.h"

#include <algorithm>
#include <set>

#include "jet/Catalog.h"
#include "jet/Clock.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/ObjectName.h"
#include "jet/Relationships.h"
#include "jet/RowKeys.h"

namespace jet {

namespace {

// Catalog type of a relationship: used both to find name clashes and for the new catalog row.
constexpr int16_t kRelationshipObject = 8;
// Relationship catalog rows take ids from the band whose top byte equals this value's.
constexpr int32_t kFirstSyntheticId = 0x10000000;
// Values stored in relatedTableType; the referenced (parent) side gets 1 and the referring side 2.
constexpr uint8_t kReferencedSide = 1;
constexpr uint8_t kReferringSide = 2;

// Order matters: columns (A, B) do not match an index on (B, A).
bool sameColumns(const RealIndex& r, const std::vector<uint16_t>& columns) {
    if (r.columns.size() != columns.size()) return false;
    for (size_t k = 0; k < columns.size(); ++k)
        if (r.columns[k].columnNumber != columns[k]) return false;
    return true;
}

// The first non-relationship unique index on exactly these columns; nullptr when none.
const Index* uniqueIndexOn(const TableDef& d, const std::vector<uint16_t>& columns) {
    // Foreign-key indexes are skipped, so an earlier relationship's index on the same columns
    // never counts as the unique one.
    for (const Index& x : d.indexes)
        if (x.kind != IndexKind::ForeignKey && d.isUnique(x) && sameColumns(d.realIndexOf(x), columns)) return &x;
    return nullptr;
}

// The index of a relationship on one of its tables, naming the index of
// the other side.
Index relationshipIndex(const std::string& name, uint32_t number, uint32_t real, uint8_t side, uint32_t otherIndex,
                        uint32_t otherTable, const RelationshipSpec& wanted) {
    Index x;
    x.name = name;
    x.number = number;
    x.realIndex = real;
    x.kind = IndexKind::ForeignKey;
    x.relatedTableType = side;
    x.relatedIndex = int32_t(otherIndex);
    x.relatedTablePage = otherTable;
    x.cascadeUpdates = wanted.cascadeUpdates;
    x.cascadeDeletes = wanted.cascadeDeletes;
    return x;
}

}  // namespace

// Checks names, columns, types, the unique index and existing rows before reservePages, then adds
// one index to each table, one MSysRelationships row per column pair and a catalog row.
void WriteSession::createRelationship(const RelationshipSpec& wanted) {
    TableState& child = alterableTable(wanted.table, "relate");
    TableState& parent = alterableTable(wanted.referencedTable, "relate");
    // With no name given, parent name then child name: tables Customers and Orders give
    // CustomersOrders.
    const std::string name = wanted.name.empty() ? parent.def.name + child.def.name : wanted.name;
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, db_.path(),
                       "cannot create relationship '" + name + "' from table '" + child.def.name + "' to table '" +
                           parent.def.name + "': " + why);
    };
    if (auto why = objectNameProblem(name, "a relationship name"); !why.empty()) bad(why);
    // Maps column names to numbers in the order given; an unknown name is NotFound and a name
    // given twice is a Constraint error.
    auto numbers = [&](const TableDef& d, const std::vector<std::string>& names) {
        std::vector<uint16_t> out;
        for (const std::string& n : names) {
            const Column* c = d.findColumn(n);
            if (!c) throw JetError(JetErrc::NotFound, db_.path(), "table '" + d.name + "' has no column '" + n + "'");
            if (std::find(out.begin(), out.end(), c->number) != out.end()) bad("column '" + n + "' is named twice");
            out.push_back(c->number);
        }
        return out;
    };
    const std::vector<uint16_t> childColumns = numbers(child.def, wanted.columns);
    std::vector<uint16_t> parentColumns;
    // No referenced columns named: the primary key's columns are taken, in that index's order.
    if (wanted.referencedColumns.empty()) {
        for (const Index& x : parent.def.indexes)
            if (x.kind == IndexKind::PrimaryKey)
                for (const IndexColumn& ic : parent.def.realIndexOf(x).columns)
                    parentColumns.push_back(ic.columnNumber);
        if (parentColumns.empty()) bad("the referenced table has no primary key and no columns are named");
    } else {
        parentColumns = numbers(parent.def, wanted.referencedColumns);
    }
    if (childColumns.empty() || childColumns.size() > 10 || childColumns.size() != parentColumns.size())
        bad("both sides need the same number of columns, 1 to 10");
    // Types must match exactly pair by pair, compared by type byte.
    for (size_t k = 0; k < childColumns.size(); ++k)
        if (child.def.columnByNumber(childColumns[k])->typeByte !=
            parent.def.columnByNumber(parentColumns[k])->typeByte)
            bad("column '" + child.def.columnByNumber(childColumns[k])->name + "' and column '" +
                parent.def.columnByNumber(parentColumns[k])->name + "' have different types");
    const Index* referenced = uniqueIndexOn(parent.def, parentColumns);
    if (!referenced) bad("no unique index covers the referenced columns");
    if (child.def.findIndex(name)) bad("table '" + child.def.name + "' already has an index of that name");
    for (const CatalogEntry& e : db_.catalog().entries())
        if (e.type == kRelationshipObject && equalsIgnoreCase(e.name, name)) bad("the name is taken");

    // Every row that refers must find its row.
    const RealIndex& parentKey = parent.def.realIndexOf(*referenced);
    {
        // Every parent row's key under the referenced unique index; a row for which rowKey gives
        // nothing adds no key.
        std::set<std::vector<uint8_t>> keys;
        TableCursor parents = db_.scan(std::make_shared<const TableDef>(parent.def));
        while (parents.next())
            if (auto key = keys::rowKey(parent.def, parentKey, parents.values(), db_.header())) keys.insert(*key);
        TableCursor children = db_.scan(std::make_shared<const TableDef>(child.def));
        while (children.next()) {
            // The probe is a parent-shaped row holding the child's values at the matching parent
            // positions, so rowKey builds a key comparable with the parent keys.
            std::vector<Value> probe(parent.def.columns.size());
            bool hasNull = false;
            for (size_t k = 0; k < childColumns.size(); ++k) {
                size_t from = 0, to = 0;
                while (child.def.columns[from].number != childColumns[k]) ++from;
                while (parent.def.columns[to].number != parentColumns[k]) ++to;
                probe[to] = children.values()[from];
                hasNull = hasNull || isNull(probe[to]);
            }
            // A row with a null in any referring column is not checked.
            if (hasNull) continue;
            auto key = keys::rowKey(parent.def, parentKey, probe, db_.header());
            if (!key || !keys.count(*key)) bad("a row of '" + child.def.name + "' refers to no row");
        }
    }
    // Reserved only after every check has passed, and before the first definition is changed.
    reservePages(16);

    // The index on the referring side: on the real index of its columns
    // when it has one, else on a new one after the others.
    RealIndex childKey;
    for (uint16_t c : childColumns) childKey.columns.push_back({c, true});
    childKey.flags = 0x80;
    // Defaults to one past the last real index, meaning a new one; an existing real index on
    // exactly these columns is reused instead.
    uint32_t childReal = uint32_t(child.def.realIndexes.size());
    for (size_t r = 0; r < child.def.realIndexes.size(); ++r)
        if (sameColumns(child.def.realIndexes[r], childColumns)) childReal = uint32_t(r);
    // Checked before the relationship index is added, so only an existing unique index on the
    // referring columns makes it one-to-one.
    const bool oneToOne = uniqueIndexOn(child.def, childColumns) != nullptr;
    // A new real index gets its own usage map row, and its entries are built from the rows already
    // in the table.
    if (childReal == child.def.realIndexes.size()) {
        childKey.usedPages = createUsageMapRow();
        child.def.realIndexes.push_back(childKey);
        child.indexes.emplace_back();
        child.indexes.back().entries = entriesFromRows(child, childReal);
    }

    // The referenced side's index is named .rB, .rC, ... as Access names them.
    std::string parentIndexName;
    // Tries .rB to .rZ, then .ra to .rz: with .rB and .rC taken the name is .rD.
    for (char c = 'B'; parentIndexName.empty() && c <= 'z'; c = c == 'Z' ? 'a' : char(c + 1))
        if (!parent.def.findIndex(std::string(".r") + c)) parentIndexName = std::string(".r") + c;
    const uint32_t parentReal = referenced->realIndex;
    const uint32_t parentNumber = uint32_t(parent.def.indexes.size());
    // When a table refers to itself, the parent's index is pushed first, so the child's number is
    // one higher than the current count.
    const uint32_t childNumber = uint32_t(child.def.indexes.size()) + (&child == &parent ? 1 : 0);
    parent.def.indexes.push_back(relationshipIndex(parentIndexName, parentNumber, parentReal, kReferencedSide,
                                                   childNumber, child.def.tdefPage, wanted));
    child.def.indexes.push_back(
        relationshipIndex(name, childNumber, childReal, kReferringSide, parentNumber, parent.def.tdefPage, wanted));
    // Both marked changed so both definitions get written back.
    for (TableState* t : {&child, &parent}) t->changed = true;

    const int32_t flags =
        int32_t((oneToOne ? kRelationshipOneToOne : 0) | (wanted.cascadeUpdates ? kRelationshipCascadeUpdates : 0) |
                (wanted.cascadeDeletes ? kRelationshipCascadeDeletes : 0));
    TableState& relationships = state("MSysRelationships");
    // One row per column pair, icolumn counting from 0, each repeating the total count in ccolumn.
    for (size_t k = 0; k < childColumns.size(); ++k) {
        std::vector<Value> row(relationships.def.columns.size());
        auto set = [&](const char* column, Value v) {
            for (size_t i = 0; i < relationships.def.columns.size(); ++i)
                if (equalsIgnoreCase(relationships.def.columns[i].name, column)) row[i] = std::move(v);
        };
        set("szRelationship", name);
        set("grbit", flags);
        set("ccolumn", int32_t(childColumns.size()));
        set("icolumn", int32_t(k));
        set("szObject", child.def.name);
        set("szColumn", child.def.columnByNumber(childColumns[k])->name);
        set("szReferencedObject", parent.def.name);
        set("szReferencedColumn", parent.def.columnByNumber(parentColumns[k])->name);
        insertRow("MSysRelationships", std::move(row));
    }
    // Container is replaced by the id of a type-3 catalog entry named Relationships when one
    // exists; the id is one past the largest in the band, at least its first value: 0x10000004
    // present gives 0x10000005.
    int32_t container = 0x0F000003, id = kFirstSyntheticId;
    for (const CatalogEntry& e : db_.catalog().entries()) {
        if (e.type == 3 && equalsIgnoreCase(e.name, "Relationships")) container = e.id;
        if ((e.id & 0xFF000000) == kFirstSyntheticId) id = std::max(id, e.id + 1);
    }
    insertCatalogRow(id, container, name, kRelationshipObject, 0, Bytes{0x06, 0xEA}, nowAsJetDate());
    structureChanged_ = true;
    // Reset so the relationships the next write checks against are read afresh and include this
    // one.
    relationships_.reset();  // the rows of the next write follow the new relationship too
    db_.forgetDefinitions();
    db_.reloadCatalog();
}

}  // namespace jet
