// WriteSession: the rules Access stores in a file, applied to row writes:
// the tables' properties (through jet/RowRules.h), the relationships and
// their cascades; and the writing of properties and relationships.
#include <algorithm>

#include "jet/Catalog.h"
#include "jet/CatalogProperties.h"
#include "jet/Database.h"
#include "jet/write/IndexEntry.h"
#include "jet/IndexReader.h"
#include "jet/JetError.h"
#include "jet/TextCodec.h"
#include "jet/write/WriteSession.h"
#include "jet/RowKeys.h"

namespace jet {

namespace {

// Two strings match ignoring case. Otherwise values with a number form compare as doubles: bool
// and integers directly, Currency as units / 10000 and DateTime by its days, so an int32 of 1
// equals a Currency of 10000 units. Anything else falls back to the variant's own equality, which
// also needs the same alternative.
bool sameKeyValue(const Value& a, const Value& b) {
    if (auto* s = std::get_if<std::string>(&a))
        if (auto* t = std::get_if<std::string>(&b)) return equalsIgnoreCase(*s, *t);
    auto number = [](const Value& v) -> std::optional<double> {
        return std::visit(
            [](const auto& x) -> std::optional<double> {
                using X = std::decay_t<decltype(x)>;
                if constexpr (std::is_arithmetic_v<X>)
                    return double(x);
                else if constexpr (std::is_same_v<X, Currency>)
                    return double(x.units) / 10000.0;
                else if constexpr (std::is_same_v<X, DateTime>)
                    return x.days;
                else
                    return std::nullopt;
            },
            v);
    };
    auto x = number(a), y = number(b);
    if (x && y) return *x == *y;
    return a == b;
}

// Keys of different length never match; at each position both must be null, or neither null and
// equal by sameKeyValue.
bool sameKey(const std::vector<Value>& a, const std::vector<Value>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (isNull(a[i]) != isNull(b[i]) || (!isNull(a[i]) && !sameKeyValue(a[i], b[i]))) return false;
    return true;
}

// The index comes from the pointer's offset in the column vector; a column the table lacks is
// reported as a corrupt file naming the relationship.
size_t columnAt(const TableDef& t, const std::string& column, const std::string& file,
                const std::string& relationship) {
    const Column* c = t.findColumn(column);
    if (!c)
        throwCorrupt(file, "relationship '" + relationship + "' names column '" + column + "', which table '" + t.name +
                               "' does not have");
    return static_cast<size_t>(c - t.columns.data());
}

// Values come out in the order of columns, so two keys built from paired column lists line up by
// position.
std::vector<Value> keyOf(const TableDef& t, const std::vector<std::string>& columns, const std::vector<Value>& row,
                         const std::string& file, const std::string& relationship) {
    std::vector<Value> key;
    for (const std::string& c : columns) key.push_back(row.at(columnAt(t, c, file, relationship)));
    return key;
}

// The last four bytes of an index entry are its row: three big-endian bytes of page, then the row
// number, so a tail 00 01 02 05 gives page 258, row 5.
RowId rowOfEntry(const std::string& entry) {
    const auto* p = reinterpret_cast<const uint8_t*>(entry.data() + entry.size() - 4);
    return RowId{uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], p[3]};
}

}  // namespace

// broken_ is set by runCascades when a cascade throws part-way.
void WriteSession::requireUsable(const char* operation) const {
    if (broken_)
        throw JetError(JetErrc::Io, db_.path(),
                       std::string("cannot ") + operation +
                           ": a cascade failed part-way in this transaction, which must be rolled back");
}

// Cached by definition page; editProperties erases the entry so the next call rereads the
// properties. System tables and tables missing from the catalog get default rules, cached the same
// way.
const TableRules& WriteSession::rulesOf(const TableState& t) {
    auto it = rules_.find(t.def.tdefPage);
    if (it != rules_.end()) return it->second;
    TableRules rules;
    if (t.def.tableType != kSystemTable && db_.catalog().findTable(t.def.name))
        rules = TableRules::from(t.def, readTableProperties(db_, t.def.name));
    return rules_.emplace(t.def.tdefPage, std::move(rules)).first->second;
}

// Read once per session. The filter keeps only relationships whose two column lists have equal
// length, which keyOf and rowsWithKey rely on when they pair columns by position.
const std::vector<Relationship>& WriteSession::relationships() {
    if (!relationships_) {
        // Those between tables of the file; system tables keep theirs unchecked.
        std::vector<Relationship> all = readRelationships(db_);
        std::erase_if(all, [&](const Relationship& r) {
            const CatalogEntry* a = db_.catalog().findTable(r.table);
            const CatalogEntry* b = db_.catalog().findTable(r.referencedTable);
            return !r.enforced() || !a || !b || a->kind != ObjectKind::UserTable || b->kind != ObjectKind::UserTable ||
                   r.columns.size() != r.referencedColumns.size();
        });
        relationships_ = std::move(all);
    }
    return *relationships_;
}

