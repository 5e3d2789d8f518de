#include "jet/DataPage.h"

#include <string>

#include "jet/JetError.h"

namespace jet {

DataPage::DataPage(Page page, const Layout& layout) : page_(std::move(page)), layout_(&layout) {
    if (!page_.is(PageType::Data))
        page_.corrupt("expected a data page, found page type " + std::to_string(page_.typeByte()));
    count_ = page_.u16(layout.dataRowCount);
    if (layout.dataFirstSlot + 2u * count_ > page_.size())
        page_.corrupt("claims " + std::to_string(count_) + " rows, more than a page can hold");
}

RowSlot DataPage::slot(uint16_t i) const {
    if (i >= count_)
        page_.corrupt("row " + std::to_string(i) + " does not exist (" + std::to_string(count_) + " rows)");
    uint16_t raw = page_.u16(layout_->dataFirstSlot + 2u * i);
    RowSlot s;
    s.deleted = raw & kSlotDeleted;
    s.moved = raw & kSlotMoved;
    s.start = raw & kSlotOffsetMask;
    s.end = i == 0 ? static_cast<uint16_t>(page_.size())
                   : (page_.u16(layout_->dataFirstSlot + 2u * (i - 1)) & kSlotOffsetMask);
    if (s.deleted) return s;
    uint32_t slotsEnd = layout_->dataFirstSlot + 2u * count_;
    if (s.start < slotsEnd || s.start >= s.end || s.end > page_.size())
        page_.corrupt("row " + std::to_string(i) + " has impossible bounds " + std::to_string(s.start) + ".." +
                      std::to_string(s.end));
    return s;
}

RowRef locateRow(PageFile& file, const Layout& layout, RowId id, std::string_view what) {
    Page p = file.page(id.page);
    if (!p.is(PageType::Data))
        p.corrupt(std::string(what) + " points to page " + std::to_string(id.page) + ", which is not a data page");
    DataPage dp(p, layout);
    if (id.row >= dp.rowCount())
        p.corrupt(std::string(what) + " points to row " + std::to_string(id.row) + " of " +
                  std::to_string(dp.rowCount()));
    RowSlot s = dp.slot(id.row);
    if (s.deleted) {
        // A moved row's target and old long-value rows carry the deleted flag; their bounds still matter.
        uint32_t slotsEnd = layout.dataFirstSlot + 2u * dp.rowCount();
        if (s.start < slotsEnd || s.start >= s.end || s.end > p.size())
            p.corrupt(std::string(what) + " points to row " + std::to_string(id.row) + " with impossible bounds");
    }
    ByteView bytes = p.sub(s.start, s.end - s.start, "row");
    return {std::move(p), s, bytes};
}

}  // namespace jet
