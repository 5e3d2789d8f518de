// DataPage: the row slots of a data page (type 0x01), and rows by pointer.
//
// A data page lists its rows' start offsets after the header; rows are laid
// out from the end of the page downwards, so a row ends where the previous
// slot's row starts (or at the end of the page). The two high bits of a slot
// mark a deleted row (0x8000) and a row moved elsewhere (0x4000, its bytes
// are then a 4-byte row pointer). slot() validates offsets before any row is
// read. Long-value (LVAL) pages share this layout.
#pragma once

#include <cstdint>
#include <string_view>

#include "jet/Format.h"
#include "jet/PageFile.h"
#include "jet/RowId.h"

namespace jet {

// A row slot: the row's start offset in the low 13 bits, and two flags.
constexpr uint16_t kSlotDeleted = 0x8000;
constexpr uint16_t kSlotMoved = 0x4000;
constexpr uint16_t kSlotOffsetMask = 0x1FFF;
// Header fields of a data page common to every version: the bytes free
// (u16) and the definition page of the table that owns the rows (u32).
constexpr uint32_t kDataFreeSpace = 2;
constexpr uint32_t kDataOwner = 4;

struct RowSlot {
    bool deleted = false;
    bool moved = false;
    uint16_t start = 0;
    uint16_t end = 0;
};

class DataPage {
public:
    // Throws Corrupt unless `page` is a data page with a plausible slot count.
    DataPage(Page page, const Layout& layout);

    const Page& page() const { return page_; }
    uint16_t rowCount() const { return count_; }
    uint32_t tableDefPage() const { return page_.u32(kDataOwner); }

    // Slot i with validated bounds (bounds of deleted slots are not checked).
    RowSlot slot(uint16_t i) const;
    ByteView rowBytes(const RowSlot& s) const { return page_.sub(s.start, s.end - s.start, "row"); }

private:
    Page page_;
    const Layout* layout_;
    uint16_t count_;
};

// The row a 4-byte row pointer names, with the page that holds it.
struct RowRef {
    Page page;
    RowSlot slot;
    ByteView bytes;
};

RowRef locateRow(PageFile& file, const Layout& layout, RowId id, std::string_view what);

}  // namespace jet
