#include "jet/WriteSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "jet/Bytes.h"
#include "jet/Catalog.h"
#include "jet/DataPage.h"
#include "jet/IndexReader.h"
#include "jet/IndexTree.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/LongValue.h"
#include "jet/RowDecoder.h"
#include "jet/RowEncoder.h"
#include "jet/RowKeys.h"
#include "jet/TextCodec.h"
#include "jet/ObjectName.h"
#include "jet/UsageMap.h"
#include "jet/UsageMapWriter.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/Pager.h"

namespace jet {

namespace {

void setEntryRow(std::string& entry, RowId r) {
    char* p = entry.data() + entry.size() - 4;
    p[0] = char(r.page >> 16);
    p[1] = char(r.page >> 8);
    p[2] = char(r.page);
    p[3] = char(r.row);
}

constexpr uint32_t kHeaderSize = 14;          // data page header up to the first slot
constexpr uint16_t kDeletedFlag = 0x8000;
constexpr uint16_t kMovedFlag = 0x4000;
constexpr uint16_t kOffsetMask = 0x1FFF;
constexpr uint32_t kTablesContainer = 0x0F000001;
constexpr uint32_t kLongValueOwner = 0x4C41564C;  // "LVAL"
constexpr size_t kMaxRowSize = 4096 - kHeaderSize - 2;
// Tables with at least this many rows when first written have their indexes
// patched rather than laid out whole at each commit.
constexpr uint32_t kPatchFromRows = 1000;
// Free-space maps list pages with at least this many bytes free.
constexpr uint16_t kRoomWorthListing = 64;

// Data page helpers. A data page: type, 0x01, free space, owner, 4 zero
// bytes, row count, then the row slots; rows grow down from the page end.
void initDataPage(std::vector<uint8_t>& p, uint32_t owner) {
    std::fill(p.begin(), p.end(), 0);
    p[0] = 0x01;
    p[1] = 0x01;
    put16(&p[2], uint16_t(p.size() - kHeaderSize));
    put32(&p[4], owner);
}
uint16_t freeSpace(const std::vector<uint8_t>& p) { return get16(&p[2]); }
uint16_t rowCountOf(const std::vector<uint8_t>& p) { return get16(&p[12]); }

// Appends a row with its slot; the caller checked it fits.
uint16_t appendRow(std::vector<uint8_t>& p, const std::vector<uint8_t>& row, uint16_t flags) {
    uint16_t n = rowCountOf(p);
    uint32_t rowsStart = freeSpace(p) + kHeaderSize + 2u * n;
    uint32_t start = rowsStart - uint32_t(row.size());
    std::memcpy(&p[start], row.data(), row.size());
    put16(&p[kHeaderSize + 2u * n], uint16_t(start | flags));
    put16(&p[12], uint16_t(n + 1));
    put16(&p[2], uint16_t(freeSpace(p) - row.size() - 2));
    return n;
}
bool fits(const std::vector<uint8_t>& p, size_t rowSize) { return freeSpace(p) >= rowSize + 2 && rowCountOf(p) < 255; }

// A slot and its bytes. Jet marks the moved-away part of a row deleted, as
// it marks a deleted row; only the row pointing at it tells them apart. So
// a deleted row's bytes are dropped when it is deleted, and every slot
// keeps whatever bytes it has when a page is laid out again.
struct SlotImage {
    uint16_t flags = 0;
    std::vector<uint8_t> bytes;
};
std::vector<SlotImage> slotsOf(const std::vector<uint8_t>& p) {
    std::vector<SlotImage> out;
    uint16_t n = rowCountOf(p);
    uint32_t end = uint32_t(p.size());
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t raw = get16(&p[kHeaderSize + 2u * i]);
        uint32_t start = raw & kOffsetMask;
        SlotImage s;
        s.flags = raw & (kDeletedFlag | kMovedFlag);
        if (start <= end) s.bytes.assign(p.begin() + start, p.begin() + end);
        if (start <= end) end = start;
        out.push_back(std::move(s));
    }
    return out;
}
// Lays the slots out again, dropping the bytes of deleted rows.
bool repack(std::vector<uint8_t>& p, const std::vector<SlotImage>& slots) {
    size_t need = kHeaderSize + 2 * slots.size();
    for (const SlotImage& s : slots) need += s.bytes.size();
    if (need > p.size()) return false;
    uint32_t owner = get32(&p[4]);
    initDataPage(p, owner);
    uint32_t end = uint32_t(p.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        end -= uint32_t(slots[i].bytes.size());
        if (!slots[i].bytes.empty()) std::memcpy(p.data() + end, slots[i].bytes.data(), slots[i].bytes.size());
        put16(&p[kHeaderSize + 2 * i], uint16_t(end | slots[i].flags));
    }
    put16(&p[12], uint16_t(slots.size()));
    put16(&p[2], uint16_t(end - kHeaderSize - 2 * slots.size()));
    return true;
}

// An index entry: key bytes, then the row pointer big-endian.
std::string entryOf(const std::vector<uint8_t>& key, RowId r) {
    std::string e(key.size() + 4, '\0');
    std::memcpy(e.data(), key.data(), key.size());
    setEntryRow(e, r);
    return e;
}

[[noreturn]] void rethrowJournal(const journal::JournalError& e) {
    JetErrc code = JetErrc::Io;
    switch (e.code()) {
        case journal::JournalErrc::FileTooLarge: code = JetErrc::FileFull; break;
        case journal::JournalErrc::ReadOnly: code = JetErrc::ReadOnly; break;
        case journal::JournalErrc::Locked: code = JetErrc::Busy; break;
        default: break;
    }
    throw JetError(code, e.file(), e.detail());
}

}  // namespace

WriteSession::WriteSession(Database& db) : db_(db), file_(db.file()) {
    if (db.version() != JetVersion::Jet4)
        throw JetError(JetErrc::ReadOnly, db.path(), versionName(db.version()) + " files are read-only here; only Jet 4 files are written");
    if (!db.pager_ || db.pager_->options().mode == journal::OpenMode::ReadOnly)
        throw JetError(JetErrc::ReadOnly, db.path(), "the database was opened read-only");
    if (db.session_) throw JetError(JetErrc::Busy, db.path(), "a write transaction is already open on this database");
    try {
        db.pager_->begin();
    } catch (const journal::JournalError& e) {
        rethrowJournal(e);
    }
    db.refreshIfChanged();
    db.session_ = this;
    // The global usage map marks the pages free for reuse.
    try {
        if (file_.pageCount() > 2 && file_.page(1).is(PageType::Data))
            for (uint32_t p : readGlobalUsageMap(file_, db.layout()))
                if (p >= 2) freePages_.insert(p);
    } catch (const JetError&) {
        freePages_.clear();
    }
}

WriteSession::~WriteSession() { rollback(); }

