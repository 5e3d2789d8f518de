// ColumnLayout: the definition entries of new columns (and the flags of new
// indexes) and the columns' places in
// a Jet 4 row, shared by table creation and the changes that rewrite a
// table's rows (columns added, dropped or given another type).
//
// columnFromSpec() fills the type, length and flags of one column, or
// returns why the format cannot hold it (empty when it can). layOutColumns()
// numbers the columns in table order and gives each fixed column its offset
// in the fixed area and each variable one its slot; a Yes/No column lives in
// the null mask and takes neither.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "jet/TableDef.h"
#include "jet/write/Writer.h"

namespace jet {

std::string columnFromSpec(const ColumnSpec& wanted, uint16_t sortOrder, uint8_t sortVersion, Column& out);

// The flags of the real index behind a new index.
uint8_t realIndexFlags(const IndexSpec& index);

// Returns the number of variable-length columns.
uint16_t layOutColumns(std::vector<Column>& columns);

}  // namespace jet
