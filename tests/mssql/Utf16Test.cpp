#include "mssql/Utf16.h"

#include <gtest/gtest.h>

using namespace kavro::mssql;

TEST(Utf16, RoundTripsTurkishAndAstralText) {
    const std::string text = "Çağrı İŞ ğüşöçı — €; 😀 [x]";
    std::u16string wide = toUtf16(text);
    EXPECT_EQ(wide, u"Çağrı İŞ ğüşöçı — €; 😀 [x]");
    EXPECT_EQ(toUtf8(wide), text);
}

TEST(Utf16, ReplacesIllFormedInput) {
    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},                  // byte that never starts a sequence
        {"\xC3", u"\uFFFD"},            // truncated
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong
        {"\xED\xA0\x80", u"\uFFFD"},    // surrogate encoded in UTF-8
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) EXPECT_EQ(toUtf16(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(toUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");  // lone surrogate
}
