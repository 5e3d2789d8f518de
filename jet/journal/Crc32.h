// Crc32: the CRC-32 of IEEE 802.3 (zlib's crc32), used to tell a complete
// journal record from a torn or stale one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet::journal {

// Continues a CRC over `length` more bytes; start with crc = 0.
uint32_t crc32(uint32_t crc, const void* data, size_t length) noexcept;

}  // namespace jet::journal
