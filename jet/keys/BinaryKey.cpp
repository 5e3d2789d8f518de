#include "jet/keys/BinaryKey.h"

namespace jet::keys {

namespace {
constexpr uint8_t kAscendingValue = 0x7F, kDescendingValue = 0x80, kAscendingNull = 0x00, kDescendingNull = 0xFF;
constexpr size_t kSegment = 8;
constexpr uint8_t kMoreFollows = 9;
}  // namespace

void appendNullBinaryKey(std::vector<uint8_t>& out, bool ascending) {
    out.push_back(ascending ? kAscendingNull : kDescendingNull);
}

void appendBinaryKey(std::vector<uint8_t>& out, std::span<const uint8_t> value, bool ascending) {
    out.push_back(ascending ? kAscendingValue : kDescendingValue);
    const uint8_t flip = ascending ? 0x00 : 0xFF;
    size_t at = 0;
    while (value.size() - at > kSegment) {
        for (size_t i = 0; i < kSegment; ++i) out.push_back(value[at + i] ^ flip);
        out.push_back(kMoreFollows);
        at += kSegment;
    }
    const size_t last = value.size() - at;
    if (last == 0) return;
    for (size_t i = 0; i < kSegment; ++i) out.push_back((i < last ? value[at + i] : uint8_t{0}) ^ flip);
    out.push_back(static_cast<uint8_t>(last) ^ flip);
}

}  // namespace jet::keys
