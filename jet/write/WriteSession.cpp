// WriteSession: starting, committing and rolling back a write transaction,
// the pages it takes and gives back, the tables it loads, and the usage
// maps and global map it keeps.
#include "jet/write/WriteSession.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>

#include "jet/Bytes.h"
#include "jet/Catalog.h"
#include "jet/CatalogProperties.h"
#include "jet/Database.h"
#include "jet/DataPage.h"
#include "jet/write/DataPageWriter.h"
#include "jet/JetError.h"
#include "jet/LongValue.h"
#include "jet/RowKeys.h"
#include "jet/write/TdefWriter.h"
#include "jet/UsageMap.h"
#include "jet/write/UsageMapWriter.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/Pager.h"

namespace jet {

namespace {

// Tables with at least this many rows when first written have their indexes
// patched rather than laid out whole at each commit.
constexpr uint32_t kPatchFromRows = 1000;

}  // namespace

WriteSession::WriteSession(Database& db) : db_(db), file_(db.file()) {
    if (isJet3(db.version()))
        throw JetError(JetErrc::ReadOnly, db.path(),
                       versionName(db.version()) + " files are read-only here; Jet 4 and ACE files are written");
    if (!db.pager_ || db.pager_->options().mode == journal::OpenMode::ReadOnly)
        throw JetError(JetErrc::ReadOnly, db.path(), "the database was opened read-only");
    if (db.session_) throw JetError(JetErrc::Busy, db.path(), "a write transaction is already open on this database");
    try {
        db.pager_->begin();
    } catch (const journal::JournalError& e) {
        rethrowAsJetError(e);
    }
    db.refreshIfChanged();
    db.session_ = this;
    // The tables the last commit of this Database wrote, as it left them.
    if (db.written_) {
        tables_ = std::move(static_cast<WrittenTables&>(*db.written_).tables);
        db.written_.reset();
    }
    // The global usage map marks the pages free for reuse.
    try {
        if (file_.pageCount() > 2 && file_.page(1).is(PageType::Data))
            for (uint32_t p : readGlobalUsageMap(file_, db.layout()))
                if (p >= 2) freePages_.insert(p);
    } catch (const JetError&) {
        freePages_.clear();
    }
    // A damaged map may call a table's definition free; reusing it would
    // overwrite the table, so those pages are never taken.
    for (const CatalogEntry& e : db.catalog().entries())
        if (e.isTable()) freePages_.erase(e.tdefPage());
    freePages_.erase(Catalog::kCatalogPage);
}

WriteSession::~WriteSession() {
    rollback();
}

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
        if (auto s = std::get_if<std::string>(&v))
            bytes += 2 * s->size();
        else if (auto b = std::get_if<Bytes>(&v))
            bytes += b->size();
    }
    reservePages(bytes / (file_.pageSize() - 64) + 4);
}

