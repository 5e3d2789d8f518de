#include "jet/StoredExtDateTime.h"

namespace jet {

namespace {

constexpr size_t kDayDigits = 19;
constexpr size_t kSecondDigits = 12;
constexpr size_t kFractionDigits = 7;
constexpr size_t kTimeStart = kDayDigits + 1;
constexpr size_t kTrailerStart = kTimeStart + kSecondDigits + kFractionDigits;
constexpr uint8_t kTrailer[] = {':', '7', 0};
constexpr int64_t kTicksPerSecond = 10000000;

std::optional<int64_t> digitsAt(std::span<const uint8_t> s, size_t at, size_t count) {
    int64_t v = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

void putDigits(uint8_t* out, size_t count, int64_t v) {
    for (size_t i = count; i-- > 0; v /= 10) out[i] = uint8_t('0' + v % 10);
}

}  // namespace

std::optional<ExtDateTime> parseStoredExtDateTime(std::span<const uint8_t> s) {
    if (s.size() < kStoredExtDateTimeSize || s[kDayDigits] != ':') return std::nullopt;
    for (size_t i = 0; i < sizeof kTrailer; ++i)
        if (s[kTrailerStart + i] != kTrailer[i]) return std::nullopt;
    // 19 digits may exceed int64; a real day count has at most 7 significant ones.
    auto high = digitsAt(s, 0, kDayDigits - 12);
    auto days = digitsAt(s, kDayDigits - 12, 12);
    auto seconds = digitsAt(s, kTimeStart, kSecondDigits);
    auto fraction = digitsAt(s, kTimeStart + kSecondDigits, kFractionDigits);
    if (!high || *high != 0 || !days || !seconds || !fraction) return std::nullopt;
    return ExtDateTime{*days, *seconds * kTicksPerSecond + *fraction};
}

std::array<uint8_t, kStoredExtDateTimeSize> storedExtDateTime(const ExtDateTime& value) {
    std::array<uint8_t, kStoredExtDateTimeSize> out{};
    putDigits(out.data(), kDayDigits, value.days);
    out[kDayDigits] = ':';
    putDigits(out.data() + kTimeStart, kSecondDigits, value.ticks / kTicksPerSecond);
    putDigits(out.data() + kTimeStart + kSecondDigits, kFractionDigits, value.ticks % kTicksPerSecond);
    for (size_t i = 0; i < sizeof kTrailer; ++i) out[kTrailerStart + i] = kTrailer[i];
    return out;
}

}  // namespace jet
