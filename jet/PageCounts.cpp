/*
 * Classifies a page by its type byte and owner field, and names, sums and formats the per-kind
 * tallies in PageCounts. pageKindOf() picks the array slot that PageFile increments for each read
 * or write. describe() walks both arrays in enum order.
 */
#include "jet/PageCounts.h"

#include <numeric>

#include "jet/Bytes.h"
#include "jet/Catalog.h"
#include "jet/DataPage.h"
#include "jet/Format.h"
#include "jet/LongValue.h"

namespace jet {

PageKind pageKindOf(uint32_t number, std::span<const uint8_t> image) {
    // Page 0 and images shorter than 8 bytes are Other, and their bytes are never looked at.
    if (number == 0 || image.size() < 8) return PageKind::Other;
    // Page 1 holds the global usage map; data pages of no table hold the
    // usage-map rows of the others.
    if (number == 1) return PageKind::UsageMap;
    // The owner is read for every page but used only for data pages. Long-value ownership is
    // tested before catalog ownership, and owner 0 marks a page of usage-map rows.
    const uint32_t owner = get32(image.data() + kDataOwner);
    switch (PageType(image[0])) {
        case PageType::Data:
            if (owner == kLongValueOwner) return PageKind::LongValue;
            if (owner == Catalog::kCatalogPage) return PageKind::Catalog;
            if (owner == 0) return PageKind::UsageMap;
            return PageKind::Data;
        case PageType::TableDef:
            return PageKind::Catalog;
        case PageType::IndexNode:
        case PageType::IndexLeaf:
            return PageKind::Index;
        case PageType::UsageMap:
            return PageKind::UsageMap;
        // Header pages, and type bytes that match no enumerator, fall through to Other.
        case PageType::Header:
            break;
    }
    return PageKind::Other;
}

const char* pageKindName(PageKind kind) {
    switch (kind) {
        case PageKind::Data:
            return "data";
        case PageKind::Index:
            return "index";
        case PageKind::UsageMap:
            return "usage map";
        case PageKind::LongValue:
            return "long value";
        case PageKind::Catalog:
            return "catalog/definition";
        case PageKind::Journal:
            return "journal";
        case PageKind::Other:
            break;
    }
    return "other";
}

uint64_t PageCounts::totalReads() const {
    // The uint64_t initial value makes the sum accumulate in 64 bits.
    return std::accumulate(reads.begin(), reads.end(), uint64_t(0));
}

uint64_t PageCounts::totalWrites() const {
    return std::accumulate(writes.begin(), writes.end(), uint64_t(0));
}

std::string PageCounts::describe() const {
    // Example: reads {data 3, index 7} with no writes give "reads 10 (data 3, index 7), writes 0".
    // Kinds with a zero count are left out.
    auto part = [](const char* what, uint64_t total, const std::array<uint64_t, kPageKinds>& byKind) {
        std::string s = std::string(what) + " " + std::to_string(total);
        std::string kinds;
        for (size_t k = 0; k < kPageKinds; ++k) {
            if (!byKind[k]) continue;
            kinds +=
                (kinds.empty() ? "" : ", ") + std::string(pageKindName(PageKind(k))) + " " + std::to_string(byKind[k]);
        }
        return kinds.empty() ? s : s + " (" + kinds + ")";
    };
    return part("reads", totalReads(), reads) + ", " + part("writes", totalWrites(), writes);
}

}  // namespace jet