// The probe row holds only the key columns, so the key encoder used for real rows can build an
// index key from it; column numbers are compared sorted, so an index over (B, A) serves a key on
// (A, B). firstOnly stops at the first match.
std::vector<RowId> WriteSession::rowsWithKey(TableState& t, const std::vector<std::string>& columns,
                                             const std::vector<Value>& key, bool firstOnly) {
    std::vector<RowId> rows;
    std::vector<Value> probe(t.def.columns.size());
    std::vector<uint16_t> numbers;
    for (size_t i = 0; i < columns.size(); ++i) {
        const size_t at = columnAt(t.def, columns[i], db_.path(), t.def.name);
        probe[at] = key[i];
        numbers.push_back(t.def.columns[at].number);
    }
    std::sort(numbers.begin(), numbers.end());
    // Through an index over exactly these columns when the table has one.
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) {
        const RealIndex& real = t.def.realIndexes[r];
        std::vector<uint16_t> indexed;
        for (const IndexColumn& c : real.columns) indexed.push_back(c.columnNumber);
        std::sort(indexed.begin(), indexed.end());
        // Only the first index over the same set of columns is used; if rowKey gives no key, the
        // loop is left for the table scan below.
        if (indexed != numbers || !keys::unkeyableColumn(t.def, real, db_.header()).empty()) continue;
        auto k = keys::rowKey(t.def, real, probe, db_.header());
        if (!k) break;
        // An entry of this key is exactly the key bytes plus four row bytes, so longer keys
        // sharing the prefix do not match.
        const std::string prefix(k->begin(), k->end());
        auto matches = [&](const std::string& e) {
            return e.size() == prefix.size() + 4 && std::string_view(e).substr(0, prefix.size()) == prefix;
        };
        const IndexState& ix = t.indexes[r];
        if (ix.complete) {
            for (auto it = ix.entries.lower_bound(prefix); it != ix.entries.end() && matches(*it); ++it) {
                rows.push_back(rowOfEntry(*it));
                if (firstOnly) return rows;
            }
            return rows;
        }
        // Pending entries are this transaction's changes: those marked true add a row; the others
        // are removals, which hide rows still on disk below.
        for (auto it = ix.pending.lower_bound(prefix); it != ix.pending.end() && matches(it->first); ++it)
            if (it->second) rows.push_back(rowOfEntry(it->first));
        if (firstOnly && !rows.empty()) return rows;
        const Index* logical = nullptr;
        for (const Index& x : t.def.indexes)
            if (x.realIndex == r && !logical) logical = &x;
        // A root page of 0, as placeDefinition gives a new index, means nothing is on disk yet.
        if (logical && real.rootPage != 0) {
            IndexReader reader(file_, db_.layout(), t.def, *logical);
            for (RowId row : reader.find(*k)) {
                auto p = ix.pending.find(entryOf(*k, row));
                if (p != ix.pending.end()) continue;  // removed in this transaction, or already listed
                rows.push_back(row);
                if (firstOnly) return rows;
            }
        }
        return rows;
    }
    // Without a usable index every row is scanned, comparing only the key columns whose probe
    // value is non-null.
    TableCursor cursor = db_.scan(std::make_shared<const TableDef>(t.def));
    while (cursor.next()) {
        bool same = true;
        for (size_t i = 0; i < probe.size() && same; ++i)
            if (!isNull(probe[i])) same = !isNull(cursor.value(i)) && sameKeyValue(probe[i], cursor.value(i));
        if (!same) continue;
        rows.push_back(cursor.rowId());
        if (firstOnly) break;
    }
    return rows;
}

// Each relationship naming this table as the referencing side needs a referenced row with the same
// key. All-null keys need none, and on an update a key equal to the old row's is not checked
// again.
void WriteSession::requireParents(TableState& t, const std::vector<Value>& values, const std::vector<Value>* old) {
    if (t.def.tableType == kSystemTable) return;
    for (const Relationship& r : relationships()) {
        if (!equalsIgnoreCase(r.table, t.def.name)) continue;
        const std::vector<Value> key = keyOf(t.def, r.columns, values, db_.path(), r.name);
        if (std::all_of(key.begin(), key.end(), [](const Value& v) { return isNull(v); })) continue;
        if (old && sameKey(key, keyOf(t.def, r.columns, *old, db_.path(), r.name))) continue;
        TableState& parent = state(r.referencedTable);
        // One referenced row is enough, so the search stops at the first.
        if (rowsWithKey(parent, r.referencedColumns, key, true).empty())
            throw JetError(JetErrc::Constraint, db_.path(),
                           "table '" + t.def.name +
                               "': You cannot add or change a record because a related record is required in table '" +
                               parent.def.name + "' (relationship '" + r.name + "').");
    }
}