void WriteSession::reservePages(uint64_t pages) {
    // A write that fails halfway would leave part of it behind, so one that
    // might not fit is refused before it changes anything.
    const uint64_t limit = db_.pager_->options().maxFileSize;
    const uint64_t growth = pages > freePages_.size() ? pages - freePages_.size() : 0;
    if ((uint64_t(file_.pageCount()) + growth) * file_.pageSize() > limit)
        throw JetError(
            JetErrc::FileFull, db_.path(),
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
    if (uint64_t(n + 1) * file_.pageSize() > db_.pager_->options().maxFileSize)
        reservePages(uint64_t(freePages_.size()) + 1);
    file_.mutablePage(n);
    return n;
}

void WriteSession::releasePage(uint32_t page) {
    if (page < 2 || page >= file_.pageCount()) return;
    std::vector<uint8_t>& img = file_.mutablePage(page);
    std::fill(img.begin(), img.end(), 0);
    freePages_.insert(page);
}

TableDef WriteSession::readDefinition(uint32_t tdefPage, const std::string& name) {
    TableDef def = TableDef::read(file_, db_.layout(), db_.codec(), tdefPage, name);
    // A calculated column's result type and expression live in the table's
    // properties, as for the Database's readers.
    if (std::any_of(def.columns.begin(), def.columns.end(), [](const Column& c) { return c.calculated(); }))
        def.applyProperties(readTableProperties(db_, name));
    return def;
}

WriteSession::TableState& WriteSession::load(uint32_t tdefPage, const std::string& name) {
    auto it = tables_.find(tdefPage);
    if (it != tables_.end()) return it->second;
    TableState t;
    t.def = readDefinition(tdefPage, name);
    t.storedDefinition = definitionBytes(tdefPage, name, t.tdefPages);
    t.longValueMaps = readLongValueMaps(t.storedDefinition, t.def);
    t.encodedWhenRead = encodeTableDef(t.def, t.longValueMaps);
    // Each set read from its map is marked written when the map lists
    // exactly it, so the first commit patches the map instead of writing it.
    auto readMap = [&](uint32_t rowPointer, const std::string& owner) {
        std::vector<uint32_t> pages = readUsageMap(file_, db_.layout(), RowId::fromPointer(rowPointer), owner);
        return std::set<uint32_t>(pages.begin(), pages.end());
    };
    auto asRead = [](std::set<uint32_t> pages) {
        PageSet set(std::move(pages));
        set.markWritten();
        return set;
    };
    const std::string owner = "table '" + name + "'";
    t.pages = asRead(readMap(t.def.usedPages, owner));
    // Pages with room are only a hint: a free map that cannot be read is no loss.
    try {
        const std::set<uint32_t> listed = readMap(t.def.freePages, owner);
        for (uint32_t p : listed)
            if (t.pages.count(p)) t.room.insert(p);
        t.freeMap = PageSet(t.room);
        if (t.room.size() == listed.size()) t.freeMap.markWritten();
    } catch (const JetError&) {
    }
    for (const LongValueMaps& m : t.longValueMaps) {
        t.longValuePages[m.columnNumber] = asRead(readMap(m.usedPages, owner));
        try {
            t.longValueRoom[m.columnNumber] = readMap(m.freePages, owner);
            t.longValueFreeMap[m.columnNumber] = asRead(t.longValueRoom[m.columnNumber]);
        } catch (const JetError&) {
        }
    }
    if (!t.pages.empty()) t.insertPage = *t.pages.rbegin();
    t.indexes.resize(t.def.realIndexes.size());
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r)
        t.indexes[r].oldPages = asRead(readMap(t.def.realIndexes[r].usedPages, "an index of table '" + name + "'"));
    // Small tables take their index entries from the rows themselves, so a
    // stale index is mended on the next write; large ones are patched.
    if (patchesIndexes(t)) {
        for (IndexState& ix : t.indexes) ix.complete = false;
    } else if (std::all_of(t.def.realIndexes.begin(), t.def.realIndexes.end(),
                           [&](const RealIndex& r) { return keys::unkeyableColumn(t.def, r, db_.header()).empty(); })) {
        for (size_t r = 0; r < t.def.realIndexes.size(); ++r) t.indexes[r].entries = entriesFromRows(t, r);
    }
    requireOwnPages(t, name);
    return tables_.emplace(tdefPage, std::move(t)).first->second;
}

bool WriteSession::patchesIndexes(const TableState& t) const {
    if (t.def.realIndexes.empty() || t.def.rowCount < kPatchFromRows) return false;
    return std::all_of(t.def.realIndexes.begin(), t.def.realIndexes.end(), [&](const RealIndex& r) {
        return r.rootPage != 0 && keys::unkeyableColumn(t.def, r, db_.header()).empty();
    });
}

void WriteSession::requireOwnPages(TableState& t, const std::string& name) {
    // Pages the maps list are written in place; one that is not what the map
    // says (another table's, or not a data page at all) is refused before
    // the first change, so the write cannot spread the damage. Data pages
    // are checked where a row is placed or read for a change (requireDataPageOf);
    // here the page rows go to next, and the pages an index written out
    // whole takes over.
    auto refuse = [&](uint32_t p, const std::string& what) {
        throwCorrupt(db_.path(), "the usage maps of table '" + name + "' list page " + std::to_string(p) +
                                     ", which is not " + what +
                                     "; the table is not written until the file is repaired");
    };
    auto isInFile = [&](uint32_t p) { return p >= 2 && p < file_.pageCount(); };
    if (!t.pages.empty()) requireDataPageOf(t, *t.pages.rbegin());
    const std::set<uint32_t> own(t.tdefPages.begin(), t.tdefPages.end());
    for (uint32_t p : own)
        if (t.pages.count(p)) refuse(p, "a page apart from the table's definition");
    for (const IndexState& ix : t.indexes) {
        if (!ix.complete) continue;
        for (uint32_t p : ix.oldPages) {
            if (!isInFile(p)) refuse(p, "in the file");
            Page page = file_.page(p);
            if (!page.is(PageType::IndexNode) && !page.is(PageType::IndexLeaf)) refuse(p, "an index page");
        }
    }
}

