// WriteSession: inserting, updating and deleting rows. Every check comes
// before the first change, so a refused write leaves the pages as they were.
#include "jet/write/WriteSession.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "jet/Bytes.h"
#include "jet/Database.h"
#include "jet/write/DataPageWriter.h"
#include "jet/write/IndexEntry.h"
#include "jet/JetError.h"
#include "jet/RowDecoder.h"
#include "jet/write/RowEncoder.h"

namespace jet {

// Long-value columns go through storeLongValue while encoding, and the row keeps the reference
// bytes it returns.
std::vector<uint8_t> WriteSession::encode(TableState& t, const std::vector<Value>& values) {
    std::vector<uint8_t> row = encodeRow(t.def, values, [&](const Column& c, std::span<const uint8_t> data) {
        return storeLongValue(t, c.number, data);
    });
    if (row.size() > kMaxRowSize)
        throw JetError(
            JetErrc::Constraint, db_.path(),
            "table '" + t.def.name + "': the row is " + std::to_string(row.size()) + " bytes, more than a page holds");
    return row;
}

// Tries, in order: the table's current insert page, pages in its room list, the last pages of the
// table, and finally a new page; a page needs two bytes of free space beyond the row.
RowId WriteSession::placeRow(TableState& t, const std::vector<uint8_t>& bytes, uint32_t owner, uint16_t slotFlags) {
    uint32_t page = 0;
    if (t.insertPage && fits(file_.mutablePage(t.insertPage), bytes.size())) {
        page = t.insertPage;
    } else {
        // A page with room: one rows left (or the free map lists), else one
        // of the last few; pages found too full leave the list.
        for (auto it = t.room.begin(); it != t.room.end() && !page;) {
            Page p = file_.page(*it);
            bool usable = p.is(PageType::Data) && p.u32(kDataOwner) == owner && p.u16(kRowCountAt) < kMaxRowsPerPage;
            if (usable && p.u16(kDataFreeSpace) >= bytes.size() + 2)
                page = *it;
            else if (!usable || p.u16(kDataFreeSpace) < kRoomWorthListing)
                it = t.room.erase(it);
            else
                ++it;
        }
        for (auto it = t.pages.rbegin(); it != t.pages.rend() && !page; ++it) {
            Page p = file_.page(*it);
            if (p.is(PageType::Data) && p.u32(kDataOwner) == owner && p.u16(kDataFreeSpace) >= bytes.size() + 2 &&
                p.u16(kRowCountAt) < kMaxRowsPerPage)
                page = *it;
            // With more than 8 pages, the backward search stops after the ninth from the end; with
            // 8 or fewer every page is tried.
            if (t.pages.size() > 8 && std::distance(t.pages.rbegin(), it) > 8) break;
        }
        if (!page) {
            page = allocatePage();
            initDataPage(file_.mutablePage(page), owner);
            t.pages.insert(page);
            // Scans through this Database find the table's pages by its usage map.
            addToUsageMap(t.def.usedPages, page, t.pages);
        }
    }
    // Remembered so the next insert tries this page first.
    t.insertPage = page;
    uint16_t slot = appendRow(file_.mutablePage(page), bytes, slotFlags);
    return RowId{page, uint8_t(slot)};
}

// The row must be on one of the table's pages and not deleted; a moved slot holds a 4-byte pointer
// that is followed once, and storedAt receives the place the row's bytes actually sit.
std::vector<Value> WriteSession::readValues(TableState& t, RowId row, RowId* storedAt) {
    auto missing = [&] {
        return JetError(JetErrc::NotFound, db_.path(),
                        "table '" + t.def.name + "' has no row " + std::to_string(row.pointer()));
    };
    if (!t.pages.count(row.page)) throw missing();
    requireDataPageOf(t, row.page);
    RowRef ref = locateRow(file_, db_.layout(), row, "row of table '" + t.def.name + "'");
    if (ref.slot.deleted) throw missing();
    *storedAt = row;
    if (ref.slot.moved) {
        *storedAt = RowId::fromPointer(ref.bytes.u32(0));
        requireDataPageOf(t, storedAt->page);
        ref = locateRow(file_, db_.layout(), *storedAt, "a moved row of table '" + t.def.name + "'");
    }
    std::vector<Value> values;
    RowDecoder decoder(file_, db_.layout(), db_.codec(), t.def);
    decoder.decode(ref.bytes, values);
    return values;
}

// Two 64-bit draws fill the 16 bytes; the engine is seeded once per thread.
Guid WriteSession::randomGuid() {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    Guid g;
    for (size_t i = 0; i < 16; i += 8) {
        const uint64_t r = engine();
        std::memcpy(g.bytes.data() + i, &r, 8);
    }
    // Version 4 (random) and the RFC 4122 variant, in the stored byte order.
    g.bytes[7] = uint8_t((g.bytes[7] & 0x0F) | 0x40);
    g.bytes[8] = uint8_t((g.bytes[8] & 0x3F) | 0x80);
    return g;
}

// A ComplexKey given in any complex column is used for all of them (the last given wins);
// otherwise each gets lastComplexKey + 1, so 41 gives 42.
void WriteSession::assignComplexKeys(const TableDef& def, std::vector<Value>& values) {
    // A new row's complex columns all take the table's next complex key,
    // the one that ties the row to its attachments or values.
    std::optional<int32_t> key;
    for (size_t i = 0; i < def.columns.size() && i < values.size(); ++i)
        if (def.columns[i].complex())
            if (const auto* given = std::get_if<ComplexKey>(&values[i])) key = given->id;
    if (!key) {
        bool any = false;
        for (const Column& c : def.columns) any = any || c.complex();
        if (!any) return;
        // Refused once lastComplexKey has reached the largest int32, since one more would not fit.
        if (def.lastComplexKey >= uint32_t(std::numeric_limits<int32_t>::max()))
            throw JetError(JetErrc::Constraint, db_.path(), "table '" + def.name + "' has given every complex key");
        key = int32_t(def.lastComplexKey + 1);
    }
    for (size_t i = 0; i < def.columns.size() && i < values.size(); ++i)
        if (def.columns[i].complex()) values[i] = ComplexKey{*key};
}

RowId WriteSession::insertRow(std::string_view table, std::vector<Value> values, const std::vector<bool>* given) {
    requireUsable("insert");
    TableState& t = state(table);
    requireKeyable(t, "write to");
    const TableRules& rules = rulesOf(t);
    if (given) applyDefaults(t.def, rules, values, *given, db_.expressionEvaluator(), db_.path());
    // The definition keeps the last number given, as Access does.
    const int32_t last = std::max(int32_t(t.def.lastAutonumber), 0);
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if (t.def.columns[i].longAutonumber() && isNull(values[i])) {
            if (last == std::numeric_limits<int32_t>::max())
                throw JetError(JetErrc::Constraint, db_.path(),
                               "table '" + t.def.name + "' has given every autonumber up to " + std::to_string(last));
            values[i] = int32_t(last + 1);
        }
    // A Replication ID column numbered by the engine takes a new random GUID.
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if (t.def.columns[i].autoGuid() && t.def.columns[i].type() == ColumnType::Guid && isNull(values[i]))
            values[i] = randomGuid();
    assignComplexKeys(t.def, values);
    normalizeRow(t.def, values, db_.path());
    computeCalculated(t.def, values, db_.expressionEvaluator(), db_.path());
    // A table rewritten for a change of its columns keeps rows the rules
    // already let in; only a new row is checked.
    if (!rewritingRows_) {
        checkRowRules(t.def, rules, values, db_.expressionEvaluator(), db_.path());
        requireParents(t, values, nullptr);
    }
    // Keys are built with an empty RowId because the row has no place yet; setEntryRow fills it in
    // once placeRow has chosen one.
    auto keys = keysOf(t, values, RowId{});
    checkUnique(t, keys, values, nullptr);
    reserveRoom(values);
    std::vector<uint8_t> bytes = encode(t, values);
    RowId id = placeRow(t, bytes, t.def.tdefPage, 0);
    for (EntryBytes& k : keys)
        if (!k.empty()) setEntryRow(k, id);
    addKeys(t, std::move(keys));
    ++t.def.rowCount;
    // Explicit values above the stored last numbers raise them too, so an inserted 100 makes the
    // next generated autonumber 101.
    for (size_t i = 0; i < t.def.columns.size(); ++i)
        if (t.def.columns[i].longAutonumber()) {
            int32_t used = std::get<int32_t>(values[i]);
            if (used > int32_t(t.def.lastAutonumber)) t.def.lastAutonumber = uint32_t(used);
        } else if (t.def.columns[i].complex()) {
            int32_t used = std::get<ComplexKey>(values[i]).id;
            if (used > 0 && uint32_t(used) > t.def.lastComplexKey) t.def.lastComplexKey = uint32_t(used);
        }
    t.changed = true;
    return id;
}

void WriteSession::updateRow(std::string_view table, RowId row, std::vector<Value> values) {
    requireUsable("update");
    TableState& t = state(table);
    requireKeyable(t, "write to");
    RowId storedAt;
    std::vector<Value> old = readValues(t, row, &storedAt);
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if ((t.def.columns[i].longAutonumber() || t.def.columns[i].complex()) && isNull(values[i])) values[i] = old[i];
    normalizeRow(t.def, values, db_.path());
    computeCalculated(t.def, values, db_.expressionEvaluator(), db_.path());
    // A number once given stays with its row, as in Access: the table's
    // last autonumber only grows, so a changed one could later be given twice.
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if ((t.def.columns[i].longAutonumber() || t.def.columns[i].complex()) && !(values[i] == old[i]))
            throw JetError(JetErrc::Constraint, db_.path(),
                           "table '" + t.def.name + "': the " +
                               (t.def.columns[i].complex() ? "attachment or multi-value" : "autonumber") +
                               " column '" + t.def.columns[i].name + "' cannot be changed");
    checkRowRules(t.def, rulesOf(t), values, db_.expressionEvaluator(), db_.path());
    requireParents(t, values, &old);
    // Cascades, old and new keys and the old long-value rows are all worked out before any page
    // changes; cascades run last.
    const std::vector<Cascade> cascades = childrenOf(t, old, &values);
    auto oldKeys = keysOf(t, old, row);
    auto newKeys = keysOf(t, values, row);
    checkUnique(t, newKeys, values, &oldKeys);
    reserveRoom(values);
    // Collected before encode stores the new long values, and freed only after the row has been
    // rewritten.
    const auto oldLongValues = longValueRows(t, storedAt);
    std::vector<uint8_t> bytes = encode(t, values);

    std::vector<uint8_t>& home = file_.mutablePage(row.page);
    auto slots = slotsOf(home);
    // The row still sits in its own slot: it is rewritten in place, and if the page cannot hold
    // it, a new copy is placed with kSlotDeleted in its slot flags and the home slot turns into a
    // moved pointer to it.
    if (storedAt == row) {
        std::vector<uint8_t> previous = slots[row.row].bytes;
        slots[row.row].bytes = bytes;
        if (!repack(home, slots)) {
            // Too big for its page: the row moves, its slot keeps a pointer.
            RowId target = placeRow(t, bytes, t.def.tdefPage, kSlotDeleted);
            std::vector<uint8_t>& again = file_.mutablePage(row.page);
            auto s2 = slotsOf(again);
            s2[row.row].flags = kSlotMoved;
            s2[row.row].bytes.assign(4, 0);
            put32(s2[row.row].bytes.data(), target.pointer());
            repack(again, s2);
        }
    } else {
        std::vector<uint8_t>& there = file_.mutablePage(storedAt.page);
        auto ts = slotsOf(there);
        ts[storedAt.row].bytes = bytes;
        if (!repack(there, ts)) {
            ts[storedAt.row].bytes.clear();
            ts[storedAt.row].flags = kSlotDeleted;
            repack(there, ts);
            RowId target = placeRow(t, bytes, t.def.tdefPage, kSlotDeleted);
            std::vector<uint8_t>& again = file_.mutablePage(row.page);
            auto s2 = slotsOf(again);
            put32(s2[row.row].bytes.data(), target.pointer());
            repack(again, s2);
        }
    }
    removeKeys(t, oldKeys);
    addKeys(t, newKeys);
    t.changed = true;
    freeLongValueRows(t, oldLongValues);
    runCascades(cascades);
}

// Both the home slot and any moved copy are cleared, and their pages go into the room list so
// placeRow can reuse the space.
void WriteSession::deleteRow(std::string_view table, RowId row) {
    requireUsable("delete");
    TableState& t = state(table);
    requireKeyable(t, "write to");
    RowId storedAt;
    std::vector<Value> old = readValues(t, row, &storedAt);
    const std::vector<Cascade> cascades = childrenOf(t, old, nullptr);
    auto oldKeys = keysOf(t, old, row);
    const auto oldLongValues = longValueRows(t, storedAt);
    auto clear = [&](RowId at) {
        std::vector<uint8_t>& p = file_.mutablePage(at.page);
        auto slots = slotsOf(p);
        slots[at.row].bytes.clear();
        slots[at.row].flags = kSlotDeleted;
        repack(p, slots);
    };
    if (!(storedAt == row)) clear(storedAt);
    clear(row);
    t.room.insert(row.page);
    if (!(storedAt == row)) t.room.insert(storedAt.page);
    removeKeys(t, oldKeys);
    // Guarded so a count already at zero does not wrap.
    if (t.def.rowCount) --t.def.rowCount;
    t.changed = true;
    freeLongValueRows(t, oldLongValues);
    runCascades(cascades);
}

}  // namespace jet
