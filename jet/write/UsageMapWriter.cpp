/*
 * Builds a usage-map row for a page set in one of two forms. A set whose span fits the row's own
 * bitmap is written inline. A wider set becomes a list of pointers to bitmap pages, whose images
 * are returned beside the row for the caller to store.
 */
#include "jet/write/UsageMapWriter.h"

#include "jet/Bytes.h"
#include "jet/UsageMap.h"

namespace jet {

EncodedUsageMap encodeUsageMap(const std::set<uint32_t>& pages, const std::vector<uint8_t>& oldRow, uint32_t pageSize,
                               const std::function<uint32_t()>& allocate) {
    EncodedUsageMap out;
    out.row.assign(kUsageMapRowSize, 0);
    const uint32_t inlineSpan = uint32_t(kUsageMapRowSize - kUsageMapInlineBitmap) * 8;
    uint32_t first = pages.empty() ? 0 : *pages.begin();
    uint32_t last = pages.empty() ? 0 : *pages.rbegin();
    // Start is 0 when every page lies below the span, else the first page rounded down to a
    // multiple of 8; an empty set gives start 0 and an inline row with no bits.
    uint32_t start = last < inlineSpan ? 0 : first & ~7u;
    if (last - start < inlineSpan) {
        put32(&out.row[1], start);
        for (uint32_t p : pages) out.row[kUsageMapInlineBitmap + (p - start) / 8] |= uint8_t(1u << ((p - start) % 8));
        return out;
    }
    out.row[0] = kUsageMapPageList;
    const uint32_t perPage = (pageSize - kUsageMapPageHeader) * 8;
    std::vector<uint32_t> old;
    // Old bitmap pages are reused only when the old row is already a page list; its (69 - 1) / 4 =
    // 17 pointers are read in order.
    if (oldRow.size() >= kUsageMapRowSize && oldRow[0] == kUsageMapPageList)
        for (size_t k = 0; k < (kUsageMapRowSize - 1) / 4; ++k) old.push_back(get32(&oldRow[1 + 4 * k]));
    for (uint32_t k = 0; k <= last / perPage; ++k) {
        uint32_t lo = k * perPage, hi = lo + perPage;
        auto it = pages.lower_bound(lo);
        bool any = it != pages.end() && *it < hi;
        uint32_t mapPage = k < old.size() ? old[k] : 0;
        // A stretch with no pages and no old bitmap page keeps a zero pointer; an existing bitmap
        // page is rewritten even when empty, which clears its old bits.
        if (!any && mapPage == 0) continue;
        if (mapPage == 0) mapPage = allocate();
        std::vector<uint8_t> img(pageSize, 0);
        img[0] = uint8_t(PageType::UsageMap);
        img[1] = 0x01;
        for (; it != pages.end() && *it < hi; ++it)
            img[kUsageMapPageHeader + (*it - lo) / 8] |= uint8_t(1u << ((*it - lo) % 8));
        put32(&out.row[1 + 4 * k], mapPage);
        out.bitmapPages.emplace(mapPage, std::move(img));
    }
    return out;
}

}  // namespace jet