void WriteSession::rollback() noexcept {
    if (db_.session_ != this) return;
    file_.endShadow(false);
    db_.pager_->rollback();
    db_.session_ = nullptr;
    db_.forgetDefinitions();
    try {
        db_.reloadCatalog();
    } catch (...) {
    }
}

void WriteSession::reserveRoom(const std::vector<Value>& values) {
    // Bytes the row could take at most (text stored uncompressed), plus
    // pages for a new data page, a long-value page and usage-map bitmaps.
    uint64_t bytes = 512;
    for (const Value& v : values) {
        if (auto s = std::get_if<std::string>(&v)) bytes += 2 * s->size();
        else if (auto b = std::get_if<Bytes>(&v)) bytes += b->size();
    }
    reservePages(bytes / (file_.pageSize() - 64) + 4);
}

void WriteSession::reservePages(uint64_t pages) {
    // A write that fails halfway would leave part of it behind, so one that
    // might not fit is refused before it changes anything.
    const uint64_t limit = db_.pager_->options().maxFileSize;
    const uint64_t growth = pages > freePages_.size() ? pages - freePages_.size() : 0;
    if ((uint64_t(file_.pageCount()) + growth) * file_.pageSize() > limit)
        throw JetError(JetErrc::FileFull, db_.path(),
                       limit == journal::kJetMaxFileSize
                           ? "the database is full: it would grow past the 2 GB limit of the Jet format"
                           : "the database is full: it would grow past its limit of " + std::to_string(limit) + " bytes");
}

uint32_t WriteSession::allocatePage() {
    if (!freePages_.empty()) {
        uint32_t n = *freePages_.begin();
        freePages_.erase(freePages_.begin());
        std::vector<uint8_t>& img = file_.mutablePage(n);
        std::fill(img.begin(), img.end(), 0);
        return n;
    }
    return appendPage();
}

uint32_t WriteSession::appendPage() {
    uint32_t n = file_.pageCount();
    if (uint64_t(n + 1) * file_.pageSize() > db_.pager_->options().maxFileSize) reservePages(uint64_t(freePages_.size()) + 1);
    file_.mutablePage(n);
    return n;
}

void WriteSession::releasePage(uint32_t page) {
    if (page < 2 || page >= file_.pageCount()) return;
    std::vector<uint8_t>& img = file_.mutablePage(page);
    std::fill(img.begin(), img.end(), 0);
    freePages_.insert(page);
}

WriteSession::TableState& WriteSession::load(uint32_t tdefPage, const std::string& name) {
    auto it = tables_.find(tdefPage);
    if (it != tables_.end()) return it->second;
    TableState t;
    t.def = TableDef::read(file_, db_.layout(), db_.codec(), tdefPage, name);
    t.storedDefinition = definitionBytes(tdefPage, name, t.tdefPages);
    t.longValueMaps = readLongValueMaps(t.storedDefinition, t.def);
    t.encodedWhenRead = encodeTableDef(t.def, t.longValueMaps);
    for (uint32_t p : readUsageMap(file_, db_.layout(), RowId::fromPointer(t.def.usedPages), "table '" + name + "'"))
        t.pages.insert(p);
    try {
        for (uint32_t p : readUsageMap(file_, db_.layout(), RowId::fromPointer(t.def.freePages), "table '" + name + "'"))
            if (t.pages.count(p)) t.room.insert(p);
    } catch (const JetError&) {
    }
    for (const LongValueMaps& m : t.longValueMaps) {
        for (uint32_t p : readUsageMap(file_, db_.layout(), RowId::fromPointer(m.usedPages), "table '" + name + "'"))
            t.longValuePages[m.columnNumber].insert(p);
        // Pages with room are only a hint: a free map that cannot be read is no loss.
        try {
            for (uint32_t p : readUsageMap(file_, db_.layout(), RowId::fromPointer(m.freePages), "table '" + name + "'"))
                t.longValueRoom[m.columnNumber].insert(p);
        } catch (const JetError&) {
        }
    }
    if (!t.pages.empty()) t.insertPage = *t.pages.rbegin();
    t.indexes.resize(t.def.realIndexes.size());
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r)
        for (uint32_t p : readUsageMap(file_, db_.layout(), RowId::fromPointer(t.def.realIndexes[r].usedPages),
                                       "an index of table '" + name + "'"))
            t.indexes[r].oldPages.insert(p);
    // Small tables take their index entries from the rows themselves, so a
    // stale index is mended on the next write; large ones are patched.
    if (!t.def.realIndexes.empty()) {
        bool keyable = true, rooted = true;
        for (const RealIndex& r : t.def.realIndexes) {
            if (!unkeyableColumn(t.def, r, db_.header()).empty()) keyable = false;
            if (r.rootPage == 0) rooted = false;
        }
        if (keyable && rooted && t.def.rowCount >= kPatchFromRows) {
            for (IndexState& ix : t.indexes) ix.complete = false;
        } else if (keyable) {
            for (size_t r = 0; r < t.def.realIndexes.size(); ++r) t.indexes[r].entries = entriesFromRows(t, r);
        }
    }
    return tables_.emplace(tdefPage, std::move(t)).first->second;
}

