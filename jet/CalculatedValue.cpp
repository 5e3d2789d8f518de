#include "jet/CalculatedValue.h"

#include <algorithm>
#include <optional>

namespace jet {

namespace {

constexpr size_t kLengthAt = 16;
constexpr size_t kResultAt = kCalculatedResultAt;
constexpr size_t kDecimalHeader = 4;
constexpr size_t kMaxMagnitudeBytes = 16;
constexpr uint8_t kMaxScale = 28;
constexpr uint8_t kMaxPrecision = 28;

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

std::span<const uint8_t> unwrapCalculated(std::span<const uint8_t> stored) {
    if (stored.size() < kResultAt) return stored;
    const size_t length = le32(stored.data() + kLengthAt);
    return stored.subspan(kResultAt, std::min(length, stored.size() - kResultAt));
}

std::optional<Decimal> calculatedDecimal(std::span<const uint8_t> r) {
    if (r.size() < kDecimalHeader) return std::nullopt;
    const size_t total = size_t(r[0]) | size_t(r[1]) << 8;
    const size_t available = r.size() - kDecimalHeader;
    size_t bytes = total == 0 ? available : total >= 2 ? total - 2 : 0;
    bytes = std::min({bytes / 4 * 4, kMaxMagnitudeBytes, available / 4 * 4});
    Decimal d;
    d.scale = std::min(r[2], kMaxScale);
    d.negative = r[3] != 0;
    d.precision = kMaxPrecision;
    // Most significant first: a 32-bit word when the length is not a multiple
    // of eight, then 64-bit words, each little-endian.
    const uint8_t* p = r.data() + kDecimalHeader;
    size_t at = 0;
    if (bytes % 8 != 0) {
        d.magnitude = le32(p);
        at = 4;
    }
    for (; at + 8 <= bytes; at += 8)
        d.magnitude = (d.magnitude << 64) | (uint64_t(le32(p + at + 4)) << 32 | le32(p + at));
    return d;
}

}  // namespace jet
