// Text keys under the three General sort orders, byte for byte, for the
// characters a Turkish business file holds: Turkish letters in both cases,
// the dotted and dotless i, blanks, hyphen and apostrophe (which the Jet 4
// orders key apart, in the unprintable part), digits, punctuation, accents,
// a surrogate pair and texts at and past the longest keyed length. The
// expected bytes are read off the code tables by hand (see tables/README.md).
#include "jet/keys/TextIndexKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace jet::keys;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes keyOf(std::u16string_view text, TextOrder order, bool ascending = true) {
    Bytes key;
    appendTextKeyPart(key, text, ascending, order);
    return key;
}

struct Case {
    TextOrder order;
    std::u16string text;
    Bytes key;
};

}  // namespace

TEST(TextIndexKey, EncodesEachOrderAsAccessDoes) {
    using enum TextOrder;
    const Case cases[] = {
        // General Legacy (Access 2000-2007).
        {GeneralLegacy, u"ab", {0x7F, 0x4A, 0x4C, 0x01, 0x00}},
        {GeneralLegacy, u"AB", {0x7F, 0x4A, 0x4C, 0x01, 0x00}},
        {GeneralLegacy, u"a b", {0x7F, 0x4A, 0x07, 0x4C, 0x01, 0x00}},
        {GeneralLegacy, u"ab  ", {0x7F, 0x4A, 0x4C, 0x01, 0x00}},
        {GeneralLegacy, u"", {0x7F, 0x01, 0x00}},
        {GeneralLegacy, u"a.0,&_", {0x7F, 0x4A, 0x1C, 0x36, 0x1A, 0x12, 0x2B, 0x03, 0x01, 0x00}},
        {GeneralLegacy, u"a-b", {0x7F, 0x4A, 0x4C, 0x01, 0x01, 0x01, 0x01, 0x80, 0x0B, 0x06, 0x82, 0x00}},
        {GeneralLegacy, u"O'C", {0x7F, 0x64, 0x4D, 0x01, 0x01, 0x01, 0x01, 0x80, 0x0B, 0x06, 0x80, 0x00}},
        {GeneralLegacy, u"ış", {0x7F, 0x59, 0x6B, 0x01, 0x03, 0x1C, 0x00}},
        {GeneralLegacy, u"IŞ", {0x7F, 0x59, 0x6B, 0x01, 0x02, 0x1C, 0x00}},
        {GeneralLegacy, u"İI", {0x7F, 0x59, 0x59, 0x01, 0x10, 0x00}},
        {GeneralLegacy, u"iİ", {0x7F, 0x59, 0x59, 0x01, 0x02, 0x10, 0x00}},
        {GeneralLegacy, u"çÇ", {0x7F, 0x4D, 0x4D, 0x01, 0x1C, 0x1C, 0x00}},
        {GeneralLegacy, u"Çağrı-Öz", {0x7F, 0x4D, 0x4A, 0x55, 0x69, 0x59, 0x64, 0x78, 0x01, 0x1C, 0x02, 0x15,
                                      0x02, 0x03, 0x13, 0x01, 0x01, 0x01, 0x80, 0x1B, 0x06, 0x82, 0x00}},
        {GeneralLegacy, u"é", {0x7F, 0x51, 0x01, 0x0E, 0x00}},
        {GeneralLegacy, u"\U0001F600", {0x7F, 0xB0, 0x3F, 0xB6, 0xFC, 0x01, 0x3F, 0x3F, 0x00}},
        // General (Access 2010 and later).
        {General, u"a b", {0x7F, 0x0E, 0x02, 0x07, 0x02, 0x0E, 0x09, 0x01, 0x00}},
        {General, u"ış", {0x7F, 0x0E, 0x32, 0x0E, 0x91, 0x01, 0x03, 0x1C, 0x00}},
        {General, u"a-b", {0x7F, 0x0E, 0x02, 0x0E, 0x09, 0x01, 0x01, 0x01, 0x01, 0x80, 0x0B, 0x06, 0x82, 0x00}},
        // Jet 3 General (Access 97): accents as half bytes; characters of no
        // Jet 3 code page (Ş, ı) add nothing.
        {General97, u"ab", {0x7F, 0x60, 0x61, 0x00}},
        {General97, u"ç", {0x7F, 0x62, 0x09, 0x00}},
        {General97, u"aç", {0x7F, 0x60, 0x62, 0x02, 0x90}},
        {General97, u"a-b 0", {0x7F, 0x60, 0x1E, 0x61, 0x11, 0x56, 0x00}},
        {General97, u"Şı", {0x7F, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, keyOf(c.text, c.order))
            << std::string(c.text.begin(), c.text.end()) << " order " << int(c.order);
}

TEST(TextIndexKey, DescendingPartsAreInverted) {
    EXPECT_EQ((Bytes{0x80, 0xB5, 0xB3, 0xFE, 0xFF, 0x00}), keyOf(u"ab", TextOrder::GeneralLegacy, false));
    EXPECT_EQ((Bytes{0x80, 0x9F, 0x9E, 0xFF}), keyOf(u"ab", TextOrder::General97, false));
    EXPECT_GT(keyOf(u"ab", TextOrder::General, false), keyOf(u"abc", TextOrder::General, false));
    Bytes nulls;
    appendNullTextKeyPart(nulls, true);
    appendNullTextKeyPart(nulls, false);
    EXPECT_EQ((Bytes{0x00, 0xFF}), nulls);
}

TEST(TextIndexKey, OnlyTheFirst255CodeUnitsCount) {
    const std::u16string longest(kMaxTextKeyUnits, u'a');
    for (TextOrder order : {TextOrder::General97, TextOrder::GeneralLegacy, TextOrder::General}) {
        EXPECT_EQ(keyOf(longest, order), keyOf(longest + u"b", order));
        EXPECT_NE(keyOf(longest.substr(1) + u"b", order), keyOf(longest, order));
    }
    EXPECT_EQ(1 + kMaxTextKeyUnits + 2, keyOf(longest, TextOrder::GeneralLegacy).size());
}

TEST(TextIndexKey, EveryCodeUnitHasAKey) {
    // No code unit throws or is left out of the tables; keys of one unit
    // differ from the empty text's unless the unit is ignored.
    for (TextOrder order : {TextOrder::General97, TextOrder::GeneralLegacy, TextOrder::General}) {
        size_t keyed = 0;
        for (uint32_t u = 1; u <= 0xFFFF; ++u) {
            const char16_t unit = static_cast<char16_t>(u);
            if (keyOf(std::u16string_view(&unit, 1), order) != keyOf(u"", order)) ++keyed;
        }
        EXPECT_GT(keyed, order == TextOrder::General97 ? 180u : 40000u) << int(order);
    }
}

TEST(TextIndexKey, OrdersByLocaleAndVersion) {
    EXPECT_EQ(TextOrder::General97, textOrderOf(true, 0x0409, 0));
    EXPECT_EQ(TextOrder::GeneralLegacy, textOrderOf(false, 0x0409, 0));
    EXPECT_EQ(TextOrder::General, textOrderOf(false, 0x0409, 1));
    EXPECT_FALSE(textOrderOf(false, 0x041F, 0));
    EXPECT_FALSE(textOrderOf(true, 0x041F, 0));
}
