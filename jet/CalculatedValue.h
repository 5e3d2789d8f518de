// CalculatedValue: the wrapper in which a calculated column (ACE 14 and
// later) stores the result Access computed.
//
// The column's bytes are a 16-byte header, the result's length (4 bytes),
// the result in its own type's form, and padding. A calculated Decimal has a
// form of its own: total length (2 bytes, 0 for "the rest"), scale, sign,
// then the magnitude most significant part first: a 32-bit word when its
// length is not a multiple of eight, then 64-bit words, each little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "jet/Value.h"

namespace jet {

// Bytes a calculated column's declared length adds to its result's: the
// wrapper's header and length, and its padding.
constexpr int kCalculatedWrapperSize = 23;
// Where the result starts: after the header and the 4-byte length.
constexpr size_t kCalculatedResultAt = 20;

// The result's bytes inside the wrapper; the bytes as they stand when they
// are too short to hold one (Access has written such values for nulls).
std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> stored);
// A calculated Decimal's value; nullopt when the bytes are too few for its header.
std::optional<Decimal> calculatedDecimal(std::span<const uint8_t> result);

}  // namespace jet
