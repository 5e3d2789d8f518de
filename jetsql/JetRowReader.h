// JetRowReader: one row of a Jet table read by its RowId, for the SQL
// layer's seeks by rowid and by index.
//
// A RowId that does not name a live row of the table (another table's page,
// a deleted slot, a slot past the end) reads as absent rather than failing,
// since rowids in SQL come from outside: a seek for such a rowid finds
// nothing. A moved row is followed to its new place. A row that exists but
// is damaged is still a Corrupt error.
#pragma once

#include <memory>
#include <vector>

#include "jet/Database.h"
#include "jet/RowDecoder.h"
#include "jet/RowId.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jetsql {

class JetRowReader {
public:
    JetRowReader(jet::Database& db, std::shared_ptr<const jet::TableDef> table);

    // Fills `out` with the row's values in table order; false when the
    // RowId names no live row of the table.
    bool read(jet::RowId id, std::vector<jet::Value>& out);
    // Only the marked columns are read from then on (RowDecoder::setWanted).
    void setWanted(std::vector<bool> wanted) { decoder_.setWanted(std::move(wanted)); }

private:
    jet::Database& db_;
    std::shared_ptr<const jet::TableDef> table_;
    jet::RowDecoder decoder_;
};

}  // namespace jetsql
