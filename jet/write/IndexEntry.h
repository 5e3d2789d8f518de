// IndexEntry: an index entry as the writer keeps it, the key bytes followed
// by the big-endian row pointer (3 bytes of page, 1 of row), which is how
// Jet orders and stores entries. A std::string keeps short entries without
// a separate allocation and compares as unsigned bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "jet/RowId.h"

namespace jet {

inline void setEntryRow(std::string& entry, RowId r) {
    char* p = entry.data() + entry.size() - 4;
    p[0] = char(r.page >> 16);
    p[1] = char(r.page >> 8);
    p[2] = char(r.page);
    p[3] = char(r.row);
}

inline std::string entryOf(const std::vector<uint8_t>& key, RowId r) {
    std::string e(key.size() + 4, '\0');
    std::memcpy(e.data(), key.data(), key.size());
    setEntryRow(e, r);
    return e;
}

}  // namespace jet
