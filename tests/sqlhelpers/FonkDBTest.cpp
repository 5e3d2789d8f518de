// TFonkDB: its entry points follow the shared state (Db_Type for the dialect,
// my_DBType for the literals) and the process's locale, read at every call.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "TestLocale.h"
#include "state/SharedState.h"
#include "sqlhelpers/FonkDBError.h"
#include "sqlhelpers/FonkDBU.h"

namespace {

class FonkDBTest : public ::testing::Test {
protected:
    void SetUp() override { kavro::state::resetSharedState(); }
    void TearDown() override { kavro::state::resetSharedState(); }
    TFonkDB fonkDB;
};

TEST_F(FonkDBTest, DialectFollowsTheKindTextNotTheEnumeration) {
    const QString source = QStringLiteral("Where Silindi=False and Ad=\"X\"");
    EXPECT_EQ(fonkDB.MSSQLSorgu(source), source);  // no kind loaded yet
    myConnInfo.Db_Type = QStringLiteral("msSQL");
    EXPECT_EQ(my_DBType, DbtAccess);
    EXPECT_EQ(fonkDB.MSSQLSorgu(source), QStringLiteral("Where Silindi=0 and Ad='X'"));
    myConnInfo.Db_Type = QStringLiteral("Access");
    EXPECT_EQ(fonkDB.MSSQLSorgu(QStringLiteral("GETDATE()")), QStringLiteral("NOW()"));
    EXPECT_EQ(source, QStringLiteral("Where Silindi=False and Ad=\"X\""));  // the caller's text is untouched
}

TEST_F(FonkDBTest, LiteralsFollowTheEnumerationNotTheKindText) {
    const QDateTime value(QDate(2025, 1, 1), QTime(8, 5, 9));
    myConnInfo.Db_Type = QStringLiteral("msSQL");
    EXPECT_EQ(fonkDB.fnk_SQLTarih(value), QStringLiteral("#2025-01-01#"));
    EXPECT_EQ(fonkDB.fnk_SQLTarihSaat(value), QStringLiteral("#2025-01-01 08.05.09#"));
    EXPECT_EQ(fonkDB.fnk_Sum_SQL(QStringLiteral("Tutar")),
              QStringLiteral(" IIF( sum(Tutar) IS NOT NULL , sum(Tutar) , 0.0 ) "));
    my_DBType = DbtMSSql;
    EXPECT_EQ(fonkDB.fnk_SQLTarih(value), QStringLiteral("'2025-01-01'"));
    EXPECT_EQ(fonkDB.fnk_Sum_SQL(QStringLiteral("Tutar")),
              QStringLiteral(" CASE WHEN sum(Tutar) IS NOT NULL THEN sum(Tutar) ELSE 0 END "));
}

TEST_F(FonkDBTest, RegionalSeparatorsComeFromTheLocale) {
    const QDateTime value(QDate(2025, 1, 1), QTime(8, 5, 9));
    my_DBType = DbtMSSql;
    struct Case {
        const char* locale;
        const char* dateTime;
        const char* textAmount;   // text that is a number under the locale
        const char* foreignText;  // text that is not
    };
    for (const Case& c : {Case{"C", "'2025-01-01 08:05:09'", "1234.5", "1234,5"},
                          Case{"tr_TR.UTF-8", "'2025-01-01 08:05:09'", "1234,5", "1234.5"},
                          Case{"fi_FI.UTF-8", "'2025-01-01 08.05.09'", "1234,5", "1234.5"}}) {
        ScopedLocale locale(c.locale);
        if (!locale.active()) continue;  // RegionalFormatTest reports a missing locale
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(fonkDB.fnk_SQLTarihSaat(value), QString::fromLatin1(c.dateTime));
        EXPECT_EQ(fonkDB.fnk_VarToStr_SQL(1234.5), QStringLiteral("1234.50"));
        EXPECT_EQ(fonkDB.fnk_VarToStr_SQL(QString::fromLatin1(c.textAmount)), QStringLiteral("1234.50"));
        EXPECT_THROW(fonkDB.fnk_VarToStr_SQL(QString::fromLatin1(c.foreignText)), EFonkDBError);
        EXPECT_EQ(fonkDB.fnk_TutarYaziIle(2500.75L, QStringLiteral("LİRA"), QStringLiteral("KURUŞ"), 0),
                  QStringLiteral("İKİBİNBEŞYÜZ LİRA-YETMİŞBEŞ KURUŞ"));
    }
}

TEST_F(FonkDBTest, TextOperationsAreReachable) {
    EXPECT_EQ(fonkDB.fnk_queryHareket(QStringLiteral("kalem")),
              QStringLiteral(" (HareketTurKodu<>2 and HareketTurKodu<>6 and (HareketTurKodu < 100)) "));
    EXPECT_EQ(fonkDB.fnk_eFaturaTurKodu(3), QStringLiteral("EIRSALIYE"));
    EXPECT_EQ(fonkDB.HareketTuruIDtoTXT(5), QStringLiteral("ÇEK-İŞLEMİ"));
    EXPECT_THROW(fonkDB.fnk_TutarYaziIle(-1, QString(), QString(), 0), EFonkDBError);
}

}  // namespace
