/*
 * Builds and edits Jet 4 data page images in memory. initDataPage empties a page, appendRow puts a
 * row just below those already packed at the page's end and adds its slot after the last one, and
 * slotsOf with repack take a page apart into slots and lay it out again in slot order. The
 * header's free space and row count alone tell where the next row goes.
 */
#include "jet/write/DataPageWriter.h"

#include <algorithm>
#include <cstring>

#include "jet/Bytes.h"

namespace jet {

void initDataPage(std::vector<uint8_t>& p, uint32_t owner) {
    std::fill(p.begin(), p.end(), 0);
    p[0] = uint8_t(PageType::Data);
    p[1] = 0x01;
    // Only the 14 header bytes are used at first, so a 4096-byte page starts with 4082 free.
    put16(&p[kDataFreeSpace], uint16_t(p.size() - kHeaderSize));
    put32(&p[kDataOwner], owner);
}
uint16_t freeSpace(const std::vector<uint8_t>& p) {
    return get16(&p[kDataFreeSpace]);
}
uint16_t rowCountOf(const std::vector<uint8_t>& p) {
    return get16(&p[kRowCountAt]);
}

uint16_t appendRow(std::vector<uint8_t>& p, const std::vector<uint8_t>& row, uint16_t flags) {
    uint16_t n = rowCountOf(p);
    // Packed rows begin just past the free gap. On a new 4096-byte page this is 4082+14+0 = 4096,
    // so a 100-byte row lands at 3996 and free space drops by 102 (row plus slot).
    uint32_t rowsStart = freeSpace(p) + kHeaderSize + 2u * n;
    uint32_t start = rowsStart - uint32_t(row.size());
    std::memcpy(&p[start], row.data(), row.size());
    put16(&p[kHeaderSize + 2u * n], uint16_t(start | flags));
    put16(&p[kRowCountAt], uint16_t(n + 1));
    put16(&p[kDataFreeSpace], uint16_t(freeSpace(p) - row.size() - 2));
    return n;
}
bool fits(const std::vector<uint8_t>& p, size_t rowSize) {
    return freeSpace(p) >= rowSize + 2 && rowCountOf(p) < kMaxRowsPerPage;
}

std::vector<SlotImage> slotsOf(const std::vector<uint8_t>& p) {
    std::vector<SlotImage> out;
    uint16_t n = rowCountOf(p);
    uint32_t end = uint32_t(p.size());
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t raw = get16(&p[kHeaderSize + 2u * i]);
        uint32_t start = raw & kSlotOffsetMask;
        SlotImage s;
        s.flags = raw & (kSlotDeleted | kSlotMoved);
        // A slot's row runs up to the start of the row before it. A start above that bound gives
        // empty bytes and leaves the bound as it was.
        if (start <= end) s.bytes.assign(p.begin() + start, p.begin() + end);
        if (start <= end) end = start;
        out.push_back(std::move(s));
    }
    return out;
}
bool repack(std::vector<uint8_t>& p, const std::vector<SlotImage>& slots) {
    size_t need = kHeaderSize + 2 * slots.size();
    for (const SlotImage& s : slots) need += s.bytes.size();
    // The check comes before initDataPage, so a failed repack leaves the page untouched.
    if (need > p.size()) return false;
    uint32_t owner = get32(&p[kDataOwner]);
    initDataPage(p, owner);
    uint32_t end = uint32_t(p.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        end -= uint32_t(slots[i].bytes.size());
        if (!slots[i].bytes.empty()) std::memcpy(p.data() + end, slots[i].bytes.data(), slots[i].bytes.size());
        put16(&p[kHeaderSize + 2 * i], uint16_t(end | slots[i].flags));
    }
    put16(&p[kRowCountAt], uint16_t(slots.size()));
    put16(&p[kDataFreeSpace], uint16_t(end - kHeaderSize - 2 * slots.size()));
    return true;
}

}  // namespace jet
