// RowKeys: the index key of a row's values, for every key kind the engine
// keeps: the number, date and Boolean kinds through IndexKey, and text under
// the General sort order through TextKey.
//
// indexKeyable() says whether a real index can be kept at all (its column
// types); rowKey() returns nullopt for a row whose text falls outside the
// known characters, which the writer refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet::keys {

// Empty when every column of `index` has an encodable type; else the name of
// the first column that has not.
std::string unkeyableColumn(const TableDef& table, const RealIndex& index, uint16_t sortOrder);

// The key of a row (`values` in table order) for `index`.
std::optional<std::vector<uint8_t>> rowKey(const TableDef& table, const RealIndex& index,
                                           const std::vector<Value>& values, uint16_t sortOrder);

// The key of `values` given one per index column, in index order, as index
// seeks need it: each value must be of the kind the reader gives for its
// column (Long int32_t, Currency Currency, ...; Complex and BigInt keys of
// ACE files too). nullopt for another kind, a value out of range, a column
// type without a key encoding here (text, memo, binary, GUID, numeric) or a
// wrong number of values.
std::optional<std::vector<uint8_t>> encodeIndexKey(const TableDef& table, const RealIndex& index,
                                                   const std::vector<Value>& values);

// True when some key column of the row is null (a unique index admits many).
bool keyHasNull(const TableDef& table, const RealIndex& index, const std::vector<Value>& values);

}  // namespace jet::keys
