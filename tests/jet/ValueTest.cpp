// Value formatting and the text codec.
#include <gtest/gtest.h>

#include "jet/TextCodec.h"
#include "jet/Value.h"

using namespace jet;

namespace {
// Turns a list of ints into bytes, keeping only the low eight bits of each, so the codec cases
// below can be written as plain integer lists.
std::vector<uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(static_cast<uint8_t>(b));
    return v;
}
}  // namespace

// A Jet date is a count of days from 1899-12-30 with the time of day in the fraction. For negative
// values the fraction is still a time after midnight, so -1.25 reads as day -1 at 06:00, not 18:00
// on day -2.
TEST(Value, JetDatesIncludingNegativeAndRounding) {
    struct Case {
        double days;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30T00:00:00"},
        {1.5, "1899-12-31T12:00:00"},
        {-1.25, "1899-12-29T06:00:00"},  // negative days, positive time of day
        {-0.5, "1899-12-30T12:00:00"},
        {36526.0, "2000-01-01T00:00:00"},
        {27293.0, "1974-09-21T00:00:00"},
        {2.0 - 1e-9, "1900-01-01T00:00:00"},  // rounds up across midnight
        {2958465.999988426, "9999-12-31T23:59:59"},
        {-657434.0, "0100-01-01T00:00:00"},
    };
    // Each case streams its day count on failure, so the failing input is named.
    for (const Case& c : cases) EXPECT_EQ(c.text, formatDateTime(DateTime{c.days})) << c.days;
}

// Currency is an integer count of ten-thousandths: 35000 prints as 3.5000 and -1 as -0.0001.
// INT64_MIN must print its full magnitude without overflowing when negated.
TEST(Value, ExactDecimalsAndCurrency) {
    EXPECT_EQ("3.5000", formatCurrency({35000}));
    EXPECT_EQ("-0.0001", formatCurrency({-1}));
    EXPECT_EQ("0.0000", formatCurrency({0}));
    EXPECT_EQ("-922337203685477.5808", formatCurrency({INT64_MIN}));
    // Decimal places the point `scale` digits from the right of `magnitude`. With scale 6, 12345
    // needs a leading 0.0 to fill six places, giving -0.012345.
    Decimal d;
    d.magnitude = 12345;
    d.scale = 4;
    d.negative = true;
    EXPECT_EQ("-1.2345", formatDecimal(d));
    d.scale = 6;
    EXPECT_EQ("-0.012345", formatDecimal(d));
    d.magnitude = 0;
    EXPECT_EQ("0.000000", formatDecimal(d)) << "no negative zero";
    d.negative = false;
    d.scale = 0;
    // All 128 bits set: the formatter must print all 39 digits of the largest unsigned magnitude.
    d.magnitude = ~static_cast<unsigned __int128>(0);
    EXPECT_EQ("340282366920938463463374607431768211455", formatDecimal(d));
}

// Bytes 0 to 15 show the layout: the first three groups print their bytes reversed (03020100,
// 0504, 0706) and the last eight print in stored order.
TEST(Value, GuidsAndExtendedDates) {
    Guid g;
    for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ("{03020100-0504-0706-0809-0A0B0C0D0E0F}", formatGuid(g));
    EXPECT_EQ("0001-01-01T00:00:00", formatExtDateTime({0, 0}));
    // Extended dates are days from 0001-01-01 plus ticks of 100 ns: 730119 days is 2000-01-01, and
    // 15,000,000 ticks is 1.5 seconds.
    EXPECT_EQ("2000-01-01T00:00:01.5", formatExtDateTime({730119, 15000000}));
}

