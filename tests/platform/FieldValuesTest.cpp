#include <gtest/gtest.h>

#include "platform/data/DataError.h"
#include "platform/data/FieldValues.h"

namespace {

using namespace kavro::data;

TEST(FieldValues, ReadsNullsAsEmptyZeroAndFalse) {
    EXPECT_EQ(toText(QVariant()), "");
    EXPECT_EQ(toInt64(QVariant(), "F"), 0);
    EXPECT_FALSE(toBool(QVariant(), "F"));
    EXPECT_EQ(toDouble(QVariant(), "F"), 0.0);
    EXPECT_FALSE(toDateTime(QVariant(), "F").isValid());
}

TEST(FieldValues, BooleansAreTrueForAnyNonZero) {
    EXPECT_TRUE(toBool(-1, "F"));
    EXPECT_TRUE(toBool(1, "F"));
    EXPECT_TRUE(toBool(2.5, "F"));
    EXPECT_FALSE(toBool(0, "F"));
    EXPECT_TRUE(toBool("True", "F"));
    EXPECT_FALSE(toBool("false", "F"));
    EXPECT_TRUE(toBool("-1", "F"));
    EXPECT_EQ(typed(-1, ftBoolean), QVariant(true));
    EXPECT_EQ(typed(0, ftBoolean), QVariant(false));
    EXPECT_EQ(typed(-1, ftInteger), QVariant(-1));
    EXPECT_EQ(toText(true), "True");
}

TEST(FieldValues, ConversionsThatCannotSucceedNameTheField) {
    try {
        toInt64("abc", "SirketID");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("'abc'"));
        EXPECT_TRUE(e.Message().contains("SirketID"));
    }
    EXPECT_THROW(toBool("belki", "F"), EDatabaseError);
    EXPECT_THROW(toDouble("x1", "F"), EDatabaseError);
    EXPECT_EQ(toInt64(" 42 ", "F"), 42);
    EXPECT_EQ(toInt64(2.6, "F"), 3);
}

TEST(FieldValues, SettingConvertsToTheFieldsType) {
    EXPECT_EQ(coerced("12", ftInteger, "F"), QVariant(qint64(12)));
    EXPECT_EQ(coerced(7, ftWideString, "F"), QVariant("7"));
    EXPECT_EQ(coerced("", ftInteger, "F"), QVariant());
    EXPECT_EQ(coerced(-1, ftBoolean, "F"), QVariant(true));
    EXPECT_EQ(coerced("", ftWideString, "F"), QVariant(""));
    EXPECT_THROW(coerced("x", ftInteger, "F"), EDatabaseError);
}

TEST(FieldValues, MatchesComparesByTheFieldsType) {
    const struct {
        QVariant have;
        QVariant want;
        TFieldType type;
        TLocateOptions options;
        bool match;
    } cases[] = {
        {-1, true, ftBoolean, loCaseInsensitive | loPartialKey, true},
        {0, true, ftBoolean, {}, false},
        {5, "5", ftInteger, {}, true},
        {5, 5.0, ftAutoInc, {}, true},
        {5, "x", ftInteger, {}, false},
        {"İstanbul", "İst", ftWideString, loPartialKey, true},
        {"Ankara", "ankara", ftWideString, {}, false},
        {"Ankara", "ankara", ftWideString, loCaseInsensitive, true},
        {QVariant(), QVariant(), ftWideString, {}, true},
        {QVariant(), "", ftWideString, {}, false},
        {"", QVariant(), ftWideString, {}, false},
        {2.5, 2.5, ftFloat, {}, true},
        {QDateTime(QDate(2024, 1, 2), QTime(0, 0)), QDate(2024, 1, 2), ftDateTime, {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matches(c.have, c.want, c.type, c.options), c.match)
            << c.have.toString().toStdString() << " vs " << c.want.toString().toStdString();
}

}  // namespace
