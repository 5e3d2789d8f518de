// RowKeys: the index key of a row's values, for every key kind the engine
// keeps: the number, date and Boolean kinds through IndexKey, text under
// the General sort orders through TextKey, and Binary through BinaryKey.
//
// textOrderFor() says which text order a column's keys follow in a file: a
// Jet 3 file keys text by its header's sort order; Jet 4 and ACE files by
// each column's sort order and version, the header's where the column leaves
// them zero. It is nullopt for an order without public key tables (Turkish
// 0x041F among them), and writers refuse to keep such an index.
// unkeyableColumn() says whether a real index can be kept at all (its column
// types, and for text the file's sort order); rowKey() returns nullopt only
// for a value of the wrong kind for its column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/Header.h"
#include "jet/TableDef.h"
#include "jet/Value.h"
#include "jet/keys/TextCodeTables.h"

namespace jet::keys {

std::optional<TextOrder> textOrderFor(const Column& column, const Header& header);

// Empty when every column of `index` has an encodable type (text: a sort
// order whose keys are known, see TextKey); else the name of the first column
// that has not.
std::string unkeyableColumn(const TableDef& table, const RealIndex& index, const Header& header);

// The key of a row (`values` in table order) for `index`.
std::optional<std::vector<uint8_t>> rowKey(const TableDef& table, const RealIndex& index,
                                           const std::vector<Value>& values, const Header& header);

// The key of `values` given one per index column, in index order, as index
// seeks need it: each value must be of the kind the reader gives for its
// column (Long int32_t, Currency Currency, ...; Complex and BigInt keys of
// ACE files too). nullopt for another kind, a value out of range, a column
// type without a key encoding here (text, memo, binary, GUID, numeric) or a
// wrong number of values.
std::optional<std::vector<uint8_t>> encodeIndexKey(const TableDef& table, const RealIndex& index,
                                                   const std::vector<Value>& values);

// True when every key column of the row is null: the rows an index that
// ignores nulls leaves out, and the only rows a unique index lets repeat
// (a Boolean column is never null).
bool keyAllNull(const TableDef& table, const RealIndex& index, const std::vector<Value>& values);
// True when any key column of the row is null: the rows an index that
// requires values (a primary key, DISALLOW NULL) refuses.
bool keyAnyNull(const TableDef& table, const RealIndex& index, const std::vector<Value>& values);

}  // namespace jet::keys