TEST(Value, ExtendedDateTextReadsBackExactly) {
    for (const char* text : {"0001-01-01T00:00:00", "2000-01-01T00:00:01.5", "2021-06-14T22:45:12.3456789",
                             "9999-12-31T23:59:59.9999999", "2024-02-29T00:00:00"}) {
        auto x = parseExtDateTime(text);
        ASSERT_TRUE(x) << text;
        EXPECT_EQ(text, formatExtDateTime(*x));
    }
    // A date alone parses as midnight. A space may stand for the T, and 0.000001 s is 10 ticks.
    EXPECT_EQ(ExtDateTime({730119, 0}), parseExtDateTime("2000-01-01"));
    EXPECT_EQ(ExtDateTime({730119, 10}), parseExtDateTime("2000-01-01 00:00:00.000001"));
    // Rejected: an empty string, an impossible day or month, year zero, hour 24, more than seven
    // fractional digits, a dot with no digits, trailing text and a two-digit year.
    for (const char* bad : {"", "2021-02-29", "2021-13-01", "0000-01-01", "2021-06-14T24:00:00",
                            "2021-06-14T22:45:12.12345678", "2021-06-14T22:45:12.", "2021-06-14x", "21-06-14"})
        EXPECT_FALSE(parseExtDateTime(bad)) << bad;
}

TEST(TextCodec, Jet4CompressedAndPlainUnicode) {
    struct Case {
        std::vector<uint8_t> stored;
        const char* utf8;
    } cases[] = {
        {bytes({'h', 0, 'i', 0}), "hi"},
        {bytes({0xFF, 0xFE, 'a', 'b', 'c'}), "abc"},
        {bytes({0xFF, 0xFE, 'a', 0, 0x1F, 0x04, 0, 'z'}), "aПz"},  // switch to two-byte and back
        {bytes({0xFF, 0xFE, 0xE4, 0xE4}), "ää"},                   // Latin-1 bytes
        {bytes({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},     // a surrogate pair
        {bytes({0x3D, 0xD8, 'a', 0}),
         "\xEF\xBF\xBD"
         "a"},                               // an unpaired surrogate
        {bytes({0xFF, 0xFE, 0, 0x41}), ""},  // a dangling half character
        {bytes({}), ""},
    };
    // With false the codec reads Jet 4 text. Each case pairs stored bytes with the UTF-8 it must
    // return. The last cases show that a lone surrogate becomes the replacement character and a
    // trailing half character is dropped, not thrown.
    TextCodec codec(false, 1252);
    for (const Case& c : cases) EXPECT_EQ(c.utf8, codec.decode(c.stored));
}

TEST(TextCodec, Jet3CodePagesToUtf8AndBack) {
    // With true the codec maps single bytes through the Windows code page given. A byte the page
    // leaves undefined decodes to the replacement character.
    TextCodec western(true, 1252);
    EXPECT_EQ("€ é", western.decode(bytes({0x80, 0x20, 0xE9})));
    EXPECT_EQ(
        "a\xEF\xBF\xBD"
        "b",
        western.decode(bytes({'a', 0x81, 'b'})))
        << "an undefined byte";
    EXPECT_EQ(std::string("\x80\xE9", 2), western.encode("€é"));
    TextCodec turkish(true, 1254);
    EXPECT_EQ("Şğİı", turkish.decode(bytes({0xDE, 0xF0, 0xDD, 0xFD})));
    // An unknown code page is not an error: the codec falls back to 1252.
    TextCodec unknown(true, 4242);
    EXPECT_EQ(1252, unknown.codePage()) << "unknown code pages read as Windows Western";
}

TEST(TextCodec, NamesCompareWithoutRegardToCase) {
    EXPECT_TRUE(equalsIgnoreCase("BaglantiAyar", "baglantiAyar"));
    EXPECT_TRUE(equalsIgnoreCase("ŞİRKET", "şirket"));
    EXPECT_TRUE(equalsIgnoreCase("ÇÖĞÜ", "çöğü"));
    EXPECT_TRUE(equalsIgnoreCase("МИР", "мир"));
    EXPECT_FALSE(equalsIgnoreCase("Table1", "Table"));
    EXPECT_FALSE(equalsIgnoreCase("a", "b"));
    EXPECT_EQ("sirketkarti", foldCase("SirketKARTI"));
}