std::set<WriteSession::EntryBytes> WriteSession::entriesFromRows(TableState& t, size_t real) {
    std::set<EntryBytes> entries;
    std::optional<std::map<uint32_t, EntryBytes>> onDisk;
    TableCursor cursor = db_.scan(std::make_shared<const TableDef>(t.def));
    const RealIndex& index = t.def.realIndexes[real];
    while (cursor.next()) {
        if (index.ignoreNulls() && keyAllNull(t.def, index, cursor.values())) continue;
        auto key = rowKey(t.def, index, cursor.values(), db_.header());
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

std::vector<uint8_t> WriteSession::definitionBytes(uint32_t tdefPage, const std::string& name,
                                                   std::vector<uint32_t>& pages) {
    std::vector<uint8_t> bytes;
    for (uint32_t p = tdefPage; p != 0;) {
        pages.push_back(p);
        Page pg = file_.page(p);
        size_t from = pages.size() == 1 ? 0 : 8;
        bytes.insert(bytes.end(), pg.data() + from, pg.data() + pg.size());
        p = pg.u32(4);
        if (pages.size() > 64) throwCorrupt(db_.path(), "the definition of table '" + name + "' does not end");
    }
    return bytes;
}

std::set<uint32_t> WriteSession::longValuePagesOfOtherTables(uint32_t except) {
    std::set<uint32_t> listed;
    auto take = [&](uint32_t tdefPage, const std::string& name) {
        if (tdefPage == except) return;
        if (auto it = tables_.find(tdefPage); it != tables_.end()) {
            if (it->second.dropped) return;
            for (const auto& [column, pages] : it->second.longValuePages) listed.insert(pages.begin(), pages.end());
            return;
        }
        std::vector<uint32_t> chain;
        TableDef def = TableDef::read(file_, db_.layout(), db_.codec(), tdefPage, name);
        for (const LongValueMaps& m : readLongValueMaps(definitionBytes(tdefPage, name, chain), def))
            for (uint32_t p : readUsageMap(file_, db_.layout(), RowId::fromPointer(m.usedPages), "table '" + name + "'"))
                listed.insert(p);
    };
    take(Catalog::kCatalogPage, Catalog::kCatalogTable);
    for (const CatalogEntry& e : db_.catalog().entries())
        if (e.isTable() && e.tdefPage() != Catalog::kCatalogPage) take(e.tdefPage(), e.name);
    return listed;
}

WriteSession::TableState& WriteSession::state(std::string_view table) {
    const CatalogEntry* e = db_.catalog().findTable(table);
    if (!e && equalsIgnoreCase(table, Catalog::kCatalogTable)) return load(Catalog::kCatalogPage, Catalog::kCatalogTable);
    if (!e) throw JetError(JetErrc::NotFound, db_.path(), "no table named '" + std::string(table) + "'");
    TableState& t = load(e->tdefPage(), e->name);
    if (t.dropped) throw JetError(JetErrc::NotFound, db_.path(), "no table named '" + std::string(table) + "'");
    return t;
}

void WriteSession::requireKeyable(const TableState& t, const char* operation) {
    for (const RealIndex& r : t.def.realIndexes) {
        std::string bad = unkeyableColumn(t.def, r, db_.header());
        if (bad.empty()) continue;
        const Column* c = t.def.findColumn(bad);
        if (c && c->type() == ColumnType::Text) {
            char locale[8];
            std::snprintf(locale, sizeof locale, "0x%04X", unsigned(c->sortOrder ? c->sortOrder : db_.header().sortOrder));
            throw JetError(JetErrc::Unsupported, db_.path(),
                           std::string("cannot ") + operation + " table '" + t.def.name + "': its index on text column '" +
                               bad + "' is sorted by locale " + locale +
                               ", whose index keys no public source describes (this engine keys the General sort orders only)");
        }
        throw JetError(JetErrc::Unsupported, db_.path(),
                       std::string("cannot ") + operation + " table '" + t.def.name + "': its index on column '" + bad +
                           "' has a key kind this engine cannot keep");
    }
}

std::vector<WriteSession::EntryBytes> WriteSession::keysOf(const TableState& t, const std::vector<Value>& values, RowId row) {
    std::vector<EntryBytes> keys;
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) {
        const RealIndex& real = t.def.realIndexes[r];
        if (real.ignoreNulls() && keyAllNull(t.def, real, values)) {
            keys.emplace_back();  // an index that ignores nulls has no entry for the row
            continue;
        }
        auto key = rowKey(t.def, real, values, db_.header());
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

void WriteSession::checkUnique(const TableState& t, const std::vector<EntryBytes>& keys, const std::vector<Value>& values,
                               const std::vector<EntryBytes>* replacing) {
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) {
        const RealIndex& real = t.def.realIndexes[r];
        bool unique = real.unique();
        for (const Index& x : t.def.indexes)
            if (x.realIndex == r && x.kind == IndexKind::PrimaryKey) unique = true;
        if (!unique || keyHasNull(t.def, real, values)) continue;
        const EntryBytes& k = keys[r];
        const std::string_view prefix(k.data(), k.size() - 4);
        const IndexState& ix = t.indexes[r];
        bool duplicate = false;
        auto samePrefix = [&](const EntryBytes& e) {
            return e.size() == k.size() && std::string_view(e).substr(0, prefix.size()) == prefix;
        };
        if (ix.complete) {
            for (auto it = ix.entries.lower_bound(EntryBytes(prefix)); it != ix.entries.end() && samePrefix(*it); ++it)
                if (!(replacing && (*replacing)[r] == *it)) duplicate = true;
        } else {
            for (auto it = ix.pending.lower_bound(EntryBytes(prefix)); it != ix.pending.end() && samePrefix(it->first); ++it)
                if (it->second && !(replacing && (*replacing)[r] == it->first)) duplicate = true;
            duplicate = duplicate || duplicateOnDisk(t, r, k, replacing ? &(*replacing)[r] : nullptr);
        }
        if (duplicate) {
            std::string name;
            for (const Index& x : t.def.indexes)
                if (x.realIndex == r) name = x.name;
            throw JetError(JetErrc::Constraint, db_.path(),
                           "table '" + t.def.name + "': the value would duplicate a key of the unique index '" + name + "'");
        }
    }
}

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
        if (!ix.entries.empty() && *ix.entries.rbegin() < keys[r]) ix.entries.insert(ix.entries.end(), std::move(keys[r]));
        else ix.entries.insert(std::move(keys[r]));
    }
}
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

std::vector<uint8_t> WriteSession::storeLongValue(TableState& t, uint16_t column, std::span<const uint8_t> data) {
    std::vector<uint8_t> ref(kLongValueHeaderSize, 0);
    const size_t maxChunk = kMaxRowSize - 4;
    // Each table has its own page for new values: Access frees a dropped
    // table's long-value pages whole, so no page may hold two tables' values.
    uint32_t& page = t.longValuePage;
    auto place = [&](const std::vector<uint8_t>& row) {
        if (page == 0 || !fits(file_.mutablePage(page), row.size())) {
            // A page of the column with room (values rewritten or deleted
            // leave theirs); pages found too full leave the list.
            page = 0;
            std::set<uint32_t>& room = t.longValueRoom[column];
            for (auto it = room.begin(); it != room.end() && !page;) {
                Page p = file_.page(*it);
                bool lval = p.is(PageType::Data) && p.u32(4) == kLongValueOwner && p.u16(12) < 255;
                if (lval && p.u16(2) >= row.size() + 2) {
                    page = *it;
                } else if (!lval || p.u16(2) < kRoomWorthListing) {
                    it = room.erase(it);
                } else {
                    ++it;
                }
            }
            if (!page) {
                page = allocatePage();
                initDataPage(file_.mutablePage(page), kLongValueOwner);
            }
        }
        t.longValuePages[column].insert(page);
        uint16_t slot = appendRow(file_.mutablePage(page), row, 0);
        return RowId{page, uint8_t(slot)};
    };
    if (data.size() <= maxChunk) {
        RowId at = place(std::vector<uint8_t>(data.begin(), data.end()));
        put32(ref.data(), uint32_t(data.size()) | 0x40000000u);
        put32(ref.data() + 4, at.pointer());
        return ref;
    }
    // A chain: written back to front so each row knows its successor.
    RowId next{};
    size_t chunks = (data.size() + maxChunk - 1) / maxChunk;
    for (size_t i = chunks; i-- > 0;) {
        size_t from = i * maxChunk, len = std::min(maxChunk, data.size() - from);
        std::vector<uint8_t> row(4);
        put32(row.data(), next.pointer());
        row.insert(row.end(), data.begin() + long(from), data.begin() + long(from + len));
        next = place(row);
    }
    put32(ref.data(), uint32_t(data.size()));
    put32(ref.data() + 4, next.pointer());
    return ref;
}

