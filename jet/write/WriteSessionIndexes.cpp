// WriteSession: keeping a written table's indexes in step with its rows,
// from the keys of one row to a whole tree written out at commit.
#include "jet/write/WriteSession.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "jet/Database.h"
#include "jet/write/IndexEntry.h"
#include "jet/IndexReader.h"
#include "jet/write/IndexTree.h"
#include "jet/JetError.h"
#include "jet/RowKeys.h"

namespace jet {

// Builds the entries of real index real from the current rows, leaving out all-null keys when the
// index ignores nulls. Entries on disk are read at most once, and only when the first row without
// a computable key turns up.
std::set<WriteSession::EntryBytes> WriteSession::entriesFromRows(TableState& t, size_t real) {
    std::set<EntryBytes> entries;
    std::optional<std::map<uint32_t, EntryBytes>> onDisk;
    TableCursor cursor = db_.scan(std::make_shared<const TableDef>(t.def));
    const RealIndex& index = t.def.realIndexes[real];
    while (cursor.next()) {
        if (index.ignoreNulls() && keys::keyAllNull(t.def, index, cursor.values())) continue;
        auto key = keys::rowKey(t.def, index, cursor.values(), db_.header());
        if (key) {
            entries.insert(entryOf(*key, cursor.rowId()));
            continue;
        }
        // A key this engine cannot compute (a stored value of a kind its
        // column does not take): the row keeps the entry the index holds.
        if (!onDisk) onDisk = entriesOnDisk(t, real);
        if (auto it = onDisk->find(cursor.rowId().pointer()); it != onDisk->end()) entries.insert(it->second);
    }
    return entries;
}

// Reads the real index's tree through the first logical index that uses it, keyed by row pointer.
// No logical index, or a root page of 0, gives an empty map.
std::map<uint32_t, WriteSession::EntryBytes> WriteSession::entriesOnDisk(const TableState& t, size_t real) {
    std::map<uint32_t, EntryBytes> byRow;
    const Index* logical = nullptr;
    for (const Index& x : t.def.indexes)
        if (x.realIndex == real && !logical) logical = &x;
    if (!logical || t.def.realIndexes[real].rootPage == 0) return byRow;
    try {
        IndexReader reader(file_, db_.layout(), t.def, *logical);
        while (reader.next()) byRow[reader.entry().row.pointer()] = entryOf(reader.entry().key, reader.entry().row);
    } catch (const JetError&) {
        // A damaged tree has no entries worth keeping; the rows it cannot
        // key go without one, as they would have before.
        byRow.clear();
    }
    return byRow;
}

// Throws for the first real index with a column whose key cannot be computed. For a text column
// the message names its sort order, taken from the column if set and from the database header
// otherwise.
void WriteSession::requireKeyable(const TableState& t, const char* operation) {
    for (const RealIndex& r : t.def.realIndexes) {
        std::string bad = keys::unkeyableColumn(t.def, r, db_.header());
        if (bad.empty()) continue;
        const Column* c = t.def.findColumn(bad);
        if (c && c->type() == ColumnType::Text) {
            // "0x" plus four hex digits and the terminator fit in eight bytes; snprintf truncates
            // anything wider.
            char locale[8];
            std::snprintf(locale, sizeof locale, "0x%04X",
                          unsigned(c->sortOrder ? c->sortOrder : db_.header().sortOrder));
            throw JetError(
                JetErrc::Unsupported, db_.path(),
                std::string("cannot ") + operation + " table '" + t.def.name + "': its index on text column '" + bad +
                    "' is sorted by locale " + locale +
                    ", whose index keys no public source describes (this engine keys the General sort orders only)");
        }
        throw JetError(JetErrc::Unsupported, db_.path(),
                       std::string("cannot ") + operation + " table '" + t.def.name + "': its index on column '" + bad +
                           "' has a key kind this engine cannot keep");
    }
}

// Returns one entry per real index, in real-index order, each joining the key with the row. An
// index that ignores nulls gets an empty entry for an all-null key, which addKeys and removeKeys
// skip. A key that cannot be computed aborts the write.
std::vector<WriteSession::EntryBytes> WriteSession::keysOf(const TableState& t, const std::vector<Value>& values,
                                                           RowId row) {
    std::vector<EntryBytes> keys;
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) {
        const RealIndex& real = t.def.realIndexes[r];
        if (real.ignoreNulls() && keys::keyAllNull(t.def, real, values)) {
            keys.emplace_back();  // an index that ignores nulls has no entry for the row
            continue;
        }
        auto key = keys::rowKey(t.def, real, values, db_.header());
        if (!key) {
            std::string name;
            for (const Index& x : t.def.indexes)
                if (x.realIndex == r && name.empty()) name = x.name;
            throw JetError(JetErrc::Unsupported, db_.path(),
                           "table '" + t.def.name + "': the key of index '" + name +
                               "' holds characters this engine cannot index, so the row cannot be written or removed");
        }
        keys.push_back(entryOf(*key, row));
    }
    return keys;
}

