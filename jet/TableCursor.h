// TableCursor: a forward scan over the live rows of one table.
//
// The table's pages come from its usage map, in page order; on each page the
// rows come in slot order. Deleted rows are skipped, and so are the rows that
// only hold the moved part of another row (Jet marks them deleted); a row
// that was moved is followed to its new place and reported under its
// original RowId, which stays the row's identity. Values are decoded into a
// vector the cursor reuses, valid until the next call to next().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "jet/DataPage.h"
#include "jet/RowDecoder.h"
#include "jet/RowId.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet {

class TextCodec;

class TableCursor {
public:
    TableCursor(PageFile& file, const Layout& layout, const TextCodec& codec, std::shared_ptr<const TableDef> table);

    // Moves to the next live row; false at the end of the table.
    bool next();

    const TableDef& table() const { return *table_; }
    RowId rowId() const { return rowId_; }
    const std::vector<Value>& values() const { return values_; }
    const Value& value(size_t column) const { return values_.at(column); }

    // The current row's bytes (after following a move), for raw column access.
    const ByteView& rowBytes() const { return row_.bytes; }
    RowDecoder& decoder() { return decoder_; }

private:
    bool loadNextPage();

    PageFile& file_;
    const Layout& layout_;
    std::shared_ptr<const TableDef> table_;
    RowDecoder decoder_;
    std::vector<uint32_t> pages_;
    bool pagesRead_ = false;
    size_t pageIndex_ = 0;
    std::optional<DataPage> page_;
    uint16_t slot_ = 0;
    RowId rowId_;
    RowRef row_;
    std::vector<Value> values_;
};

}  // namespace jet