void WriteSession::requireDataPageOf(const TableState& t, uint32_t page) {
    const bool inFile = page >= 2 && page < file_.pageCount();
    if (inFile) {
        Page p = file_.page(page);
        if (p.is(PageType::Data) && p.u32(kDataOwner) == t.def.tdefPage) return;
    }
    throwCorrupt(db_.path(), "the usage map of table '" + t.def.name + "' lists page " + std::to_string(page) +
                                 (inFile ? ", which is not a data page of the table" : ", outside the file") +
                                 "; the table is not written until the file is repaired");
}

std::vector<uint8_t> WriteSession::definitionBytes(uint32_t tdefPage, const std::string& name,
                                                   std::vector<uint32_t>& pages) {
    // The chain is checked before anything is written over it: a
    // continuation must be a definition page of the file, met once, and not
    // the start of another table's definition (a damaged link would have the
    // commit write this table's definition over that one).
    std::set<uint32_t> otherDefinitions;
    for (const CatalogEntry& e : db_.catalog().entries())
        if (e.isTable() && e.tdefPage() != tdefPage) otherDefinitions.insert(e.tdefPage());
    if (tdefPage != Catalog::kCatalogPage) otherDefinitions.insert(Catalog::kCatalogPage);
    std::vector<uint8_t> bytes;
    for (uint32_t p = tdefPage; p != 0;) {
        const std::string at = "the definition of table '" + name + "' ";
        if (p < 2 || p >= file_.pageCount())
            throwCorrupt(db_.path(), at + "continues on page " + std::to_string(p) + ", outside the file");
        if (std::find(pages.begin(), pages.end(), p) != pages.end())
            throwCorrupt(db_.path(), at + "returns to page " + std::to_string(p) + " (its page links form a loop)");
        if (!pages.empty() && otherDefinitions.count(p))
            throwCorrupt(db_.path(),
                         at + "continues on page " + std::to_string(p) + ", the start of another table's definition");
        pages.push_back(p);
        Page pg = file_.page(p);
        if (!pg.is(PageType::TableDef))
            throwCorrupt(db_.path(),
                         at + "continues on page " + std::to_string(p) + ", which is not a definition page");
        size_t from = pages.size() == 1 ? 0 : kTdefContinuationHeader;
        bytes.insert(bytes.end(), pg.data() + from, pg.data() + pg.size());
        p = pg.u32(kTdefNextPage);
        if (pages.size() > kMaxTdefPages)
            throwCorrupt(db_.path(), "the definition of table '" + name + "' does not end");
    }
    return bytes;
}