// keys comes from keysOf for the new values. replacing, when given, holds the row's current
// entries so that an update does not collide with itself. A required index refuses any null in its
// key; unique and primary-key indexes refuse a second row with the same non-all-null key.
void WriteSession::checkUnique(const TableState& t, const std::vector<EntryBytes>& keys,
                               const std::vector<Value>& values, const std::vector<EntryBytes>* replacing) {
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) {
        const RealIndex& real = t.def.realIndexes[r];
        if (real.required() && keys::keyAnyNull(t.def, real, values)) {
            std::string name;
            for (const Index& x : t.def.indexes)
                if (x.realIndex == r && name.empty()) name = x.name;
            throw JetError(JetErrc::Constraint, db_.path(),
                           "table '" + t.def.name + "': index '" + name + "' needs a value in every column of its key");
        }
        bool unique = real.unique();
        for (const Index& x : t.def.indexes)
            if (x.realIndex == r && x.kind == IndexKind::PrimaryKey) unique = true;
        if (!unique || keys::keyAllNull(t.def, real, values)) continue;
        const EntryBytes& k = keys[r];
        // A row that keeps its key keeps a key no other row has: no search.
        if (replacing && (*replacing)[r] == k) continue;
        // The prefix is the entry without its last four bytes, the part setEntryRow fills with the
        // row. Entries of one key share this prefix and length, so lower_bound on it reaches the
        // first of them.
        const std::string_view prefix(k.data(), k.size() - 4);
        const IndexState& ix = t.indexes[r];
        bool duplicate = false;
        auto samePrefix = [&](const EntryBytes& e) {
            return e.size() == k.size() && std::string_view(e).substr(0, prefix.size()) == prefix;
        };
        // A complete index holds every entry in memory. Otherwise pending holds only this
        // transaction's changes (true for added, false for removed), so added entries are searched
        // and the tree on disk is consulted as well.
        if (ix.complete) {
            for (auto it = ix.entries.lower_bound(EntryBytes(prefix)); it != ix.entries.end() && samePrefix(*it); ++it)
                if (!(replacing && (*replacing)[r] == *it)) duplicate = true;
        } else {
            for (auto it = ix.pending.lower_bound(EntryBytes(prefix)); it != ix.pending.end() && samePrefix(it->first);
                 ++it)
                if (it->second && !(replacing && (*replacing)[r] == it->first)) duplicate = true;
            duplicate = duplicate || duplicateOnDisk(t, r, k, replacing ? &(*replacing)[r] : nullptr);
        }
        if (duplicate) {
            std::string name;
            for (const Index& x : t.def.indexes)
                if (x.realIndex == r) name = x.name;
            throw JetError(
                JetErrc::Constraint, db_.path(),
                "table '" + t.def.name + "': the value would duplicate a key of the unique index '" + name + "'");
        }
    }
}

// Looks the key up in the tree on disk. A found row counts as a duplicate unless it is the entry
// being replaced or was removed in this transaction.
bool WriteSession::duplicateOnDisk(const TableState& t, size_t r, const EntryBytes& key, const EntryBytes* replacing) {
    const Index* logical = nullptr;
    for (const Index& x : t.def.indexes)
        if (x.realIndex == r && !logical) logical = &x;
    if (!logical) return false;
    IndexReader reader(file_, db_.layout(), t.def, *logical);
    const IndexState& ix = t.indexes[r];
    for (RowId row : reader.find(std::vector<uint8_t>(key.begin(), key.end() - 4))) {
        EntryBytes e = key;
        setEntryRow(e, row);
        if (replacing && *replacing == e) continue;
        auto p = ix.pending.find(e);
        if (p != ix.pending.end() && !p->second) continue;  // removed in this transaction
        return true;
    }
    return false;
}

