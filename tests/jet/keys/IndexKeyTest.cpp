// Key bytes of each encodable type, the order they give (which must be the
// order of the values, nulls first ascending and last descending), and the
// refusals: unencodable types, wrong kinds, values out of range.
#include "jet/keys/IndexKey.h"
#include "jet/keys/BinaryKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace jet::keys;
using jet::ColumnType;
using jet::typeName;

namespace {

// Shorthand for the byte code the key functions take.
constexpr uint8_t t(ColumnType type) {
    return static_cast<uint8_t>(type);
}

// Encodes a one-column key, for comparing single parts.
std::vector<uint8_t> key(ColumnType type, KeyValue value, bool ascending = true) {
    return encodeKey(std::vector<KeyColumn>{{t(type), ascending}}, std::vector<KeyValue>{value});
}

TEST(IndexKeyTest, BytesOfEachType) {
    struct Case {
        ColumnType type;
        KeyValue value;
        bool ascending;
        std::vector<uint8_t> bytes;
    };
    // Flag 0x7F marks a value ascending and 0x80 descending. Signed integers are big-endian with
    // the sign bit flipped: Long 1 gives 80 00 00 01, and descending inverts every byte to 7F FF
    // FF FE. Integer 300 is 012C, flipped 812C, inverted 7ED3. Byte is unsigned, so 5 is 05 and
    // descending FA. Floats flip the sign bit of positives, e.g. 1.0 becomes BFF0, and invert all
    // bits of negatives, e.g. -1.0 becomes 400F FF.... A Boolean true is 00, while false and null
    // are both FF. Currency 35000 is 88B8 under a flipped sign byte.
    const Case cases[] = {
        {ColumnType::Long, int64_t(1), true, {0x7F, 0x80, 0x00, 0x00, 0x01}},
        {ColumnType::Long, int64_t(-1), true, {0x7F, 0x7F, 0xFF, 0xFF, 0xFF}},
        {ColumnType::Long, int64_t(1), false, {0x80, 0x7F, 0xFF, 0xFF, 0xFE}},
        {ColumnType::Long, std::monostate{}, true, {0x00}},
        {ColumnType::Long, std::monostate{}, false, {0xFF}},
        {ColumnType::Integer, int64_t(-32768), true, {0x7F, 0x00, 0x00}},
        {ColumnType::Integer, int64_t(300), false, {0x80, 0x7E, 0xD3}},
        {ColumnType::Byte, int64_t(5), true, {0x7F, 0x05}},
        {ColumnType::Byte, int64_t(5), false, {0x80, 0xFA}},
        {ColumnType::Currency, int64_t(35000), true, {0x7F, 0x80, 0, 0, 0, 0, 0, 0x88, 0xB8}},
        {ColumnType::Double, 1.0, true, {0x7F, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
        {ColumnType::Double, -1.0, true, {0x7F, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {ColumnType::Double, 1.0, false, {0x80, 0x40, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {ColumnType::Double, -1.0, false, {0x80, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0}},
        {ColumnType::DateTime, 27293.0, true, {0x7F, 0xC0, 0xDA, 0xA7, 0x40, 0, 0, 0, 0}},
        {ColumnType::Single, 1.0, true, {0x7F, 0xBF, 0x80, 0x00, 0x00}},
        {ColumnType::Single, -2.0, true, {0x7F, 0x3F, 0xFF, 0xFF, 0xFF}},
        {ColumnType::Boolean, true, true, {0x7F, 0x00}},
        {ColumnType::Boolean, false, true, {0x7F, 0xFF}},
        {ColumnType::Boolean, true, false, {0x80, 0xFF}},
        {ColumnType::Boolean, std::monostate{}, true, {0x7F, 0xFF}},
        {ColumnType::Boolean, int64_t(-1), true, {0x7F, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(key(c.type, c.value, c.ascending), c.bytes)
            << typeName(t(c.type)) << (c.ascending ? " asc" : " desc") << " case " << (&c - cases);
}

// Sorting values by their key bytes gives the values' own order.
template <class V>
void expectOrderPreserved(ColumnType type, std::vector<V> values) {
    // Each set of values is checked in both directions; sorting first lets an index in keyed refer
    // back to a value's rank.
    for (bool ascending : {true, false}) {
        std::vector<std::pair<std::vector<uint8_t>, size_t>> keyed;
        std::sort(values.begin(), values.end());
        for (size_t i = 0; i < values.size(); ++i) keyed.emplace_back(key(type, KeyValue(values[i]), ascending), i);
        // A Boolean is never null (null encodes as false).
        const bool nullable = type != ColumnType::Boolean;
        // The null key is tagged SIZE_MAX, an index no value has, so it can be found after sorting
        // and then skipped.
        if (nullable) keyed.emplace_back(key(type, std::monostate{}, ascending), SIZE_MAX);
        // Sorted only by compareKeys, so the order comes from the key bytes alone. stable_sort
        // keeps equal keys, from duplicate values, in their original order.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return compareKeys(a.first, b.first) < 0; });
        // Null first ascending, last descending.
        if (nullable) {
            EXPECT_EQ(ascending ? keyed.front().second : keyed.back().second, SIZE_MAX) << typeName(t(type));
        }
        std::vector<V> order;
        for (const auto& [k, i] : keyed)
            if (i != SIZE_MAX) order.push_back(values[i]);
        // A descending key puts the largest value first, so the order is reversed before checking
        // it ascends.
        if (!ascending) std::reverse(order.begin(), order.end());
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << typeName(t(type));
    }
}

TEST(IndexKeyTest, KeyOrderIsValueOrder) {
    // A fixed seed keeps the random values the same on every run.
    std::mt19937_64 rng(42);
    auto ints = [&](int64_t lo, int64_t hi) {
        // The range ends, their neighbours and zero, plus -1 and 1 for signed types, where sign
        // handling could go wrong. 300 random values follow.
        std::vector<int64_t> v{lo, hi, 0, lo + 1, hi - 1};
        if (lo < 0) v.insert(v.end(), {-1, 1});
        std::uniform_int_distribution<int64_t> d(lo, hi);
        for (int i = 0; i < 300; ++i) v.push_back(d(rng));
        return v;
    };
    expectOrderPreserved(ColumnType::Byte, ints(0, 255));
    expectOrderPreserved(ColumnType::Integer, ints(INT16_MIN, INT16_MAX));
    expectOrderPreserved(ColumnType::Long, ints(INT32_MIN, INT32_MAX));
    // Currency takes the full int64 range, so INT64_MIN and INT64_MAX test the sign flip at its
    // limits.
    expectOrderPreserved(ColumnType::Currency, ints(INT64_MIN, INT64_MAX));

    std::vector<double> reals{0.0,
                              1e-300,
                              -1e-300,
                              1.5,
                              -1.5,
                              1e300,
                              -1e300,
                              36526.75,
                              -693593.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    std::normal_distribution<double> d(0, 1e6);
    for (int i = 0; i < 300; ++i) reals.push_back(d(rng));
    expectOrderPreserved(ColumnType::Double, reals);
    expectOrderPreserved(ColumnType::DateTime, reals);
    std::vector<double> singles;
    for (double r : reals) singles.push_back(static_cast<float>(r));  // exact in a Single
    expectOrderPreserved(ColumnType::Single, singles);
    // -1 is true and sorts before 0 (false), as a true key 00 sorts before a false key FF.
    expectOrderPreserved(ColumnType::Boolean, std::vector<int64_t>{-1, 0});
}

TEST(IndexKeyTest, MultiColumnKeyConcatenatesPartsAndSortsByFirstColumnFirst) {
    const std::vector<KeyColumn> columns{
        {t(ColumnType::Long), true}, {t(ColumnType::DateTime), false}, {t(ColumnType::Boolean), true}};
    const auto a = encodeKey(columns, std::vector<KeyValue>{int64_t(7), std::monostate{}, true});
    std::vector<uint8_t> expected = key(ColumnType::Long, int64_t(7));
    for (auto part : {key(ColumnType::DateTime, std::monostate{}, false), key(ColumnType::Boolean, true)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(a, expected);
    // 5 bytes for the Long, 1 for the null DateTime (no value bytes) and 2 for the Boolean.
    EXPECT_EQ(a.size(), 5u + 1u + 2u);

    const auto b = encodeKey(columns, std::vector<KeyValue>{int64_t(7), 40000.0, false});
    const auto c = encodeKey(columns, std::vector<KeyValue>{int64_t(8), 1.0, true});
    // a and b share the Long part, so the DateTime decides. Descending, b's value flag 0x80 comes
    // before a's null flag 0xFF.
    EXPECT_LT(compareKeys(b, a), 0);  // a value sorts before null in a descending column
    // The first column decides: 7 comes before 8 whatever follows.
    EXPECT_LT(compareKeys(a, c), 0);

    std::vector<uint8_t> entry = a;
    appendRowPointer(entry, 0x012345, 9);
    // The row pointer is the page in three big-endian bytes followed by the row in one byte.
    EXPECT_EQ(std::vector<uint8_t>(entry.end() - 4, entry.end()), (std::vector<uint8_t>{0x01, 0x23, 0x45, 0x09}));
}

TEST(IndexKeyTest, OnlyNumericDateAndBooleanTypesAreEncodable) {
    for (ColumnType type : {ColumnType::Boolean, ColumnType::Byte, ColumnType::Integer, ColumnType::Long,
                            ColumnType::Currency, ColumnType::Single, ColumnType::Double, ColumnType::DateTime})
        EXPECT_TRUE(canEncode(type)) << typeName(t(type));
    // Includes two raw codes as well as named types, so codes outside the named list are also
    // checked.
    for (uint8_t type : {t(ColumnType::Text), t(ColumnType::Memo), t(ColumnType::Binary), t(ColumnType::Ole),
                         t(ColumnType::Guid), t(ColumnType::Numeric), uint8_t(0x00), uint8_t(0x12)})
        EXPECT_FALSE(canEncode(type)) << typeName(type);
    try {
        key(ColumnType::Text, std::monostate{});
        FAIL() << "encoded a text key";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.code(), KeyErrc::Unsupported);
        // The message names the column's type.
        EXPECT_NE(std::string(e.what()).find("Text columns cannot be encoded"), std::string::npos) << e.what();
    }
}

TEST(IndexKeyTest, BadValuesAreRefusedWithTheirColumn) {
    struct Case {
        ColumnType type;
        KeyValue value;
        KeyErrc code;
    };
    const Case cases[] = {
        {ColumnType::Byte, int64_t(256), KeyErrc::OutOfRange},
        {ColumnType::Byte, int64_t(-1), KeyErrc::OutOfRange},
        {ColumnType::Integer, int64_t(32768), KeyErrc::OutOfRange},
        {ColumnType::Long, int64_t(INT64_C(1) << 31), KeyErrc::OutOfRange},
        {ColumnType::Single, 1e39, KeyErrc::OutOfRange},
        {ColumnType::Long, 1.5, KeyErrc::WrongKind},
        {ColumnType::Currency, true, KeyErrc::WrongKind},
        {ColumnType::Double, true, KeyErrc::WrongKind},
        {ColumnType::Boolean, 0.5, KeyErrc::WrongKind},
    };
    // A valid first column, so each bad value sits in column 2 and the message must name that
    // position.
    const std::vector<KeyColumn> lead{{t(ColumnType::Long), true}};
    for (const auto& c : cases) {
        const std::vector<KeyColumn> columns{{t(ColumnType::Long), true}, {t(c.type), true}};
        try {
            encodeKey(columns, std::vector<KeyValue>{int64_t(1), c.value});
            ADD_FAILURE() << "accepted case " << (&c - cases);
        } catch (const KeyError& e) {
            EXPECT_EQ(e.code(), c.code) << e.what();
            // rfind at position 0 checks that the message starts with the column prefix.
            EXPECT_EQ(std::string(e.what()).rfind("key column 2: ", 0), 0u) << e.what();
        }
    }
    // Fewer values than columns is refused.
    EXPECT_THROW(encodeKey(lead, std::vector<KeyValue>{}), KeyError);
}

}  // namespace

namespace {

// Binary keys: eight bytes a segment, each followed by 9 while more follow or
// by the count it holds; descending inverts all but the inner 9s; the order
// of keys is the order of the bytes, a prefix first.
TEST(BinaryKey, SegmentsAndOrder) {
    // Builds an ascending or descending binary key from a bare value.
    auto binary = [](std::vector<uint8_t> value, bool ascending = true) {
        std::vector<uint8_t> out;
        appendBinaryKey(out, value, ascending);
        return out;
    };
    // Values are split into 8-byte segments. A full segment with more to follow is marked with 9,
    // and the last segment is padded with zeros and marked with its real length: one byte 0xAB
    // gives AB, seven zeros, 1. A 10-byte value gives a segment, 9, then 9, 10, six zeros, 2. The
    // empty value is the flag alone.
    const std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> cases = {
        {{}, {0x7F}},
        {{0xAB}, {0x7F, 0xAB, 0, 0, 0, 0, 0, 0, 0, 1}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 8}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 0, 0, 0, 0, 0, 0, 2}},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(expected, binary(value)) << value.size();
    // Descending with 9 bytes: flag 0x80, the first segment inverted (1 becomes FE), the inner 9
    // kept, then 9 with its padding inverted to F6 and FFs, and the count 1 inverted to FE.
    EXPECT_EQ((std::vector<uint8_t>{0x80, 0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF7, 9, 0xF6, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
              binary({1, 2, 3, 4, 5, 6, 7, 8, 9}, false));
    std::vector<uint8_t> null;
    appendNullBinaryKey(null, true);
    EXPECT_EQ(std::vector<uint8_t>{0x00}, null);
    const std::vector<std::vector<uint8_t>> ordered = {
        {}, {0}, {0, 0}, {1}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8, 0}, {2}};
    // Each value must sort before the next, including a value before the longer ones that begin
    // with it.
    for (size_t i = 1; i < ordered.size(); ++i) {
        EXPECT_LT(binary(ordered[i - 1]), binary(ordered[i])) << i;
        // Descending, the empty value stays a prefix and so still sorts first.
        if (i > 1) {
            EXPECT_GT(binary(ordered[i - 1], false), binary(ordered[i], false)) << i;
        }
    }
}

}  // namespace
