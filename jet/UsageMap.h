// UsageMap: the set of pages a usage map marks.
//
// Tables and indexes name their usage maps by row pointer. A map of type 0
// is a start page and an inline bitmap; a map of type 1 lists usage-map
// pages (type 0x05), each a bitmap for its own stretch of the file. The
// result is sorted, has no duplicates, and every page in it exists: a map
// that marks a page beyond the end of the file means the file is truncated.
// The global map (page 1, row 0) is the exception: it marks free pages, and
// those past the end of the file are free too; readGlobalUsageMap leaves
// them out.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jet/Format.h"
#include "jet/RowId.h"

namespace jet {

class PageFile;

// The first byte of a map row: its type. An inline map follows it with the
// start page (u32) and the bitmap; a page-list map with page numbers (u32).
constexpr uint8_t kUsageMapInline = 0x00;
constexpr uint8_t kUsageMapPageList = 0x01;
constexpr uint32_t kUsageMapInlineBitmap = 5;  // offset of an inline map's bitmap
// A usage-map page: a 4-byte header, then the bitmap of its stretch.
constexpr uint32_t kUsageMapPageHeader = 4;

std::vector<uint32_t> readUsageMap(PageFile& file, const Layout& layout, RowId where, std::string_view owner);
std::vector<uint32_t> readGlobalUsageMap(PageFile& file, const Layout& layout);

}  // namespace jet
