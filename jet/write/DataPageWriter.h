// DataPageWriter: row slots and page packing of the Jet 4 data pages the
// writer changes (rows of tables, long values, usage maps).
//
// Works on page images in memory. A page keeps the layout the reader
// expects (jet/DataPage.h): header, one slot a row, rows packed from the
// end of the page down, in slot order. appendRow needs the room fits()
// promises; repack lays a page out again from its slots and fails, changing
// nothing, when they do not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jet/DataPage.h"

namespace jet {

// Jet 4 data pages, the only ones written: the row count (u16), the first
// slot, and the most rows a page's slots may number.
constexpr uint32_t kRowCountAt = 12;
constexpr uint32_t kHeaderSize = 14;  // data page header up to the first slot
constexpr uint16_t kMaxRowsPerPage = 255;
constexpr size_t kMaxRowSize = 4096 - kHeaderSize - 2;
// Free-space maps list pages with at least this many bytes free.
constexpr uint16_t kRoomWorthListing = 64;

// An empty data page of `owner` (a definition page, or kLongValueOwner).
void initDataPage(std::vector<uint8_t>& p, uint32_t owner);
uint16_t freeSpace(const std::vector<uint8_t>& p);
uint16_t rowCountOf(const std::vector<uint8_t>& p);
// Appends a row with its slot; the caller checked it fits. Returns the slot.
uint16_t appendRow(std::vector<uint8_t>& p, const std::vector<uint8_t>& row, uint16_t flags);
bool fits(const std::vector<uint8_t>& p, size_t rowSize);

// A slot and its bytes. Jet marks the moved-away part of a row deleted, as
// it marks a deleted row; only the row pointing at it tells them apart. So
// a deleted row's bytes are dropped when it is deleted, and every slot
// keeps whatever bytes it has when a page is laid out again.
struct SlotImage {
    uint16_t flags = 0;
    std::vector<uint8_t> bytes;
};
std::vector<SlotImage> slotsOf(const std::vector<uint8_t>& p);
// Lays the slots out again, dropping the bytes of deleted rows.
bool repack(std::vector<uint8_t>& p, const std::vector<SlotImage>& slots);

}  // namespace jet
