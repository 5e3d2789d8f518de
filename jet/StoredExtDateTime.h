// StoredExtDateTime: the 42-byte text form in which ACE 16 and later store a
// Date/Time Extended value.
//
// The form is ASCII digits: 19 for the days since 0001-01-01, a colon, 12
// for the seconds since midnight and 7 for the ten-millionths of a second,
// then the trailer ":7" and a zero byte. Reading takes exactly those widths;
// writing produces exactly the bytes Access writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "jet/Value.h"

namespace jet {

constexpr size_t kStoredExtDateTimeSize = 42;

// nullopt when the bytes are not of the stored form.
std::optional<ExtDateTime> parseStoredExtDateTime(std::span<const uint8_t> stored);
// The stored form of a value; days in [0, 3652058] (years 1 to 9999), ticks within one day.
std::array<uint8_t, kStoredExtDateTimeSize> storedExtDateTime(const ExtDateTime& value);

}  // namespace jet