// Nothing is written here: it lists what runCascades will apply, or throws when a relationship
// without the matching cascade still has child rows. now is null for a delete, which leaves newKey
// empty, and runCascades reads an empty newKey as deletion.
std::vector<WriteSession::Cascade> WriteSession::childrenOf(TableState& t, const std::vector<Value>& old,
                                                            const std::vector<Value>* now) {
    std::vector<Cascade> cascades;
    if (t.def.tableType == kSystemTable) return cascades;
    for (const Relationship& r : relationships()) {
        if (!equalsIgnoreCase(r.referencedTable, t.def.name)) continue;
        const std::vector<Value> oldKey = keyOf(t.def, r.referencedColumns, old, db_.path(), r.name);
        if (std::any_of(oldKey.begin(), oldKey.end(), [](const Value& v) { return isNull(v); })) continue;
        std::vector<Value> newKey;
        if (now) {
            newKey = keyOf(t.def, r.referencedColumns, *now, db_.path(), r.name);
            if (sameKey(oldKey, newKey)) continue;
        }
        const bool cascading = now ? r.cascadeUpdates() : r.cascadeDeletes();
        TableState& child = state(r.table);
        // Without cascading, one child row is enough to refuse, so the search stops at the first.
        std::vector<RowId> rows = rowsWithKey(child, r.columns, oldKey, !cascading);
        if (rows.empty()) continue;
        if (!cascading)
            throw JetError(JetErrc::Constraint, db_.path(),
                           "table '" + t.def.name + "': The record cannot be deleted or changed because table '" +
                               child.def.name + "' includes related records (relationship '" + r.name + "').");
        cascades.push_back(Cascade{child.def.name, std::move(rows), r.columns, std::move(newKey)});
    }
    return cascades;
}

// Any exception marks the session broken before rethrowing, because child rows written so far stay
// written; requireUsable then refuses further work.
void WriteSession::runCascades(const std::vector<Cascade>& cascades) {
    if (cascades.empty()) return;
    try {
        for (const Cascade& c : cascades) {
            TableState& child = state(c.table);
            for (RowId row : c.rows) {
                if (c.newKey.empty()) {
                    // An earlier cascade of this write may have taken the row already.
                    if (!db_.readRow(child.def.name, row)) continue;
                    deleteRow(c.table, row);
                    continue;
                }
                RowId storedAt;
                std::vector<Value> values = readValues(child, row, &storedAt);
                // Only the relationship's columns are overwritten, pairing c.columns[i] with
                // c.newKey[i]; the child's other values are kept.
                for (size_t i = 0; i < c.columns.size(); ++i)
                    values[columnAt(child.def, c.columns[i], db_.path(), c.table)] = c.newKey[i];
                updateRow(c.table, row, std::move(values));
            }
        }
    } catch (...) {
        broken_ = true;
        throw;
    }
}

// An empty column targets the table's own map; otherwise the column's stored spelling names its
// map. A null value erases the property, any other value adds or replaces it.
void WriteSession::setProperty(std::string_view table, std::string_view column, Property property) {
    requireUsable("set a property");
    std::string columnName;
    if (!column.empty()) {
        const Column* c = state(table).def.findColumn(column);
        if (!c)
            throw JetError(JetErrc::NotFound, db_.path(),
                           "table '" + state(table).def.name + "' has no column '" + std::string(column) + "'");
        columnName = c->name;
    }
    editProperties(table, [&](ObjectProperties& properties) {
        PropertyMap& map = columnName.empty() ? properties.objectMap() : properties.columnMap(columnName);
        if (isNull(property.value))
            map.erase(property.name);
        else
            map.set(std::move(property));
    });
}

// Every column map of that name goes, matched ignoring case; the table's own map stays.
void WriteSession::dropColumnProperties(std::string_view table, const std::string& column) {
    editProperties(table, [&](ObjectProperties& properties) {
        std::erase_if(properties.maps, [&](const PropertyMap& m) {
            return m.kind == kColumnPropertyMap && equalsIgnoreCase(m.name, column);
        });
    });
}

// The properties live in the table's catalog row: a row with no blob starts from empty properties,
// the edited set is encoded back through updateRow on the catalog, and the table's cached rules
// are dropped so rulesOf rebuilds them.
void WriteSession::editProperties(std::string_view table, const std::function<void(ObjectProperties&)>& edit) {
    const CatalogEntry* entry = db_.catalog().findTable(table);
    if (!entry) throw JetError(JetErrc::NotFound, db_.path(), "no table named '" + std::string(table) + "'");
    const int32_t id = entry->id;
    const std::string name = entry->name;
    TableState& t = state(name);
    auto row = findCatalogRow(db_, id);
    if (!row) throwCorrupt(db_.path(), "table '" + name + "' has no row in the catalog");
    ObjectProperties properties;
    if (auto* blob = std::get_if<Bytes>(&row->values[row->propertiesColumn]))
        properties = decodeProperties(*blob, db_.codec(), db_.path(), "table '" + name + "'");
    edit(properties);
    row->values[row->propertiesColumn] = encodeProperties(properties, db_.codec());
    updateRow(Catalog::kCatalogTable, row->row, std::move(row->values));
    rules_.erase(t.def.tdefPage);
}

}  // namespace jet
