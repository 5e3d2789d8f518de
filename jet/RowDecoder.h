// RowDecoder: turns the bytes of one row into typed values.
//
// A row holds its column count, the fixed-length columns at their offsets,
// the variable-length columns, a table of variable-column offsets stored
// backwards from the end (in Jet 3 one byte each, extended past 255 by a
// jump table), and the null mask last: one bit per column number, set when
// the column has a value. Boolean values are the null-mask bit itself. A
// column added after the row was written reads as null. A calculated
// column's value is unwrapped and read as its result type.
//
// Every offset is checked against the row's bounds; a row that contradicts
// itself is a Corrupt error naming the page, the table and the column.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "jet/ByteView.h"
#include "jet/Format.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet {

class PageFile;
class TextCodec;

class RowDecoder {
public:
    RowDecoder(PageFile& file, const Layout& layout, const TextCodec& codec, const TableDef& table);

    // Fills `out` with one value per column of the table, in table order.
    void decode(const ByteView& row, std::vector<Value>& out);

    // From now on decode() converts only the columns marked (by position
    // in the table) and leaves the others null; empty marks every column.
    void setWanted(std::vector<bool> wanted) { wanted_ = std::move(wanted); }

    // The raw bytes of one column (empty when null), for index checks and copies.
    // Valid until the next call; `isNull` tells null from empty.
    std::span<const uint8_t> columnBytes(const ByteView& row, const Column& column, bool& isNull);

private:
    struct Extent {
        size_t offset = 0;
        size_t size = 0;
        bool null = true;
    };
    void crack(const ByteView& row);
    bool present(const Column& c) const;
    Extent extentOf(const ByteView& row, const Column& c) const;
    Value convert(const ByteView& row, const Column& c, const Extent& e);
    Value convertCalculated(const ByteView& row, const Column& c, const Extent& e);
    Value convertAs(const ByteView& row, const Column& c, ColumnType type, const ByteView& v);

    PageFile& file_;
    const Layout& layout_;
    const TextCodec& codec_;
    const TableDef& table_;

    // The row being decoded.
    uint32_t columnCount_ = 0;
    size_t nullMaskStart_ = 0;
    size_t fixedStart_ = 0;
    size_t fixedEnd_ = 0;
    std::vector<uint32_t> varOffsets_;  // varCount + 1 entries, the last is the end of the data
    std::vector<bool> wanted_;
};

}  // namespace jet
