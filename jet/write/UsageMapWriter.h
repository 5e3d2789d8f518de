// UsageMapWriter: a set of pages to the bytes of a usage-map row.
//
// Rows are kUsageMapRowSize bytes, as Jet 4 makes them. A set that fits one
// 512-page window is written inline (type 0: start page and bitmap); a
// larger one as a reference map (type 1: up to 17 pointers to bitmap pages
// of type 0x05, page k covering pages k*32736 to (k+1)*32736-1), enough for
// the 2 GB format limit. `allocate` gives new pages for bitmaps; bitmap pages
// the row already names are reused.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace jet {

constexpr size_t kUsageMapRowSize = 69;

struct EncodedUsageMap {
    std::vector<uint8_t> row;
    std::map<uint32_t, std::vector<uint8_t>> bitmapPages;  // page number -> image
};

EncodedUsageMap encodeUsageMap(const std::set<uint32_t>& pages, const std::vector<uint8_t>& oldRow, uint32_t pageSize,
                               const std::function<uint32_t()>& allocate);

}  // namespace jet
