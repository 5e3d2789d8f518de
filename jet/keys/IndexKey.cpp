#include "jet/keys/IndexKey.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace jet::keys {

namespace {

constexpr uint8_t kAscendingValue = 0x7F;
constexpr uint8_t kAscendingNull = 0x00;
constexpr uint8_t kDescendingValue = 0x80;
constexpr uint8_t kDescendingNull = 0xFF;
constexpr uint8_t kTrue = 0x00;
constexpr uint8_t kFalse = 0xFF;

struct IntegerRange {
    int64_t min, max;
    size_t bytes;
};

IntegerRange rangeOf(ColumnType type) {
    switch (type) {
        case ColumnType::Byte:
            return {0, 255, 1};
        case ColumnType::Integer:
            return {INT16_MIN, INT16_MAX, 2};
        case ColumnType::Long:
            return {INT32_MIN, INT32_MAX, 4};
        default:
            return {INT64_MIN, INT64_MAX, 8};
    }
}

[[noreturn]] void wrongKind(ColumnType type, const char* expected) {
    throw KeyError(KeyErrc::WrongKind, "a " + typeName(static_cast<uint8_t>(type)) + " key column needs " + expected);
}

void appendBigEndian(std::vector<uint8_t>& out, uint64_t bits, size_t bytes) {
    for (size_t i = bytes; i-- > 0;) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void invertFrom(std::vector<uint8_t>& out, size_t start) {
    for (size_t i = start; i < out.size(); ++i) out[i] = static_cast<uint8_t>(~out[i]);
}

void appendInteger(std::vector<uint8_t>& out, ColumnType type, const KeyValue& value) {
    const auto* v = std::get_if<int64_t>(&value);
    if (!v) wrongKind(type, "an integer");
    const IntegerRange range = rangeOf(type);
    if (*v < range.min || *v > range.max)
        throw KeyError(KeyErrc::OutOfRange,
                       std::to_string(*v) + " does not fit a " + typeName(static_cast<uint8_t>(type)) + " key column");
    uint64_t bits = static_cast<uint64_t>(*v);
    // Byte is unsigned and already orders by its bytes; signed types order
    // once their sign bit is flipped.
    if (type != ColumnType::Byte) bits ^= uint64_t(1) << (8 * range.bytes - 1);
    appendBigEndian(out, bits, range.bytes);
}

void appendFloating(std::vector<uint8_t>& out, ColumnType type, const KeyValue& value) {
    double d;
    if (const auto* v = std::get_if<double>(&value))
        d = *v;
    else if (const auto* i = std::get_if<int64_t>(&value))
        d = static_cast<double>(*i);
    else
        wrongKind(type, "a number");

    uint64_t bits;
    size_t bytes;
    if (type == ColumnType::Single) {
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            throw KeyError(KeyErrc::OutOfRange, std::to_string(d) + " does not fit a Single key column");
        const float f = static_cast<float>(d);
        uint32_t b32;
        std::memcpy(&b32, &f, 4);
        bits = b32;
        bytes = 4;
    } else {
        std::memcpy(&bits, &d, 8);
        bytes = 8;
    }
    const uint64_t sign = uint64_t(1) << (8 * bytes - 1);
    const uint64_t all = bytes == 8 ? ~uint64_t(0) : 0xFFFFFFFFu;
    bits = (bits & sign) ? (~bits & all) : (bits | sign);
    appendBigEndian(out, bits, bytes);
}

bool booleanOf(const KeyValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b;
    if (const auto* i = std::get_if<int64_t>(&value)) return *i != 0;
    if (std::holds_alternative<std::monostate>(value)) return false;
    wrongKind(ColumnType::Boolean, "a Boolean");
}

}  // namespace

bool canEncode(uint8_t type) noexcept {
    switch (static_cast<ColumnType>(type)) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime:
            return true;
        default:
            return false;
    }
}

void appendColumnKey(std::vector<uint8_t>& out, const KeyColumn& column, const KeyValue& value) {
    if (!canEncode(column.type))
        throw KeyError(KeyErrc::Unsupported, "index keys on " + typeName(column.type) +
                                                 " columns cannot be encoded; only Boolean, Byte, Integer, "
                                                 "Long, Currency, Single, Double and Date/Time keys can");
    const auto type = static_cast<ColumnType>(column.type);
    const size_t start = out.size();
    if (std::holds_alternative<std::monostate>(value) && type != ColumnType::Boolean) {
        out.push_back(column.ascending ? kAscendingNull : kDescendingNull);
        return;
    }
    try {
        out.push_back(column.ascending ? kAscendingValue : kDescendingValue);
        switch (type) {
            case ColumnType::Boolean:
                out.push_back(booleanOf(value) ? kTrue : kFalse);
                break;
            case ColumnType::Single:
            case ColumnType::Double:
            case ColumnType::DateTime:
                appendFloating(out, type, value);
                break;
            default:
                appendInteger(out, type, value);
                break;
        }
    } catch (...) {
        out.resize(start);
        throw;
    }
    if (!column.ascending) invertFrom(out, start + 1);
}

std::vector<uint8_t> encodeKey(std::span<const KeyColumn> columns, std::span<const KeyValue> values) {
    if (columns.size() != values.size())
        throw KeyError(KeyErrc::Mismatch, "an index key of " + std::to_string(columns.size()) + " columns got " +
                                              std::to_string(values.size()) + " values");
    std::vector<uint8_t> key;
    for (size_t i = 0; i < columns.size(); ++i) {
        try {
            appendColumnKey(key, columns[i], values[i]);
        } catch (const KeyError& e) {
            throw KeyError(e.code(), "key column " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    return key;
}

void appendRowPointer(std::vector<uint8_t>& out, uint32_t page, uint8_t row) {
    appendBigEndian(out, page & 0xFFFFFFu, 3);
    out.push_back(row);
}

int compareKeys(std::span<const uint8_t> a, std::span<const uint8_t> b) noexcept {
    const size_t n = std::min(a.size(), b.size());
    if (n > 0) {
        if (int c = std::memcmp(a.data(), b.data(), n)) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace jet::keys
