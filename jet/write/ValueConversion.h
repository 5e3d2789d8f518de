// ValueConversion: a stored value carried over to a column whose type was
// changed, before the row writer's own checks (normalizeRow) see it.
//
// Numbers, amounts, dates and decimals become numbers for numeric targets
// (range and whole-number checks stay the row writer's); text becomes a
// number when all of it reads as one. Every value but binary data becomes
// text for a text or memo target: numbers in their shortest exact form,
// amounts without trailing zeros,
// decimals with their scale, dates as YYYY-MM-DD[THH:MM:SS],
// Yes/No as "True"/"False". A decimal column takes decimals only, a
// GUID column GUIDs. nullopt when the value has no meaning in the
// new type (text that is not a number, binary data into a number); nulls
// stay null.
#pragma once

#include <optional>

#include "jet/types/ColumnType.h"
#include "jet/Value.h"

namespace jet {

std::optional<Value> convertForColumn(const Value& value, ColumnType target);

}  // namespace jet
