// The code texts read from a query's current record, over the in-memory
// test provider.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "sqlhelpers/FonkDBU.h"
#include "tests/platform/support/TestProvider.h"

namespace {

class RecordCodeTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().addTable("Hareket", {col("HareketTurKodu", ftInteger), col("IslemKodu", ftInteger),
                                  col("OdemeKodu", ftInteger), col("Aciklama", ftWideString, 50)});
        connection.SetLoginPrompt(false);
        connection.SetConnectionString(provider.connectionString());
        query.SetConnection(&connection);
        query.SQL().Add("select * from Hareket");
    }

    TestDatabase& db() { return provider.db(); }

    ScopedTestProvider provider;
    TADOConnection connection;
    TADOQuery query;
    TFonkDB fonkDB;
};

TEST_F(RecordCodeTextsTest, ReadsTheCodesOfTheCurrentRecord) {
    struct Row {
        QVariant hareket, islem, odeme;
        const char16_t* islemText;
        const char16_t* odemeText;
    };
    const Row rows[] = {
        {QVariant(), QVariant(), QVariant(), u"BORÇ", u"ACIK HESAP"},  // null codes count as 0
        {0, 1, 2, u"TAHSİLAT (B)", u"BANKA"},
        {0, 1, 3, u"", u""},
        {2, 1, 3, u"ALIŞ FATURASI", u""},
        {6, 0, 1, u"PERAKENDE SATIŞ", u"KASA"},
        {400, 2, 0, u"", u"ACIK HESAP"},
    };
    for (const Row& r : rows) db().addRow("Hareket", {r.hareket, r.islem, r.odeme, "x"});
    query.Open();
    for (const Row& r : rows) {
        SCOPED_TRACE(query.RecNo());
        const int recNo = query.RecNo();
        EXPECT_EQ(fonkDB.fnk_IslemKoduTXT(query), QString::fromUtf16(r.islemText));
        EXPECT_EQ(fonkDB.fnk_OdemeSekliTXT(query), QString::fromUtf16(r.odemeText));
        EXPECT_EQ(query.RecNo(), recNo);
        query.Next();
    }
}

TEST_F(RecordCodeTextsTest, MissingFieldOrNonIntegerValueRaisesTheLayersError) {
    db().addTable("Eksik", {col("HareketTurKodu", ftInteger), col("IslemKodu", ftInteger)});
    db().addRow("Eksik", {1, 0});
    TADOQuery missing;
    missing.SetConnection(&connection);
    missing.SQL().Add("select * from Eksik");
    missing.Open();
    EXPECT_THROW(fonkDB.fnk_IslemKoduTXT(missing), EDatabaseError);
    EXPECT_THROW(fonkDB.fnk_OdemeSekliTXT(missing), EDatabaseError);

    db().addTable("Metin", {col("HareketTurKodu", ftWideString, 10), col("IslemKodu", ftInteger),
                            col("OdemeKodu", ftWideString, 10)});
    db().addRow("Metin", {"abc", 0, "iki"});
    TADOQuery text;
    text.SetConnection(&connection);
    text.SQL().Add("select * from Metin");
    text.Open();
    EXPECT_THROW(fonkDB.fnk_IslemKoduTXT(text), EDatabaseError);
    EXPECT_THROW(fonkDB.fnk_OdemeSekliTXT(text), EDatabaseError);
}

TEST_F(RecordCodeTextsTest, ClosedQueryRaisesTheLayersError) {
    EXPECT_THROW(fonkDB.fnk_OdemeSekliTXT(query), EDatabaseError);
}

}  // namespace
