#include "jet/TableCursor.h"

#include <string>

#include "jet/JetError.h"
#include "jet/PageFile.h"
#include "jet/UsageMap.h"

namespace jet {

namespace {
constexpr int kMaxMoveHops = 8;
}

TableCursor::TableCursor(PageFile& file, const Layout& layout, const TextCodec& codec,
                         std::shared_ptr<const TableDef> table)
    : file_(file), layout_(layout), table_(std::move(table)), decoder_(file, layout, codec, *table_) {}

bool TableCursor::loadNextPage() {
    if (!pagesRead_) {
        pages_ = readUsageMap(file_, layout_, RowId::fromPointer(table_->usedPages), "table '" + table_->name + "'");
        pagesRead_ = true;
    }
    while (pageIndex_ < pages_.size()) {
        Page p = file_.page(pages_[pageIndex_++]);
        // A usage map may still mark pages the table gave up; only its own data pages count.
        if (!p.is(PageType::Data) || p.u32(4) != table_->tdefPage) continue;
        page_.emplace(std::move(p), layout_);
        slot_ = 0;
        return true;
    }
    page_.reset();
    return false;
}

bool TableCursor::next() {
    for (;;) {
        if (!page_ || slot_ >= page_->rowCount()) {
            if (!loadNextPage()) return false;
            continue;
        }
        uint16_t i = slot_++;
        RowSlot s = page_->slot(i);
        if (s.deleted) continue;
        rowId_ = RowId{page_->page().number(), static_cast<uint8_t>(i)};
        row_ = RowRef{page_->page(), s, page_->rowBytes(s)};
        for (int hop = 0; row_.slot.moved && !row_.slot.deleted; ++hop) {
            if (hop == kMaxMoveHops)
                row_.page.corrupt("row " + std::to_string(i) + " of table '" + table_->name + "' is moved more than " +
                                  std::to_string(kMaxMoveHops) + " times");
            RowId target = RowId::fromPointer(row_.bytes.u32(0));
            row_ = locateRow(file_, layout_, target, "a moved row of table '" + table_->name + "'");
        }
        decoder_.decode(row_.bytes, values_);
        return true;
    }
}

}  // namespace jet
