// Regional separators from the C locale, and the time separator of a time format.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "TestLocale.h"
#include "sqlhelpers/RegionalFormat.h"

using namespace kavro::sqlhelpers;

namespace {

TEST(RegionalFormatTest, TimeSeparatorOfAFormat) {
    struct Case {
        const char* format;
        const char16_t* separator;
    };
    const Case cases[] = {
        {"%H:%M:%S", u":"},    {"%T", u":"},       {"%R", u":"},      {"%r", u":"},        {"%H.%M.%S", u"."},
        {"%I:%M:%S %p", u":"}, {"%p %l.%M", u"."}, {"%OH.%OM", u"."}, {"%H時%M分", u"時"}, {"%%%H-%M", u"-"},
        {"%M", u":"},          {"%H%M", u":"},     {"", u":"},        {"%", u":"},
    };
    for (const Case& c : cases) EXPECT_EQ(timeSeparatorOf(c.format), QString::fromUtf16(c.separator)) << c.format;
    EXPECT_EQ(timeSeparatorOf(nullptr), QStringLiteral(":"));
}

TEST(RegionalFormatTest, SeparatorsFollowTheLocale) {
    struct Case {
        const char* locale;
        const char* decimal;
        const char* time;
    };
    for (const Case& c : {Case{"C", ".", ":"}, Case{"tr_TR.UTF-8", ",", ":"}, Case{"fi_FI.UTF-8", ",", "."}}) {
        ScopedLocale locale(c.locale);
        if (!locale.active()) {
            ADD_FAILURE() << "locale " << c.locale << " could not be made (localedef and the locales package needed)";
            continue;
        }
        EXPECT_EQ(regionalDecimalSeparator(), QString::fromLatin1(c.decimal)) << c.locale;
        EXPECT_EQ(regionalTimeSeparator(), QString::fromLatin1(c.time)) << c.locale;
    }
}

}  // namespace