std::vector<std::pair<uint16_t, RowId>> WriteSession::longValueRows(TableState& t, RowId storedAt) {
    std::vector<std::pair<uint16_t, RowId>> rows;
    bool any = false;
    for (const Column& c : t.def.columns) any = any || c.longValue();
    if (!any) return rows;
    RowRef ref = locateRow(file_, db_.layout(), storedAt, "a row of table '" + t.def.name + "'");
    RowDecoder decoder(file_, db_.layout(), db_.codec(), t.def);
    for (const Column& c : t.def.columns) {
        if (!c.longValue()) continue;
        bool isNull = true;
        std::span<const uint8_t> field = decoder.columnBytes(ref.bytes, c, isNull);
        if (isNull || field.size() < kLongValueHeaderSize) continue;
        const uint32_t lengthAndFlags = get32(field.data());
        const uint32_t pointer = get32(field.data() + 4);
        if (lengthAndFlags & 0x80000000u) continue;  // the bytes are in the row itself
        if (lengthAndFlags & 0x40000000u) {
            rows.emplace_back(c.number, RowId::fromPointer(pointer));
            continue;
        }
        // A chain: each row starts with the pointer to the next.
        std::set<uint32_t> seen;
        for (uint32_t p = pointer; p != 0 && seen.insert(p).second;) {
            RowId id = RowId::fromPointer(p);
            rows.emplace_back(c.number, id);
            RowRef link = locateRow(file_, db_.layout(), id, "a long value of table '" + t.def.name + "'");
            p = link.bytes.size() >= 4 ? link.bytes.u32(0) : 0;
        }
    }
    return rows;
}

void WriteSession::freeLongValueRows(TableState& t, const std::vector<std::pair<uint16_t, RowId>>& rows) {
    std::map<uint32_t, std::vector<uint8_t>> byPage;
    for (const auto& [column, r] : rows) {
        byPage[r.page].push_back(r.row);
        t.longValueRoom[column].insert(r.page);
    }
    for (const auto& [page, slots] : byPage) {
        if (!file_.page(page).is(PageType::Data) || file_.page(page).u32(4) != kLongValueOwner) continue;
        std::vector<uint8_t>& p = file_.mutablePage(page);
        auto images = slotsOf(p);
        for (uint8_t s : slots) {
            if (s >= images.size()) continue;
            images[s].bytes.clear();
            images[s].flags = kDeletedFlag;
        }
        // A long-value page whose every row is gone starts afresh, so a
        // whole-page piece of a chain fits it again.
        bool empty = std::all_of(images.begin(), images.end(),
                                 [](const SlotImage& i) { return (i.flags & kDeletedFlag) && i.bytes.empty(); });
        if (empty) initDataPage(p, kLongValueOwner);
        else repack(p, images);
    }
}

std::vector<uint8_t> WriteSession::encode(TableState& t, const std::vector<Value>& values) {
    std::vector<uint8_t> row = encodeRow(t.def, values, [&](const Column& c, std::span<const uint8_t> data) {
        return storeLongValue(t, c.number, data);
    });
    if (row.size() > kMaxRowSize)
        throw JetError(JetErrc::Constraint, db_.path(),
                       "table '" + t.def.name + "': the row is " + std::to_string(row.size()) + " bytes, more than a page holds");
    return row;
}