WriteSession::TableState& WriteSession::state(std::string_view table) {
    const CatalogEntry* e = db_.catalog().findTable(table);
    if (!e && equalsIgnoreCase(table, Catalog::kCatalogTable))
        return load(Catalog::kCatalogPage, Catalog::kCatalogTable);
    if (!e) throw JetError(JetErrc::NotFound, db_.path(), "no table named '" + std::string(table) + "'");
    TableState& t = load(e->tdefPage(), e->name);
    if (t.dropped) throw JetError(JetErrc::NotFound, db_.path(), "no table named '" + std::string(table) + "'");
    return t;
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

bool WriteSession::setUsageMapBit(uint32_t rowPointer, uint32_t page, bool listed) {
    RowId at = RowId::fromPointer(rowPointer);
    RowRef ref = locateRow(file_, db_.layout(), at, "a usage map");
    if (ref.bytes.size() != kUsageMapRowSize) return false;
    // Only a page whose bit changes is taken into the transaction.
    auto setBit = [&](uint32_t mapPage, size_t byte, uint32_t bit) {
        const uint8_t mask = uint8_t(1u << bit);
        if (bool(file_.page(mapPage).data()[byte] & mask) == listed) return;
        std::vector<uint8_t>& image = file_.mutablePage(mapPage);
        image[byte] = listed ? uint8_t(image[byte] | mask) : uint8_t(image[byte] & ~mask);
    };
    if (ref.bytes.u8(0) == kUsageMapInline) {
        const uint32_t start = ref.bytes.u32(1);
        const uint32_t span = uint32_t(kUsageMapRowSize - kUsageMapInlineBitmap) * 8;
        // A page outside the window is not listed: there is nothing to clear.
        if (page < start || page - start >= span) return !listed;
        setBit(at.page, ref.slot.start + kUsageMapInlineBitmap + (page - start) / 8, (page - start) % 8);
        return true;
    }
    if (ref.bytes.u8(0) != kUsageMapPageList) return false;
    const uint32_t perPage = (file_.pageSize() - kUsageMapPageHeader) * 8;
    const uint32_t k = page / perPage;
    const uint32_t mapPage = k < (kUsageMapRowSize - 1) / 4 ? ref.bytes.u32(1 + 4 * k) : 0;
    // A stretch without a bitmap page lists none of its pages.
    if (mapPage == 0) return !listed;
    if (mapPage >= file_.pageCount() || !file_.page(mapPage).is(PageType::UsageMap)) return false;
    const uint32_t bit = page - k * perPage;
    setBit(mapPage, kUsageMapPageHeader + bit / 8, bit % 8);
    return true;
}

void WriteSession::addToUsageMap(uint32_t rowPointer, uint32_t page, const PageSet& pages) {
    // Most new pages fall inside what the map already covers: set one bit.
    if (!setUsageMapBit(rowPointer, page, true)) writeUsageMap(rowPointer, pages.pages());
}

void WriteSession::writeUsageMap(uint32_t rowPointer, PageSet& pages) {
    if (pages.unchanged()) return;
    bool patched = !pages.wholeChanged();
    for (auto it = pages.added().begin(); patched && it != pages.added().end(); ++it)
        patched = setUsageMapBit(rowPointer, *it, true);
    for (auto it = pages.removed().begin(); patched && it != pages.removed().end(); ++it)
        patched = setUsageMapBit(rowPointer, *it, false);
    if (!patched) writeUsageMap(rowPointer, pages.pages());
    pages.markWritten();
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

void WriteSession::flushTable(TableState& t) {
    for (size_t r = 0; r < t.def.realIndexes.size(); ++r) writeIndex(t, r);
    updateFreeMap(t.freeMap, t.pages);
    writeUsageMap(t.def.usedPages, t.pages);
    writeUsageMap(t.def.freePages, t.freeMap);
    for (const LongValueMaps& m : t.longValueMaps) {
        PageSet& owned = t.longValuePages[m.columnNumber];
        PageSet& listed = t.longValueFreeMap[m.columnNumber];
        updateFreeMap(listed, owned);
        writeUsageMap(m.usedPages, owned);
        writeUsageMap(m.freePages, listed);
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

void WriteSession::updateFreeMap(PageSet& listed, const PageSet& owned) {
    if (owned.wholeChanged()) {
        for (auto it = listed.begin(); it != listed.end();) it = owned.count(*it) ? std::next(it) : listed.erase(it);
    } else {
        for (uint32_t p : owned.removed()) listed.erase(p);
    }
    // Only the pages this transaction changed can have gained or lost room;
    // the others stay as the map had them, so no page is read to know.
    for (const auto& [n, image] : file_.shadowPages()) {
        if (!owned.count(n)) continue;
        if (get16(image->data() + kDataFreeSpace) >= kRoomWorthListing)
            listed.insert(n);
        else
            listed.erase(n);
    }
}

void WriteSession::keepTablesForNextTransaction() {
    // A change of structure (tables made or dropped) starts the next
    // transaction afresh; otherwise each written table's definition is read
    // back from the pages just committed, as load() would read it.
    if (structureChanged_) return;
    auto kept = std::make_unique<WrittenTables>();
    for (auto& [page, t] : tables_) {
        if (t.dropped) return;
        const std::string name = t.def.name;
        t.def = readDefinition(page, name);
        t.tdefPages.clear();
        t.storedDefinition = definitionBytes(page, name, t.tdefPages);
        t.longValueMaps = readLongValueMaps(t.storedDefinition, t.def);
        t.encodedWhenRead = encodeTableDef(t.def, t.longValueMaps);
        // The definition just read serves the Database's readers too.
        if (t.changed) db_.tables_[page] = std::make_shared<const TableDef>(t.def);
        // A table that has grown large has its indexes patched from now on,
        // as it would if it were read afresh: the trees just written hold
        // exactly the entries kept, so nothing is pending.
        if (patchesIndexes(t))
            for (IndexState& ix : t.indexes)
                if (ix.complete) {
                    ix.complete = false;
                    ix.entries.clear();
                }
        t.changed = false;
        kept->tables.emplace(page, std::move(t));
    }
    db_.written_ = std::move(kept);
}

void WriteSession::writeGlobalMap() {
    // Page 1 row 0 marks the pages free for reuse: those released and not
    // taken again, and, when the map is a window that reaches past the end
    // of the file, every page from the end to the end of the window. The
    // row keeps its size: Access makes it longer than other maps (a wider
    // window), and its bits past the end of the file must still be cleared
    // as the file grows into them.
    RowRef ref = locateRow(file_, db_.layout(), RowId{1, 0}, "the global usage map");
    const size_t rowSize = ref.bytes.size();
    if (rowSize < kUsageMapRowSize) return;
    std::vector<uint8_t> oldRow(ref.bytes.data(), ref.bytes.data() + rowSize);
    const uint32_t span = uint32_t(rowSize - kUsageMapInlineBitmap) * 8;
    const uint32_t end = file_.pageCount();
    uint32_t start = ref.bytes.u8(0) == kUsageMapInline ? ref.bytes.u32(1) : 0;
    if (!freePages_.empty() && (*freePages_.begin() < start || *freePages_.rbegin() >= start + span))
        start = *freePages_.begin() & ~7u;
    std::vector<uint8_t> row(rowSize, 0);
    if (freePages_.empty() || *freePages_.rbegin() < start + span) {
        put32(&row[1], start);
        for (uint32_t p : freePages_) row[kUsageMapInlineBitmap + (p - start) / 8] |= uint8_t(1u << ((p - start) % 8));
        for (uint32_t p = std::max(start, end); p < start + span; ++p)
            row[kUsageMapInlineBitmap + (p - start) / 8] |= uint8_t(1u << ((p - start) % 8));
    } else {
        EncodedUsageMap m = encodeUsageMap(freePages_, oldRow, file_.pageSize(), [&] { return appendPage(); });
        for (auto& [n, img] : m.bitmapPages) file_.mutablePage(n) = img;
        std::copy(m.row.begin(), m.row.end(), row.begin());
    }
    std::vector<uint8_t>& page = file_.mutablePage(1);
    std::memcpy(&page[ref.slot.start], row.data(), row.size());
}

void WriteSession::flush() {
    if (db_.session_ != this) throw JetError(JetErrc::Io, db_.path(), "the write transaction is no longer open");
    requireUsable("flush");
    for (auto& [page, t] : tables_) {
        if (!t.changed || t.dropped) continue;
        // Writing a table's state again is harmless: patched indexes have
        // nothing pending after, whole ones are laid out from their entries,
        // maps and the definition from the sets they describe.
        flushTable(t);
        db_.forgetDefinition(page);
    }
}

void WriteSession::commit() {
    if (db_.session_ != this) throw JetError(JetErrc::Io, db_.path(), "the write transaction is no longer open");
    requireUsable("commit");
    bool catalogChanged = false;
    try {
        for (auto& [page, t] : tables_)
            if (t.changed && !t.dropped) flushTable(t);
        if (file_.pageCount() > 1 && (!tables_.empty() || structureChanged_)) writeGlobalMap();
        // What is about to be committed must still open: the catalog reads
        // back from the new pages, or nothing is written. A commit that
        // changes none of the pages the catalog is read from cannot change
        // what it reads.
        if (touchesCatalog()) {
            catalogChanged = true;
            try {
                Catalog::read(file_, db_.layout(), db_.codec());
            } catch (const JetError& e) {
                throw JetError(JetErrc::Corrupt, db_.path(),
                               "the write was refused: it would leave the catalog unreadable (" + e.detail() + ")");
            }
        }
        journal::Pager& pager = *db_.pager_;
        // Pages rewritten with the bytes they had are neither journalled nor written.
        const uint32_t pagesInFile = uint32_t(file_.fileSize() / file_.pageSize());
        uint64_t journalled = 0;
        for (const auto& [n, img] : file_.shadowPages()) {
            if (!file_.shadowDiffers(n)) continue;
            pager.writePage(n, file_.diskImage(n, *img));
            file_.countWrite(n, *img);
            if (n < pagesInFile) ++journalled;
        }
        file_.countJournal(journalled);
        // The file's stamp is taken before the locks go, so a commit of
        // another process right after this one is noticed by the next read.
        pager.commit([this] { db_.noteOwnCommit(); });
    } catch (const journal::JournalError& e) {
        rollback();
        rethrowAsJetError(e);
    } catch (...) {
        rollback();
        throw;
    }
    file_.endShadow(true);
    db_.session_ = nullptr;
    if (catalogChanged) {
        db_.forgetDefinitions();
        db_.reloadCatalog();
    } else {
        for (const auto& [page, t] : tables_)
            if (t.changed) db_.forgetDefinition(page);
    }
    // The commit stands whatever happens here: a table that cannot be kept
    // is read again by the next transaction.
    try {
        keepTablesForNextTransaction();
    } catch (const JetError&) {
        db_.written_.reset();
        db_.forgetDefinitions();
    }
}

bool WriteSession::touchesCatalog() const {
    if (structureChanged_) return true;
    for (const auto& [n, image] : file_.shadowPages())
        if (file_.shadowDiffers(n) && (db_.catalogPages_.count(n) || pageKindOf(n, *image) == PageKind::Catalog))
            return true;
    return false;
}

}  // namespace jet
