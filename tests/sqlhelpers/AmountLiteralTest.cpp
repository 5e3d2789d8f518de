// Amounts as SQL numeric literals, from numbers and from text under a given
// decimal separator.
#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <limits>

#include "QStringPrinter.h"
#include "sqlhelpers/AmountLiteral.h"
#include "sqlhelpers/FonkDBError.h"

using namespace kavro::sqlhelpers;

namespace {

TEST(AmountLiteralTest, WritesTwoDecimalsWithAFullStop) {
    struct Case {
        QVariant value;
        const char* expected;
    };
    const Case cases[] = {
        {1234.5, "1234.50"},
        {0.0, "0.00"},
        {-2.5, "-2.50"},
        {7, "7.00"},
        {1234567.891, "1234567.89"},
        {QVariant(), "0.00"},  // unassigned
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {-0.001, "0.00"},                                          // no negative zero
        {2.675, "2.67"},                                           // the double is below the half
        {0.995, "0.99"},                                           // the double is 0.994999999999999996 in 18 digits
        {qlonglong(-9007199254740993LL), "-9007199254740992.00"},  // as a double
        {1e20, "100000000000000000000.00"},
        {-1e18, "-1000000000000000000.00"},
        {true, "-1.00"},
        {false, "0.00"},
        {QVariant(3.5f), "3.50"},
        {QVariant(uint(42)), "42.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(sqlAmountLiteral(c.value, u","), QString::fromLatin1(c.expected));
        EXPECT_EQ(sqlAmountLiteral(c.value, u"."), QString::fromLatin1(c.expected));
    }
}

TEST(AmountLiteralTest, ReadsTextWithTheRegionalSeparator) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        const char* expected;
    };
    const Case cases[] = {
        {u"1234,5", u",", "1234.50"}, {u"1234.5", u".", "1234.50"}, {u" -2,5 ", u",", "-2.50"},
        {u"+7", u",", "7.00"},        {u",5", u",", "0.50"},        {u"3,", u",", "3.00"},
        {u"1,5E3", u",", "1500.00"},  {u"1e-2", u".", "0.01"},      {u"12٫5", u"٫", "12.50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sqlAmountLiteral(QString::fromUtf16(c.text), QStringView(c.separator)),
                  QString::fromLatin1(c.expected))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(AmountLiteralTest, WhatIsNoNumberIsAnErrorNamingTheValue) {
    struct Bad {
        QVariant value;
        const char16_t* separator;
        const char* named;
    };
    const Bad bad[] = {
        {QStringLiteral("abc"), u",", "'abc'"},
        {QStringLiteral("1234.5"), u",", "'1234.5'"},    // a full stop where the locale writes a comma
        {QStringLiteral("1.234,5"), u",", "'1.234,5'"},  // no digit grouping
        {QStringLiteral(""), u",", "''"},
        {QStringLiteral("-"), u".", "'-'"},
        {QStringLiteral("1e"), u".", "'1e'"},
        {QStringLiteral("1e999"), u".", "'1e999'"},
        {QVariant(QMetaType::fromType<double>()), u",", "null"},
        {QVariant::fromValue(nullptr), u",", "null"},
        {QDate(2024, 3, 5), u",", "2024-03-05"},
        {std::numeric_limits<double>::infinity(), u",", "inf"},
        {std::nan(""), u",", "nan"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.named);
        try {
            sqlAmountLiteral(b.value, QStringView(b.separator));
            ADD_FAILURE() << "no error";
        } catch (const EFonkDBError& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(b.named), Qt::CaseInsensitive)) << error.what();
        }
    }
}

}  // namespace
