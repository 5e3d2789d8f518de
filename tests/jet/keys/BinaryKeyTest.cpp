// Binary key bytes (the 4-byte values of MSysQueries.Order are the ones
// Access-made files show, and the check of those files compares them) and
// the order they give: the order of the values, a value before the longer
// ones it begins.
#include "jet/keys/BinaryKey.h"

#include "jet/Value.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace jet::keys;
using jet::Bytes;

namespace {

std::vector<uint8_t> key(const Bytes* value) {
    std::vector<uint8_t> out;
    if (value)
        appendBinaryKey(out, *value, true);
    else
        appendNullBinaryKey(out, true);
    return out;
}

TEST(BinaryKeyTest, SegmentsOfEightWithTheirLength) {
    const Bytes four{0, 0, 0, 1}, eight{1, 2, 3, 4, 5, 6, 7, 8}, nine{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ((std::vector<uint8_t>{0x00}), key(nullptr));
    EXPECT_EQ((std::vector<uint8_t>{0x7F, 0, 0, 0, 1, 0, 0, 0, 0, 4}), key(&four));
    EXPECT_EQ((std::vector<uint8_t>{0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 8}), key(&eight));
    EXPECT_EQ((std::vector<uint8_t>{0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 0, 0, 0, 0, 0, 0, 0, 1}), key(&nine));
}

TEST(BinaryKeyTest, KeysSortAsTheValues) {
    std::vector<Bytes> values = {{},
                                 {0},
                                 {0, 0},
                                 {0, 1},
                                 {1},
                                 {1, 2, 3, 4, 5, 6, 7, 8},
                                 {1, 2, 3, 4, 5, 6, 7, 8, 0},
                                 {1, 2, 3, 4, 5, 6, 7, 9},
                                 {0xFF}};
    std::sort(values.begin(), values.end());
    std::vector<std::vector<uint8_t>> keys;
    keys.push_back(key(nullptr));
    for (const Bytes& v : values) keys.push_back(key(&v));
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1], keys[i]) << "value " << i;
}

}  // namespace
