// WriteSession: memo and OLE values stored on long-value pages, and their
// pages given back when no row refers to them any more.
#include "jet/write/WriteSession.h"

#include <algorithm>

#include "jet/Bytes.h"
#include "jet/Catalog.h"
#include "jet/write/DataPageWriter.h"
#include "jet/Database.h"
#include "jet/LongValue.h"
#include "jet/RowDecoder.h"
#include "jet/write/TdefWriter.h"
#include "jet/UsageMap.h"

namespace jet {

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
                bool lval = p.is(PageType::Data) && p.u32(kDataOwner) == kLongValueOwner &&
                            p.u16(kRowCountAt) < kMaxRowsPerPage;
                if (lval && p.u16(kDataFreeSpace) >= row.size() + 2) {
                    page = *it;
                } else if (!lval || p.u16(kDataFreeSpace) < kRoomWorthListing) {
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
        put32(ref.data(), uint32_t(data.size()) | kLongValueSingleRow);
        put32(ref.data() + 4, at.pointer());
        return ref;
    }
    // A chain: written back to front so each row knows its successor.
    RowId next{};
    size_t chunks = (data.size() + maxChunk - 1) / maxChunk;
    for (size_t i = chunks; i-- > 0;) {
        size_t from = i * maxChunk, len = std::min(maxChunk, data.size() - from);
        std::vector<uint8_t> row(4 + len);
        put32(row.data(), next.pointer());
        std::copy_n(data.begin() + long(from), len, row.begin() + 4);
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
        if (lengthAndFlags & kLongValueInline) continue;  // the bytes are in the row itself
        if (lengthAndFlags & kLongValueSingleRow) {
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
        if (!file_.page(page).is(PageType::Data) || file_.page(page).u32(kDataOwner) != kLongValueOwner) continue;
        std::vector<uint8_t>& p = file_.mutablePage(page);
        auto images = slotsOf(p);
        for (uint8_t s : slots) {
            if (s >= images.size()) continue;
            images[s].bytes.clear();
            images[s].flags = kSlotDeleted;
        }
        // A long-value page whose every row is gone starts afresh, so a
        // whole-page piece of a chain fits it again.
        bool empty = std::all_of(images.begin(), images.end(),
                                 [](const SlotImage& i) { return (i.flags & kSlotDeleted) && i.bytes.empty(); });
        if (empty)
            initDataPage(p, kLongValueOwner);
        else
            repack(p, images);
    }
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
            for (uint32_t p :
                 readUsageMap(file_, db_.layout(), RowId::fromPointer(m.usedPages), "table '" + name + "'"))
                listed.insert(p);
    };
    take(Catalog::kCatalogPage, Catalog::kCatalogTable);
    for (const CatalogEntry& e : db_.catalog().entries())
        if (e.isTable() && e.tdefPage() != Catalog::kCatalogPage) take(e.tdefPage(), e.name);
    return listed;
}

}  // namespace jet
