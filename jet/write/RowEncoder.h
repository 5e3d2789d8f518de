// RowEncoder: a row's values to the bytes of a Jet 4 row, checked first.
//
// normalizeRow() turns every value into its column's own kind (integers of
// any width into the column's width, doubles into Single, ...) and refuses
// what does not fit: TypeMismatch for a value of the wrong kind, Constraint
// for a text too long, a number out of range or a null in a required column;
// each error names the table and the column. encodeRow() then lays the row
// out as RowDecoder reads it: column count, fixed area, variable data, the
// offset table backwards, the variable count and the null mask. Memo and OLE
// values larger than the inline limit go to `storeLong`, which returns the
// 12-byte reference to put in the row.
//
// A calculated column (ACE) is not the caller's to set: normalizeRow leaves
// it alone, the write session computes it (computeCalculated), and
// encodeRow stores it in Access's wrapper (jet/CalculatedValue.h) as
// variable data, a memo result as a long value.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet {

class ExpressionEvaluator;
class TextCodec;

// Long values up to this many bytes are stored inside the row.
constexpr size_t kInlineLongValueLimit = 64;

using LongValueStore = std::function<std::vector<uint8_t>(const Column& column, std::span<const uint8_t> data)>;

void normalizeRow(const TableDef& table, std::vector<Value>& values, const std::string& file);
// One value of column `c` (not calculated) as normalizeRow makes it.
void normalizeValue(const TableDef& table, const Column& c, Value& v, const std::string& file);

// Sets every calculated column of the row (values already normalized) to
// its expression's result through `evaluator`, in table order; Unsupported
// naming the column when there is no evaluator or it cannot compute one.
void computeCalculated(const TableDef& table, std::vector<Value>& values, ExpressionEvaluator* evaluator,
                       const std::string& file);

// The column a calculated column's results are values of: its result type,
// without the calculated flag.
Column resultColumnOf(const Column& calculated);

std::vector<uint8_t> encodeRow(const TableDef& table, const std::vector<Value>& values,
                               const LongValueStore& storeLong);

// The stored bytes of a text value: compressed Unicode when the column asks
// for it and every character fits one byte, else UTF-16LE.
std::vector<uint8_t> encodeText(std::string_view utf8, bool compress);

}  // namespace jet
