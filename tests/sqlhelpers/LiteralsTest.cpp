// Date, date-time, null-safe sum and movement-kind builders.
#include <gtest/gtest.h>

#include <ctime>

#include "QStringPrinter.h"
#include "sqlhelpers/FonkDBError.h"
#include "sqlhelpers/Literals.h"

using namespace kavro::sqlhelpers;

namespace {

QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

TEST(LiteralsTest, DateLiteralsByKind) {
    EXPECT_EQ(sqlDateLiteral(at(2024, 3, 5, 14, 7, 9), DbtMSSql), QStringLiteral("'2024-03-05'"));
    EXPECT_EQ(sqlDateLiteral(at(2024, 3, 5, 14, 7, 9), DbtAccess), QStringLiteral("#2024-03-05#"));
    EXPECT_EQ(sqlDateLiteral(at(2025, 1, 1), DbtAccess), QStringLiteral("#2025-01-01#"));
    EXPECT_EQ(sqlDateLiteral(at(2025, 1, 1), DbtMSSql), QStringLiteral("'2025-01-01'"));
    EXPECT_EQ(sqlDateLiteral(at(2025, 1, 1), DbtMySQL), QStringLiteral("'2025-01-01'"));
    EXPECT_EQ(sqlDateLiteral(at(5, 12, 31), DbtAccess), QStringLiteral("#0005-12-31#"));
}

TEST(LiteralsTest, DateTimeLiteralsByKindAndSeparator) {
    struct Case {
        QDateTime value;
        TDBTipi kind;
        const char16_t* separator;
        const char* expected;
    };
    const Case cases[] = {
        {at(2024, 3, 5, 14, 7, 9), DbtMSSql, u":", "'2024-03-05 14:07:09'"},
        {at(2024, 3, 5, 14, 7, 9), DbtMySQL, u":", "'2024-03-05 14:07:09'"},
        {at(2024, 3, 5, 14, 7, 9), DbtAccess, u":", "#2024-03-05 14.07.09#"},
        {at(2025, 1, 1, 8, 5, 9), DbtMSSql, u".", "'2025-01-01 08.05.09'"},
        {at(2025, 1, 1, 8, 5, 9), DbtAccess, u".", "#2025-01-01 08.05.09#"},
        {at(2025, 1, 1, 8, 5, 9, 999), DbtAccess, u":", "#2025-01-01 08.05.09#"},  // milliseconds dropped
        {at(2025, 1, 1, 8, 5, 9, 999), DbtMSSql, u":", "'2025-01-01 08:05:09'"},
        {at(2025, 1, 1), DbtAccess, u":", "#2025-01-01 00.00.00#"},
        {at(2025, 1, 1), DbtMySQL, u":", "'2025-01-01 00:00:00'"},
        {at(2025, 12, 31, 23, 59, 59), DbtMSSql, u":", "'2025-12-31 23:59:59'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sqlDateTimeLiteral(c.value, c.kind, QStringView(c.separator)), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(accessDateTimeLiteral(at(2024, 3, 5, 14, 7, 9)), QStringLiteral("#2024-03-05 14.07.09#"));
}

// Local times a daylight-saving change skips are still dates and times to write.
TEST(LiteralsTest, LocalTimesInADaylightSavingGapAreWritten) {
    struct Case {
        const char* zone;
        QDateTime value;
        const char* date;
        const char* dateTime;
    };
    const Case cases[] = {
        {"Europe/Berlin", at(2025, 3, 30, 2, 30, 0), "'2025-03-30'", "'2025-03-30 02:30:00'"},
        {"America/Sao_Paulo", at(2018, 11, 4, 0, 0, 0), "'2018-11-04'", "'2018-11-04 00:00:00'"},
        {"Europe/Istanbul", at(2015, 3, 29, 3, 30, 0), "'2015-03-29'", "'2015-03-29 03:30:00'"},
    };
    const QByteArray savedZone = qgetenv("TZ");
    for (const Case& c : cases) {
        qputenv("TZ", c.zone);
        tzset();
        const QDateTime local(c.value.date(), c.value.time());
        EXPECT_FALSE(local.isValid()) << c.zone << ": the case is no longer in a gap";
        EXPECT_EQ(sqlDateLiteral(local, DbtMSSql), QString::fromLatin1(c.date)) << c.zone;
        EXPECT_EQ(sqlDateTimeLiteral(local, DbtMSSql, u":"), QString::fromLatin1(c.dateTime)) << c.zone;
        EXPECT_EQ(accessDateTimeLiteral(local),
                  QString::fromLatin1(c.dateTime).replace(u'\'', u'#').replace(u':', u'.'))
            << c.zone;
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

TEST(LiteralsTest, InvalidDateTimeIsAnError) {
    EXPECT_THROW(sqlDateLiteral(QDateTime(), DbtAccess), EFonkDBError);
    EXPECT_THROW(sqlDateTimeLiteral(QDateTime(), DbtMSSql, u":"), EFonkDBError);
    EXPECT_THROW(accessDateTimeLiteral(QDateTime()), EFonkDBError);
}

TEST(LiteralsTest, NullSafeSumInsertsTheFieldUnchanged) {
    EXPECT_EQ(sqlNullSafeSum(u"Tutar", DbtMSSql),
              QStringLiteral(" CASE WHEN sum(Tutar) IS NOT NULL THEN sum(Tutar) ELSE 0 END "));
    EXPECT_EQ(sqlNullSafeSum(u"Tutar", DbtAccess),
              QStringLiteral(" IIF( sum(Tutar) IS NOT NULL , sum(Tutar) , 0.0 ) "));
    EXPECT_EQ(sqlNullSafeSum(u"[Net Tutar]*\"x\"", DbtAccess),
              QStringLiteral(" IIF( sum([Net Tutar]*\"x\") IS NOT NULL , sum([Net Tutar]*\"x\") , 0.0 ) "));
    // MySQL has CASE as well: a real null-safe sum, not the bare field.
    EXPECT_EQ(sqlNullSafeSum(u"Tutar", DbtMySQL), sqlNullSafeSum(u"Tutar", DbtMSSql));
}

TEST(LiteralsTest, MovementKindConditionForHeaderAndLine) {
    EXPECT_EQ(movementKindCondition(u"baslik"),
              QStringLiteral(" (HareketTurKodu<>3 and HareketTurKodu<>7 and (HareketTurKodu < 100)) "));
    EXPECT_EQ(movementKindCondition(u"kalem"),
              QStringLiteral(" (HareketTurKodu<>2 and HareketTurKodu<>6 and (HareketTurKodu < 100)) "));
    for (const char16_t* other : {u"Baslik", u"KALEM", u"", u"baslik "})
        EXPECT_EQ(movementKindCondition(other), QString());
}

}  // namespace
