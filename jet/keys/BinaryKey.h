// BinaryKey: the index key part of a Binary column (Access keys MSysQueries
// by one), ascending columns only.
//
// After the flag byte of IndexKey.h (0x7F a value, 0x00 null), the value's
// bytes go in segments of eight, each followed by one byte: 9 when another
// segment follows, else how many of its bytes belong to the value, the rest
// of the segment padded with zeros. Keys so compare as the values do, a
// value before every longer value it begins. Descending binary keys are not
// encoded: canEncodeBinary() says so and writers refuse such an index.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/Value.h"

namespace jet::keys {

inline bool canEncodeBinary(bool ascending) noexcept {
    return ascending;
}

// `value` nullptr for null.
void appendBinaryKey(std::vector<uint8_t>& out, const Bytes* value);

}  // namespace jet::keys
