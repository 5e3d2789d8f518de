// PageCounts: how many pages the engine read from and wrote to a file, by
// the kind of page, so that the cost of a transaction can be measured in
// pages rather than in time.
//
// Reads are the pages fetched from the file (a page served from the cache is
// not a read); writes are the page images a commit hands to the journal
// pager, and journal pages are the original images it saves first. The kind
// of a page is told by its bytes (type byte, owner), so the counts are the
// same whoever asks for the page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace jet {

// Catalog counts the catalog's rows and every table definition page.
enum class PageKind : uint8_t { Data, Index, UsageMap, LongValue, Catalog, Journal, Other };
inline constexpr size_t kPageKinds = 7;

// The kind of page `number` whose bytes are `image`.
PageKind pageKindOf(uint32_t number, std::span<const uint8_t> image);
const char* pageKindName(PageKind kind);

struct PageCounts {
    std::array<uint64_t, kPageKinds> reads{};
    std::array<uint64_t, kPageKinds> writes{};

    uint64_t read(PageKind k) const { return reads[size_t(k)]; }
    uint64_t written(PageKind k) const { return writes[size_t(k)]; }
    uint64_t totalReads() const;
    uint64_t totalWrites() const;
    // "reads 12 (data 3, index 7, ...), writes 5 (...)", kinds with a count only.
    std::string describe() const;
};

}  // namespace jet
