// RowId: where a row lives, the way Jet itself points at rows.
//
// A row pointer on disk is 4 bytes: the row's slot in the low byte and the
// page number in the upper three. packed() is that same number, usable as a
// stable 64-bit key (the SQL layer's rowid).
#pragma once

#include <cstdint>

namespace jet {

struct RowId {
    uint32_t page = 0;
    uint8_t row = 0;

    static RowId fromPointer(uint32_t pointer) { return {pointer >> 8, static_cast<uint8_t>(pointer & 0xFF)}; }
    uint32_t pointer() const { return (page << 8) | row; }
    int64_t packed() const { return static_cast<int64_t>(pointer()); }
    bool operator==(const RowId&) const = default;
};

}  // namespace jet