RowId WriteSession::placeRow(TableState& t, const std::vector<uint8_t>& bytes, uint32_t owner, uint16_t slotFlags) {
    uint32_t page = 0;
    if (t.insertPage && fits(file_.mutablePage(t.insertPage), bytes.size())) {
        page = t.insertPage;
    } else {
        // A page with room: one rows left (or the free map lists), else one
        // of the last few; pages found too full leave the list.
        for (auto it = t.room.begin(); it != t.room.end() && !page;) {
            Page p = file_.page(*it);
            bool usable = p.is(PageType::Data) && p.u32(4) == owner && p.u16(12) < 255;
            if (usable && p.u16(2) >= bytes.size() + 2) page = *it;
            else if (!usable || p.u16(2) < kRoomWorthListing) it = t.room.erase(it);
            else ++it;
        }
        for (auto it = t.pages.rbegin(); it != t.pages.rend() && !page; ++it) {
            Page p = file_.page(*it);
            if (p.is(PageType::Data) && p.u32(4) == owner && p.u16(2) >= bytes.size() + 2 && p.u16(12) < 255) page = *it;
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
    t.insertPage = page;
    uint16_t slot = appendRow(file_.mutablePage(page), bytes, slotFlags);
    return RowId{page, uint8_t(slot)};
}

std::vector<Value> WriteSession::readValues(TableState& t, RowId row, RowId* storedAt) {
    auto missing = [&] {
        return JetError(JetErrc::NotFound, db_.path(),
                        "table '" + t.def.name + "' has no row " + std::to_string(row.pointer()));
    };
    if (!t.pages.count(row.page)) throw missing();
    RowRef ref = locateRow(file_, db_.layout(), row, "row of table '" + t.def.name + "'");
    if (ref.slot.deleted) throw missing();
    *storedAt = row;
    if (ref.slot.moved) {
        *storedAt = RowId::fromPointer(ref.bytes.u32(0));
        ref = locateRow(file_, db_.layout(), *storedAt, "a moved row of table '" + t.def.name + "'");
    }
    std::vector<Value> values;
    RowDecoder decoder(file_, db_.layout(), db_.codec(), t.def);
    decoder.decode(ref.bytes, values);
    return values;
}

RowId WriteSession::insertRow(std::string_view table, std::vector<Value> values) {
    TableState& t = state(table);
    requireKeyable(t, "write to");
    // The definition keeps the last number given, as Access does.
    const int32_t last = std::max(int32_t(t.def.lastAutonumber), 0);
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if (t.def.columns[i].autonumber() && isNull(values[i])) {
            if (last == std::numeric_limits<int32_t>::max())
                throw JetError(JetErrc::Constraint, db_.path(),
                               "table '" + t.def.name + "' has given every autonumber up to " + std::to_string(last));
            values[i] = int32_t(last + 1);
        }
    normalizeRow(t.def, values, db_.path());
    auto keys = keysOf(t, values, RowId{});
    checkUnique(t, keys, values, nullptr);
    reserveRoom(values);
    std::vector<uint8_t> bytes = encode(t, values);
    RowId id = placeRow(t, bytes, t.def.tdefPage, 0);
    for (EntryBytes& k : keys)
        if (!k.empty()) setEntryRow(k, id);
    addKeys(t, std::move(keys));
    ++t.def.rowCount;
    for (size_t i = 0; i < t.def.columns.size(); ++i)
        if (t.def.columns[i].autonumber()) {
            int32_t used = std::get<int32_t>(values[i]);
            if (used > int32_t(t.def.lastAutonumber)) t.def.lastAutonumber = uint32_t(used);
        }
    t.changed = true;
    return id;
}

void WriteSession::updateRow(std::string_view table, RowId row, std::vector<Value> values) {
    TableState& t = state(table);
    requireKeyable(t, "write to");
    RowId storedAt;
    std::vector<Value> old = readValues(t, row, &storedAt);
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if (t.def.columns[i].autonumber() && isNull(values[i])) values[i] = old[i];
    normalizeRow(t.def, values, db_.path());
    // A number once given stays with its row, as in Access: the table's
    // last autonumber only grows, so a changed one could later be given twice.
    for (size_t i = 0; i < t.def.columns.size() && i < values.size(); ++i)
        if (t.def.columns[i].autonumber() && !(values[i] == old[i]))
            throw JetError(JetErrc::Constraint, db_.path(),
                           "table '" + t.def.name + "': the autonumber column '" + t.def.columns[i].name +
                               "' cannot be changed");
    auto oldKeys = keysOf(t, old, row);
    auto newKeys = keysOf(t, values, row);
    checkUnique(t, newKeys, values, &oldKeys);
    reserveRoom(values);
    const auto oldLongValues = longValueRows(t, storedAt);
    std::vector<uint8_t> bytes = encode(t, values);

    std::vector<uint8_t>& home = file_.mutablePage(row.page);
    auto slots = slotsOf(home);
    if (storedAt == row) {
        std::vector<uint8_t> previous = slots[row.row].bytes;
        slots[row.row].bytes = bytes;
        if (!repack(home, slots)) {
            // Too big for its page: the row moves, its slot keeps a pointer.
            RowId target = placeRow(t, bytes, t.def.tdefPage, kDeletedFlag);
            std::vector<uint8_t>& again = file_.mutablePage(row.page);
            auto s2 = slotsOf(again);
            s2[row.row].flags = kMovedFlag;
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
            ts[storedAt.row].flags = kDeletedFlag;
            repack(there, ts);
            RowId target = placeRow(t, bytes, t.def.tdefPage, kDeletedFlag);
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
}

void WriteSession::deleteRow(std::string_view table, RowId row) {
    TableState& t = state(table);
    requireKeyable(t, "write to");
    RowId storedAt;
    std::vector<Value> old = readValues(t, row, &storedAt);
    auto oldKeys = keysOf(t, old, row);
    const auto oldLongValues = longValueRows(t, storedAt);
    auto clear = [&](RowId at) {
        std::vector<uint8_t>& p = file_.mutablePage(at.page);
        auto slots = slotsOf(p);
        slots[at.row].bytes.clear();
        slots[at.row].flags = kDeletedFlag;
        repack(p, slots);
    };
    if (!(storedAt == row)) clear(storedAt);
    clear(row);
    t.room.insert(row.page);
    if (!(storedAt == row)) t.room.insert(storedAt.page);
    removeKeys(t, oldKeys);
    if (t.def.rowCount) --t.def.rowCount;
    t.changed = true;
    freeLongValueRows(t, oldLongValues);
}

uint32_t WriteSession::createUsageMapRow() {
    std::vector<uint8_t> row(kUsageMapRowSize, 0);
    if (mapPage_ == 0 || !fits(file_.mutablePage(mapPage_), row.size())) {
        mapPage_ = allocatePage();
        initDataPage(file_.mutablePage(mapPage_), 0);
    }
    uint16_t slot = appendRow(file_.mutablePage(mapPage_), row, 0);
    return RowId{mapPage_, uint8_t(slot)}.pointer();
}

void WriteSession::addToUsageMap(uint32_t rowPointer, uint32_t page, const std::set<uint32_t>& pages) {
    // Most new pages fall inside what the map already covers: set one bit.
    RowId at = RowId::fromPointer(rowPointer);
    RowRef ref = locateRow(file_, db_.layout(), at, "a usage map");
    if (ref.bytes.size() == kUsageMapRowSize) {
        const uint32_t offset = ref.slot.start;
        if (ref.bytes.u8(0) == 0x00) {
            uint32_t start = ref.bytes.u32(1);
            if (page >= start && page - start < (kUsageMapRowSize - 5) * 8) {
                file_.mutablePage(at.page)[offset + 5 + (page - start) / 8] |= uint8_t(1u << ((page - start) % 8));
                return;
            }
        } else if (ref.bytes.u8(0) == 0x01) {
            const uint32_t perPage = (file_.pageSize() - 4) * 8;
            const uint32_t k = page / perPage;
            uint32_t mapPage = k < (kUsageMapRowSize - 1) / 4 ? ref.bytes.u32(1 + 4 * k) : 0;
            if (mapPage != 0 && file_.page(mapPage).is(PageType::UsageMap)) {
                const uint32_t bit = page - k * perPage;
                file_.mutablePage(mapPage)[4 + bit / 8] |= uint8_t(1u << (bit % 8));
                return;
            }
        }
    }
    writeUsageMap(rowPointer, pages);
}

void WriteSession::writeUsageMap(uint32_t rowPointer, const std::set<uint32_t>& pages) {
    RowId at = RowId::fromPointer(rowPointer);
    RowRef ref = locateRow(file_, db_.layout(), at, "a usage map");
    std::vector<uint8_t> oldRow(ref.bytes.data(), ref.bytes.data() + ref.bytes.size());
    if (oldRow.size() != kUsageMapRowSize)
        throw JetError(JetErrc::Unsupported, db_.path(),
                       "a usage map row of " + std::to_string(oldRow.size()) + " bytes cannot be rewritten");
    EncodedUsageMap m = encodeUsageMap(pages, oldRow, file_.pageSize(), [&] { return allocatePage(); });
    for (auto& [n, img] : m.bitmapPages) file_.mutablePage(n) = img;
    std::vector<uint8_t>& p = file_.mutablePage(at.page);
    std::memcpy(&p[ref.slot.start], m.row.data(), m.row.size());
}

void WriteSession::releaseUnused(const std::set<uint32_t>& before, const std::set<uint32_t>& now) {
    for (uint32_t p : before)
        if (!now.count(p)) releasePage(p);
}

void WriteSession::writeIndex(TableState& t, size_t r) {
    RealIndex& real = t.def.realIndexes[r];
    IndexState& ix = t.indexes[r];
    const std::string owner = "an index of table '" + t.def.name + "'";
    auto allocate = [this] { return allocatePage(); };
    if (!ix.complete) {
        if (ix.pending.empty()) return;
        IndexTree tree(file_, db_.layout(), t.def.tdefPage, ix.oldPages, allocate, owner);
        if (auto root = tree.patch(real.rootPage, ix.pending)) {
            tree.finish();
            int64_t count = int64_t(real.rowCount);
            for (const auto& [entry, added] : ix.pending) count += added ? 1 : -1;
            real.rootPage = *root;
            real.rowCount = uint32_t(std::max<int64_t>(count, 0));
            ix.pending.clear();
            releaseUnused(ix.oldPages, tree.pages());
            ix.oldPages = tree.pages();
            writeUsageMap(real.usedPages, ix.oldPages);
            return;
        }
        // A tree this engine does not patch (or one the rows contradict):
        // lay it out again from the rows.
        ix.entries = entriesFromRows(t, r);
        ix.pending.clear();
        ix.complete = true;
    }
    IndexTree tree(file_, db_.layout(), t.def.tdefPage, ix.oldPages, allocate, owner);
    real.rootPage = tree.build(std::vector<EntryBytes>(ix.entries.begin(), ix.entries.end()));
    tree.finish();
    real.rowCount = uint32_t(ix.entries.size());
    releaseUnused(ix.oldPages, tree.pages());
    ix.oldPages = tree.pages();
    writeUsageMap(real.usedPages, ix.oldPages);
}

void WriteSession::flushTable(TableState& t) {
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) writeIndex(t, r);
    writeUsageMap(t.def.usedPages, t.pages);
    std::set<uint32_t> withRoom;
    for (uint32_t p : t.pages)
        if (file_.page(p).u16(2) >= kRoomWorthListing) withRoom.insert(p);
    writeUsageMap(t.def.freePages, withRoom);
    for (const LongValueMaps& m : t.longValueMaps) {
        writeUsageMap(m.usedPages, t.longValuePages[m.columnNumber]);
        std::set<uint32_t> room;
        for (uint32_t p : t.longValueRoom[m.columnNumber])
            if (t.longValuePages[m.columnNumber].count(p) && file_.page(p).u16(2) >= kRoomWorthListing) room.insert(p);
        writeUsageMap(m.freePages, room);
    }
    // Bytes Access wrote that this engine does not model stay as they were.
    std::vector<uint8_t> def =
        keepUnmodelledBytes(t.storedDefinition, t.encodedWhenRead, encodeTableDef(t.def, t.longValueMaps));
    uint32_t need = tdefPagesNeeded(def.size(), file_.pageSize());
    while (t.tdefPages.size() < need) t.tdefPages.push_back(allocatePage());
    auto images = layoutTableDef(def, t.tdefPages, file_.pageSize());
    // A definition of the length it had keeps each page's free-space count
    // as written (Access counts 8 bytes fewer than layoutTableDef).
    const bool sameLength = t.storedDefinition.size() >= 12 && get32(t.storedDefinition.data() + 8) == def.size();
    for (size_t k = 0; k < images.size(); ++k) {
        if (sameLength) {
            Page old = file_.page(t.tdefPages[k]);
            if (old.is(PageType::TableDef)) std::copy_n(old.data() + 2, 2, images[k].begin() + 2);
        }
        file_.mutablePage(t.tdefPages[k]) = images[k];
    }
}

void WriteSession::writeGlobalMap() {
    // Page 1 row 0 marks the pages free for reuse: those released and not
    // taken again, and, when the map is a window that reaches past the end
    // of the file, every page from the end to the end of the window.
    RowRef ref = locateRow(file_, db_.layout(), RowId{1, 0}, "the global usage map");
    if (ref.bytes.size() != kUsageMapRowSize) return;
    std::vector<uint8_t> oldRow(ref.bytes.data(), ref.bytes.data() + ref.bytes.size());
    const uint32_t span = uint32_t(kUsageMapRowSize - 5) * 8;
    const uint32_t end = file_.pageCount();
    uint32_t start = ref.bytes.u8(0) == 0 ? ref.bytes.u32(1) : 0;
    if (!freePages_.empty() && (*freePages_.begin() < start || *freePages_.rbegin() >= start + span))
        start = *freePages_.begin() & ~7u;
    std::vector<uint8_t> row(kUsageMapRowSize, 0);
    if (freePages_.empty() || *freePages_.rbegin() < start + span) {
        put32(&row[1], start);
        for (uint32_t p : freePages_) row[5 + (p - start) / 8] |= uint8_t(1u << ((p - start) % 8));
        for (uint32_t p = std::max(start, end); p < start + span; ++p) row[5 + (p - start) / 8] |= uint8_t(1u << ((p - start) % 8));
    } else {
        EncodedUsageMap m = encodeUsageMap(freePages_, oldRow, file_.pageSize(), [&] { return appendPage(); });
        for (auto& [n, img] : m.bitmapPages) file_.mutablePage(n) = img;
        row = m.row;
    }
    std::vector<uint8_t>& page = file_.mutablePage(1);
    std::memcpy(&page[ref.slot.start], row.data(), row.size());
}

void WriteSession::commit() {
    if (db_.session_ != this) throw JetError(JetErrc::Io, db_.path(), "the write transaction is no longer open");
    try {
        for (auto& [page, t] : tables_)
            if (t.changed && !t.dropped) flushTable(t);
        if (file_.pageCount() > 1 && (!tables_.empty() || structureChanged_)) writeGlobalMap();
        journal::Pager& pager = *db_.pager_;
        for (const auto& [n, img] : file_.shadowPages()) pager.writePage(n, *img);
        // The file's stamp is taken before the locks go, so a commit of
        // another process right after this one is noticed by the next read.
        pager.commit([this] { db_.noteOwnCommit(); });
    } catch (const journal::JournalError& e) {
        rollback();
        rethrowJournal(e);
    } catch (...) {
        rollback();
        throw;
    }
    file_.endShadow(true);
    db_.session_ = nullptr;
    db_.forgetDefinitions();
    db_.reloadCatalog();
}

namespace {

bool isSupportedType(ColumnType t) {
    switch (t) {
        case ColumnType::Boolean: case ColumnType::Byte: case ColumnType::Integer: case ColumnType::Long:
        case ColumnType::Currency: case ColumnType::Single: case ColumnType::Double: case ColumnType::DateTime:
        case ColumnType::Binary: case ColumnType::Text: case ColumnType::Ole: case ColumnType::Memo:
        case ColumnType::Guid: case ColumnType::Numeric:
            return true;
        default:
            return false;
    }
}

double nowAsJetDate() {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return 25569.0 + double(secs) / 86400.0;
}

}  // namespace

uint32_t WriteSession::buildTable(const TableSpec& definition, uint8_t tableType, uint32_t tdefPage) {
    const std::string& file = db_.path();
    auto bad = [&](const std::string& why) {
        throw JetError(JetErrc::Constraint, file, "cannot create table '" + definition.name + "': " + why);
    };
    if (auto why = objectNameProblem(definition.name, "a table name"); !why.empty()) bad(why);
    if (definition.columns.empty() || definition.columns.size() > 255) bad("a table has 1 to 255 columns");
    TableDef d;
    d.name = definition.name;
    d.tableType = tableType;
    uint16_t fixedOffset = 0, varIndex = 0;
    for (size_t i = 0; i < definition.columns.size(); ++i) {
        const ColumnSpec& cs = definition.columns[i];
        if (auto why = objectNameProblem(cs.name, "column name '" + cs.name + "'"); !why.empty()) bad(why);
        if (d.findColumn(cs.name)) bad("the column name '" + cs.name + "' appears twice");
        if (!isSupportedType(cs.type)) bad("column '" + cs.name + "' has a type this engine cannot create");
        if (cs.autonumber && cs.type != ColumnType::Long) bad("only Long columns can be autonumbers");
        Column c;
        c.name = cs.name;
        c.typeByte = static_cast<uint8_t>(cs.type);
        c.number = uint16_t(i);
        c.sortOrder = db_.header().sortOrder;
        c.sortVersion = db_.header().sortVersion;
        c.flags = uint8_t(0x10 | (cs.notNull || cs.autonumber ? 0 : 0x02) | (cs.autonumber ? 0x04 : 0));
        uint32_t fixedSize = fixedSizeOf(cs.type);
        switch (cs.type) {
            case ColumnType::Text:
                if (cs.size < 1 || cs.size > 255) bad("text column '" + cs.name + "' must hold 1 to 255 characters");
                c.length = uint16_t(cs.size * 2);
                c.extraFlags = 0x01;
                break;
            case ColumnType::Binary:
                if (cs.size < 1 || cs.size > 510) bad("binary column '" + cs.name + "' must hold 1 to 510 bytes");
                c.length = cs.size;
                break;
            case ColumnType::Memo: c.extraFlags = 0x01; break;
            case ColumnType::Numeric:
                if (cs.precision < 1 || cs.precision > 28 || cs.scale > cs.precision)
                    bad("numeric column '" + cs.name + "' needs a precision of 1 to 28 and a scale within it");
                c.precision = cs.precision;
                c.scale = cs.scale;
                c.length = 17;
                fixedSize = 17;
                break;
            default: c.length = uint16_t(fixedSize); break;
        }
        if (cs.type == ColumnType::Boolean) {
            c.flags |= 0x01;
            c.length = 1;
        } else if (fixedSize) {
            c.flags |= 0x01;
            c.fixedOffset = fixedOffset;
            fixedOffset = uint16_t(fixedOffset + fixedSize);
        } else {
            c.varIndex = varIndex++;
        }
        d.columns.push_back(std::move(c));
    }
    d.maxColumns = uint16_t(d.columns.size());
    d.varColumnCount = varIndex;
    bool hasPrimary = false;
    for (size_t i = 0; i < definition.indexes.size(); ++i) {
        const IndexSpec& is = definition.indexes[i];
        if (auto why = objectNameProblem(is.name, "index name '" + is.name + "'"); !why.empty()) bad(why);
        if (d.findIndex(is.name)) bad("index names must be distinct");
        if (is.columns.empty() || is.columns.size() > 10) bad("index '" + is.name + "' must have 1 to 10 columns");
        if (is.primary && hasPrimary) bad("a table has at most one primary key");
        hasPrimary = hasPrimary || is.primary;
        RealIndex r;
        for (const IndexColumnSpec& ic : is.columns) {
            const Column* c = d.findColumn(ic.column);
            if (!c) bad("index '" + is.name + "' names the unknown column '" + ic.column + "'");
            if (c->longValue()) bad("memo and OLE columns cannot be indexed");
            r.columns.push_back({c->number, ic.ascending});
        }
        r.flags = uint8_t(0x80 | (is.unique || is.primary ? 0x01 : 0) | (is.primary ? 0x08 : 0));
        if (is.primary)
            for (const IndexColumn& ic : r.columns)
                for (Column& c : d.columns)
                    if (c.number == ic.columnNumber) c.flags &= uint8_t(~0x02);
        d.realIndexes.push_back(r);
        Index x;
        x.name = is.name;
        x.number = uint32_t(i);
        x.realIndex = uint32_t(i);
        x.kind = is.primary ? IndexKind::PrimaryKey : IndexKind::Normal;
        d.indexes.push_back(std::move(x));
    }
    if (tdefPage == 0) tdefPage = allocatePage();
    // The page may have been a table dropped earlier in this transaction.
    tables_.erase(tdefPage);
    db_.forgetDefinitions();
    d.tdefPage = tdefPage;
    d.usedPages = createUsageMapRow();
    d.freePages = createUsageMapRow();
    for (RealIndex& r : d.realIndexes) {
        r.usedPages = createUsageMapRow();
        r.rootPage = 0;
    }
    std::vector<LongValueMaps> lv;
    for (const Column& c : d.columns)
        if (c.longValue()) lv.push_back({c.number, createUsageMapRow(), createUsageMapRow()});
    std::vector<uint8_t> def = encodeTableDef(d, lv);
    std::vector<uint32_t> pages{tdefPage};
    while (pages.size() < tdefPagesNeeded(def.size(), file_.pageSize())) pages.push_back(allocatePage());
    auto images = layoutTableDef(def, pages, file_.pageSize());
    for (size_t k = 0; k < images.size(); ++k) file_.mutablePage(pages[k]) = images[k];
    TableState& t = load(tdefPage, definition.name);
    t.changed = true;
    structureChanged_ = true;
    return tdefPage;
}

void WriteSession::insertCatalogRow(int32_t id, int32_t parent, const std::string& name, int16_t type, uint32_t flags,
                                    const Bytes& owner, double created) {
    TableState& cat = load(Catalog::kCatalogPage, Catalog::kCatalogTable);
    std::vector<Value> v(cat.def.columns.size());
    auto set = [&](const char* column, Value value) {
        for (size_t i = 0; i < cat.def.columns.size(); ++i)
            if (equalsIgnoreCase(cat.def.columns[i].name, column)) v[i] = std::move(value);
    };
    set("Id", id);
    set("ParentId", parent);
    set("Name", name);
    set("Type", type);
    set("DateCreate", DateTime{created});
    set("DateUpdate", DateTime{created});
    set("Owner", owner);
    set("Flags", int32_t(flags));
    insertRow(Catalog::kCatalogTable, std::move(v));
}

void WriteSession::createTable(const TableSpec& definition) {
    if (db_.catalog().findTable(definition.name))
        throw JetError(JetErrc::Constraint, db_.path(), "a table named '" + definition.name + "' already exists");
    reservePages(16);
    TableState& cat = state(Catalog::kCatalogTable);
    requireKeyable(cat, "add a table to");
    uint32_t page = buildTable(definition, 0x4E, 0);
    insertCatalogRow(int32_t(page), int32_t(kTablesContainer), definition.name, 1, 0, Bytes{0x06, 0xEA}, nowAsJetDate());
    db_.reloadCatalog();
}

void WriteSession::dropTable(std::string_view table) {
    TableState& t = state(table);
    if (t.def.tableType != 0x4E)
        throw JetError(JetErrc::Constraint, db_.path(), "'" + t.def.name + "' is a system table and cannot be dropped");
    TableState& cat = state(Catalog::kCatalogTable);
    requireKeyable(cat, "remove a table from");
    auto def = std::make_shared<const TableDef>(cat.def);
    std::optional<RowId> row;
    {
        TableCursor cursor = db_.scan(def);
        size_t idColumn = 0;
        for (size_t i = 0; i < cat.def.columns.size(); ++i)
            if (equalsIgnoreCase(cat.def.columns[i].name, "Id")) idColumn = i;
        while (cursor.next()) {
            const Value& v = cursor.value(idColumn);
            if (std::holds_alternative<int32_t>(v) && uint32_t(std::get<int32_t>(v)) == t.def.tdefPage) row = cursor.rowId();
        }
    }
    if (!row) throwCorrupt(db_.path(), "table '" + t.def.name + "' has no catalog row");
    deleteRow(Catalog::kCatalogTable, *row);
    // Its definition, data, index and long-value pages are free again; a
    // long-value page another table's maps also list keeps its values.
    std::set<uint32_t> longValuePages;
    for (const auto& [column, pages] : t.longValuePages) longValuePages.insert(pages.begin(), pages.end());
    if (!longValuePages.empty())
        for (uint32_t p : longValuePagesOfOtherTables(t.def.tdefPage)) longValuePages.erase(p);
    for (uint32_t p : longValuePages) releasePage(p);
    for (uint32_t p : t.tdefPages) releasePage(p);
    for (uint32_t p : t.pages) releasePage(p);
    for (const IndexState& ix : t.indexes)
        for (uint32_t p : ix.oldPages) releasePage(p);
    t.dropped = true;
    structureChanged_ = true;
    db_.forgetDefinitions();
    db_.reloadCatalog();
}

void WriteSession::bootstrapSystemTables(double created) {
    using CT = ColumnType;
    auto col = [](const char* n, CT t, uint16_t size = 0) { return ColumnSpec{n, t, size, false, false, 18, 0}; };
    TableSpec objects{"MSysObjects",
                      {col("Id", CT::Long), col("ParentId", CT::Long), col("Name", CT::Text, 255), col("Type", CT::Integer),
                       col("DateCreate", CT::DateTime), col("DateUpdate", CT::DateTime), col("Owner", CT::Binary, 510),
                       col("Flags", CT::Long), col("Database", CT::Memo), col("Connect", CT::Memo),
                       col("ForeignName", CT::Text, 255), col("RmtInfoShort", CT::Binary, 510), col("RmtInfoLong", CT::Ole),
                       col("Lv", CT::Ole), col("LvProp", CT::Ole), col("LvModule", CT::Ole), col("LvExtra", CT::Ole)},
                      {{"ParentIdName", {{"ParentId", true}, {"Name", true}}, true, false},
                       {"Id", {{"Id", true}}, false, true}}};
    TableSpec aces{"MSysACEs",
                   {col("ObjectId", CT::Long), col("SID", CT::Binary, 510), col("ACM", CT::Long), col("FInheritable", CT::Boolean)},
                   {{"ObjectId", {{"ObjectId", true}}, false, false}}};
    TableSpec queries{"MSysQueries",
                      {col("ObjectId", CT::Long), col("Attribute", CT::Byte), col("Order", CT::Binary, 510),
                       col("Name1", CT::Text, 255), col("Name2", CT::Text, 255), col("Expression", CT::Memo),
                       col("Flag", CT::Integer), col("LvExtra", CT::Long)},
                      {{"ObjectIdAttribute", {{"ObjectId", true}, {"Attribute", true}, {"Order", true}}, false, false}}};
    TableSpec relationships{"MSysRelationships",
                            {col("szRelationship", CT::Text, 255), col("grbit", CT::Long), col("ccolumn", CT::Long),
                             col("icolumn", CT::Long), col("szObject", CT::Text, 255), col("szColumn", CT::Text, 255),
                             col("szReferencedObject", CT::Text, 255), col("szReferencedColumn", CT::Text, 255)},
                            {{"szObject", {{"szObject", true}}, false, false},
                             {"szReferencedObject", {{"szReferencedObject", true}}, false, false},
                             {"szRelationship", {{"szRelationship", true}}, false, false}}};
    for (uint32_t p = 2; p <= 5; ++p) file_.mutablePage(p);
    uint32_t page = 2;
    for (const TableSpec* definition : {&objects, &aces, &queries, &relationships}) buildTable(*definition, 0x53, page++);
    db_.reloadCatalog();

    const Bytes engine{0x06, 0xEA}, admins{0x07, 0xE8}, users{0x06, 0xED}, creator{0x06, 0xE8};
    const int32_t tables = int32_t(kTablesContainer), databases = 0x0F000002, relationshipsContainer = 0x0F000003;
    const int32_t root = 0x0F000000, msysDb = 0x10000000;
    const uint32_t system = 0x80000000u;
    insertCatalogRow(tables, root, "Tables", 3, system, engine, created);
    insertCatalogRow(databases, root, "Databases", 3, system, engine, created);
    insertCatalogRow(relationshipsContainer, root, "Relationships", 3, system, engine, created);
    insertCatalogRow(msysDb, databases, "MSysDb", 2, system, admins, created);
    insertCatalogRow(2, tables, "MSysObjects", 1, system, engine, created);
    insertCatalogRow(3, tables, "MSysACEs", 1, system, engine, created);
    insertCatalogRow(4, tables, "MSysQueries", 1, system, engine, created);
    insertCatalogRow(5, tables, "MSysRelationships", 1, system, engine, created);

    db_.reloadCatalog();
    struct Ace {
        int32_t object;
        Bytes sid;
        int32_t acm;
        bool inheritable;
    };
    const Ace acl[] = {
        {2, admins, 393216, false}, {3, admins, 393216, false}, {4, admins, 393216, false}, {5, admins, 917504, false},
        {tables, users, 983294, true}, {tables, admins, 393217, false}, {relationshipsContainer, users, 983294, true},
        {relationshipsContainer, admins, 393217, false}, {databases, admins, 393216, false}, {msysDb, admins, 393230, false},
        {msysDb, creator, 14, false}, {4, creator, 20, false}, {5, creator, 20, false}, {2, creator, 20, false},
        {tables, creator, 1048319, true}, {relationshipsContainer, creator, 1048575, true},
    };
    for (const Ace& a : acl) insertRow("MSysACEs", {a.object, a.sid, a.acm, a.inheritable});
}

}  // namespace jet
