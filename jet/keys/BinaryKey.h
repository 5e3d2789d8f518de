// BinaryKey: the index key part of a Binary column, as Jet 4 writes it.
//
// After the flag byte (IndexKey.h), the bytes go in segments of eight, each
// followed by a length byte: 9 for a full segment with more after it, else
// the number of bytes the last segment holds (its unused bytes zero). A
// descending column has every byte inverted except the 9s of the inner
// segments. An empty value is the flag byte alone.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace jet::keys {

void appendBinaryKey(std::vector<uint8_t>& out, std::span<const uint8_t> value, bool ascending);
void appendNullBinaryKey(std::vector<uint8_t>& out, bool ascending);

}  // namespace jet::keys
