// IndexKey: the bytes a Jet 4 index stores for a key, as pure functions.
//
// An index entry is the key followed by a row pointer (3-byte big-endian data
// page, 1-byte row number); Jet keeps entries sorted by comparing their bytes
// as unsigned, left to right (compareKeys). A key is the concatenation of one
// part per index column, in index order. Each part starts with a flag byte:
//
//                     ascending  descending
//   value follows       0x7F       0x80
//   null (no value)     0x00       0xFF
//
// so nulls sort first in an ascending column and last in a descending one.
// The value bytes, for a value v:
//   Byte                     v as is (unsigned)
//   Integer, Long, Currency  v big-endian with the sign bit flipped (Currency
//                            is the stored integer, the amount times 10 000;
//                            autonumbers are Long)
//   Single, Double, Date/Time  IEEE-754 big-endian; a value with the sign bit
//                            clear gets it set, one with it set has every
//                            bit inverted (Date/Time is the stored Double,
//                            days since 1899-12-30)
//   Boolean                  0x00 for true (-1 sorts first), 0xFF for false;
//                            a Boolean is never null (Jet stores it in the
//                            null mask), so null encodes as false
// and in a descending column every value byte is inverted after that.
//
// Text, Memo, Binary, OLE, GUID and Numeric keys are not encodable here: text
// keys depend on the collating sort order and are TextIndexKey's job.
// canEncode() tells a writer to refuse writes to a table with an index of the
// others; encoding one throws KeyError(Unsupported).
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "jet/types/ColumnType.h"

namespace jet::keys {

// True for the types whose keys this unit encodes: Boolean, Byte, Integer,
// Long (and autonumber), Currency, Single, Double and Date/Time.
bool canEncode(uint8_t type) noexcept;
inline bool canEncode(ColumnType type) noexcept {
    return canEncode(static_cast<uint8_t>(type));
}

// One column of an index: its type and direction (an index column entry's
// order byte: 0x01 ascending).
struct KeyColumn {
    uint8_t type = 0;
    bool ascending = true;
};

// A value of a key column. monostate is null. Accepted kinds per type:
//   Boolean                       bool, or int64_t (non-zero is true)
//   Byte, Integer, Long, Currency int64_t within the type's range
//   Single, Double, Date/Time     double, or int64_t
using KeyValue = std::variant<std::monostate, bool, int64_t, double>;

enum class KeyErrc {
    Unsupported,  // the column type has no key encoding here
    WrongKind,    // the value's kind does not fit the column type
    OutOfRange,   // the value does not fit the column type
    Mismatch,     // columns and values differ in number
};

class KeyError : public std::invalid_argument {
public:
    KeyError(KeyErrc code, const std::string& message) : std::invalid_argument(message), code_(code) {}
    KeyErrc code() const noexcept { return code_; }

private:
    KeyErrc code_;
};

// Appends the key part of one column (flag byte and value bytes) to `out`.
void appendColumnKey(std::vector<uint8_t>& out, const KeyColumn& column, const KeyValue& value);

// The whole key of a row: the parts of every column in order. On error
// nothing is returned and the message names the column's position.
std::vector<uint8_t> encodeKey(std::span<const KeyColumn> columns, std::span<const KeyValue> values);

// Appends the row pointer that ends an index entry.
void appendRowPointer(std::vector<uint8_t>& out, uint32_t page, uint8_t row);

// <0, 0, >0 as `a` sorts before, with or after `b` in an index.
int compareKeys(std::span<const uint8_t> a, std::span<const uint8_t> b) noexcept;

}  // namespace jet::keys
