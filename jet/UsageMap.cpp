#include "jet/UsageMap.h"

#include <string>

#include "jet/DataPage.h"
#include "jet/JetError.h"
#include "jet/PageFile.h"

namespace jet {

namespace {

void addBits(std::span<const uint8_t> bitmap, uint64_t firstPage, PageFile& file, std::string_view owner,
             bool pastEndAllowed, std::vector<uint32_t>& out) {
    for (size_t byte = 0; byte < bitmap.size(); ++byte) {
        if (bitmap[byte] == 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
            if (!(bitmap[byte] & (1u << bit))) continue;
            uint64_t page = firstPage + byte * 8 + bit;
            if (page >= file.pageCount() && pastEndAllowed) return;
            if (page >= file.pageCount())
                throw JetError(JetErrc::Truncated, file.path(),
                               "the usage map of " + std::string(owner) + " marks page " + std::to_string(page) +
                                   ", beyond the end of the file (" + std::to_string(file.pageCount()) +
                                   " pages): the file is truncated");
            out.push_back(static_cast<uint32_t>(page));
        }
    }
}

std::vector<uint32_t> readMap(PageFile& file, const Layout& layout, RowId where, std::string_view owner,
                              bool pastEndAllowed) {
    std::string what = "the usage map of " + std::string(owner);
    RowRef ref = locateRow(file, layout, where, what);
    const ByteView& map = ref.bytes;
    std::vector<uint32_t> pages;
    uint8_t type = map.u8(0);
    if (type == kUsageMapInline) {
        uint32_t start = map.u32(1);
        addBits(map.bytes(kUsageMapInlineBitmap, map.size() - kUsageMapInlineBitmap), start, file, owner,
                pastEndAllowed, pages);
    } else if (type == kUsageMapPageList) {
        uint64_t perPage = uint64_t(layout.pageSize - kUsageMapPageHeader) * 8;
        size_t entries = (map.size() - 1) / 4;
        for (size_t k = 0; k < entries; ++k) {
            // A slot with no map page holds zero or, as Access leaves some, a
            // negative number: neither names a page.
            const int32_t mapPage = map.i32(1 + 4 * k);
            if (mapPage <= 0) continue;
            Page p = file.page(mapPage);
            if (!p.is(PageType::UsageMap))
                p.corrupt(what + " lists page " + std::to_string(mapPage) + ", which is not a usage map page");
            addBits(p.bytes(kUsageMapPageHeader, p.size() - kUsageMapPageHeader), k * perPage, file, owner,
                    pastEndAllowed, pages);
        }
    } else {
        ref.page.corrupt(what + " has unknown map type " + std::to_string(type));
    }
    return pages;
}

}  // namespace

std::vector<uint32_t> readUsageMap(PageFile& file, const Layout& layout, RowId where, std::string_view owner) {
    return readMap(file, layout, where, owner, false);
}

std::vector<uint32_t> readGlobalUsageMap(PageFile& file, const Layout& layout) {
    return readMap(file, layout, RowId{1, 0}, "the database (page 1)", true);
}

}  // namespace jet
