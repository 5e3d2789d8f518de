// LongValue: the bytes of a memo or OLE value.
//
// A long-value column holds a 12-byte reference: a 30-bit length with two
// flag bits (0x80: the bytes follow inline; 0x40: they fill one row of a
// long-value page; neither: a chain of rows, each starting with the pointer
// to the next) and a row pointer. Reading checks that the chain delivers
// exactly the stated length, never visits a row twice and only touches
// existing pages, so a damaged value is a Corrupt error, not a hang.
#pragma once

#include <cstdint>
#include <string_view>

#include "jet/ByteView.h"
#include "jet/Format.h"
#include "jet/Value.h"

namespace jet {

class PageFile;

constexpr uint32_t kLongValueHeaderSize = 12;
// Flag bits of the reference's first word; the rest is the length.
constexpr uint32_t kLongValueInline = 0x80000000u;
constexpr uint32_t kLongValueSingleRow = 0x40000000u;
constexpr uint32_t kLongValueLengthMask = 0x3FFFFFFFu;
// The owner field of a long-value page ("LVAL"), in place of a table's
// definition page.
constexpr uint32_t kLongValueOwner = 0x4C41564C;

// Appends the value referenced by `field` to `out`.
void readLongValue(PageFile& file, const Layout& layout, const ByteView& field, std::string_view column, Bytes& out);

}  // namespace jet