// keys must follow keysOf's real-index order. A complete index takes entries directly; an
// incomplete one records them in pending, where an entry removed and then added again cancels out,
// since the tree still holds it.
void WriteSession::addKeys(TableState& t, std::vector<EntryBytes> keys) {
    for (size_t r = 0; r < keys.size(); ++r) {
        if (keys[r].empty()) continue;
        IndexState& ix = t.indexes[r];
        if (!ix.complete) {
            auto [it, fresh] = ix.pending.emplace(keys[r], true);
            if (!fresh && !it->second) ix.pending.erase(it);  // removed, then added again
            continue;
        }
        // Rows are often added in key order (autonumbers): try the end first.
        if (!ix.entries.empty() && *ix.entries.rbegin() < keys[r])
            ix.entries.insert(ix.entries.end(), std::move(keys[r]));
        else
            ix.entries.insert(std::move(keys[r]));
    }
}

// The mirror of addKeys: an entry added and then removed in the same transaction leaves no trace
// in pending.
void WriteSession::removeKeys(TableState& t, const std::vector<EntryBytes>& keys) {
    for (size_t r = 0; r < keys.size(); ++r) {
        if (keys[r].empty()) continue;
        IndexState& ix = t.indexes[r];
        if (ix.complete) {
            ix.entries.erase(keys[r]);
            continue;
        }
        auto [it, fresh] = ix.pending.emplace(keys[r], false);
        if (!fresh && it->second) ix.pending.erase(it);  // added in this transaction, now gone again
    }
}

// Writes real index r to disk. An incomplete index patches the existing tree with its pending
// changes, adjusting rowCount by one per addition or removal and never below zero. When patch
// returns no root, the index is rebuilt from the rows. A complete index is built anew from its
// entries, and both paths record the tree's pages in the usage map.
void WriteSession::writeIndex(TableState& t, size_t r) {
    RealIndex& real = t.def.realIndexes[r];
    IndexState& ix = t.indexes[r];
    const std::string owner = "an index of table '" + t.def.name + "'";
    auto allocate = [this] { return allocatePage(); };
    if (!ix.complete) {
        // With no pending change, the tree on disk and its row count stay as they are.
        if (ix.pending.empty()) return;
        IndexTree tree(file_, db_.layout(), t.def.tdefPage, ix.oldPages.pages(), allocate, owner);
        if (auto root = tree.patch(real.rootPage, ix.pending)) {
            int64_t count = int64_t(real.rowCount);
            for (const auto& [entry, added] : ix.pending) count += added ? 1 : -1;
            real.rootPage = *root;
            real.rowCount = uint32_t(std::max<int64_t>(count, 0));
            ix.pending.clear();
            takePagesOf(tree, ix.oldPages);
            writeUsageMap(real.usedPages, ix.oldPages);
            return;
        }
        // A tree this engine does not patch (or one the rows contradict):
        // lay it out again from the rows.
        ix.entries = entriesFromRows(t, r);
        ix.pending.clear();
        ix.complete = true;
    }
    IndexTree tree(file_, db_.layout(), t.def.tdefPage, ix.oldPages.pages(), allocate, owner);
    real.rootPage = tree.build(std::vector<EntryBytes>(ix.entries.begin(), ix.entries.end()));
    real.rowCount = uint32_t(ix.entries.size());
    takePagesOf(tree, ix.oldPages);
    writeUsageMap(real.usedPages, ix.oldPages);
}

void WriteSession::takePagesOf(IndexTree& tree, PageSet& pages) {
    // The tree reads `pages` while it works, so they change only now: the
    // dropped pages are cleared and freed, the new ones join the set.
    tree.finish();
    // Afterwards the set holds exactly the tree's current pages, and writeIndex records it in the
    // index's usage map.
    for (uint32_t p : tree.dropped()) {
        releasePage(p);
        pages.erase(p);
    }
    for (uint32_t p : tree.added()) pages.insert(p);
}

}  // namespace jet
