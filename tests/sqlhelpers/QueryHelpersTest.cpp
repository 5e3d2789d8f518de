// The helper module's query operations over the in-memory test provider:
// open, execute, re-run, copy fields; failures as false, cursor restored.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/RecordingUi.h"
#include "sqlhelpers/FonkDBU.h"
#include "tests/platform/support/TestProvider.h"

namespace {

using kavro::ui::Cursor;

class QueryHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        kavro::state::resetSharedState();
        myConnInfo.Db_Type = "Access";
        db().addTable("Sirket", {col("SirketID", ftAutoInc, 0, true), col("SirketAdi", ftWideString, 50),
                                 col("Silindi", ftBoolean)});
        int id = 0;
        for (const char* name : {"Alfa", "Beta", "Gama"}) db().addRow("Sirket", {++id, name, false});
        connection.SetLoginPrompt(false);
        connection.SetConnectionString(provider.connectionString());
        query.setObjectName("ADOSirket");
        query.SetConnection(&connection);
        fonkDB.FormCreate(&connection);
    }

    TestDatabase& db() { return provider.db(); }

    ScopedTestProvider provider;
    kavro::ui::RecordingUi ui;
    TADOConnection connection;
    TADOQuery query;
    TFonkDB fonkDB;
};

TEST_F(QueryHelpersTest, FormCreateBindsTheCommandWithoutOpening) {
    EXPECT_EQ(fonkDB.ExecCMD->Connection(), &connection);
    EXPECT_FALSE(connection.Connected());
}

TEST_F(QueryHelpersTest, AdoAktifOpensAndReopens) {
    query.SQL().Add("select * from Sirket");
    EXPECT_TRUE(fonkDB.fnkAdoAktif(&query));
    query.Last();
    EXPECT_TRUE(fonkDB.fnkAdoAktif(&query)) << "an open query runs again";
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(QueryHelpersTest, AdoAktifReportsARejectedStatementAsFalseAndKeepsTheTranslation) {
    myConnInfo.Db_Type = "msSQL";
    query.SQL().Add("Select * from Yok ");
    query.SQL().Add("Where Silindi=False ");
    db().failOn("Select * from Yok \nWhere Silindi=0 \n", "no such table: Yok");
    EXPECT_FALSE(fonkDB.fnkAdoAktif(&query));
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(query.SQL().Text(), "Select * from Yok \nWhere Silindi=0 \n");
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(QueryHelpersTest, ExecSQLfTranslatesAndReportsFailureAsFalse) {
    myConnInfo.Db_Type = "msSQL";
    EXPECT_TRUE(fonkDB.fnk_ExecSQLf("Update Sirket Set Silindi=True"));
    ASSERT_FALSE(db().executed.isEmpty());
    EXPECT_EQ(db().executed.last(), "Update Sirket Set Silindi=1");
    db().failOn("Delete From Yok", "no such table: Yok");
    EXPECT_FALSE(fonkDB.fnk_ExecSQLf("Delete From Yok"));
    TFonkDB unbound;
    EXPECT_FALSE(unbound.fnk_ExecSQLf("Delete From Sirket")) << "a command without connection fails quietly";
    EXPECT_EQ(fonkDB.fnk_RcrdSetAktif("Select 1"), nullptr);
}

TEST_F(QueryHelpersTest, ReLoadReturnsToTheRecordOrFallsBackToTheFirst) {
    query.SQL().Add("select * from Sirket");
    ASSERT_TRUE(fonkDB.fnkAdoAktif(&query));
    query.Next();
    db().addRow("Sirket", {4, "Delta", false});
    fonkDB.fnk_ReLoad(&query);
    EXPECT_EQ(query.RecordCount(), 4) << "the query ran again";
    EXPECT_EQ(query.FieldByName("SirketAdi")->AsString(), "Beta");
    EXPECT_EQ(ui.cursors, (std::vector<Cursor>{Cursor::SqlWait, Cursor::Default}));

    query.Last();  // Delta; then it disappears from the table
    db().table("Sirket")->rows.removeLast();
    db().table("Sirket")->keys.removeLast();
    fonkDB.fnk_ReLoad(&query);
    EXPECT_EQ(query.RecNo(), 1) << "a bookmark that no longer fits leaves the first record";
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(QueryHelpersTest, ReLoadLeavesAClosedQueryAndTheCursorAlone) {
    query.SQL().Add("select * from Sirket");
    fonkDB.fnk_ReLoad(&query);
    fonkDB.fnk_ReLoad_id(&query, "SirketID", 2);
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(ui.cursors.empty());
}

TEST_F(QueryHelpersTest, ReLoadFailurePassesOnWithTheDefaultCursor) {
    query.SQL().Add("select * from Sirket");
    ASSERT_TRUE(fonkDB.fnkAdoAktif(&query));
    db().failOn("select * from Sirket\n", "table Sirket is locked");
    EXPECT_THROW(fonkDB.fnk_ReLoad(&query), EDatabaseError);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(ui.current, Cursor::Default);
}

TEST_F(QueryHelpersTest, ReLoadIdMovesToTheIdOrStaysOnTheFirst) {
    query.SQL().Add("select * from Sirket");
    ASSERT_TRUE(fonkDB.fnkAdoAktif(&query));
    struct Case {
        QString field;
        int id;
        QString expected;
    } cases[] = {{"SirketID", 3, "Gama"}, {"SirketID", 0, "Alfa"}, {"SirketID", 99, "Alfa"}, {"Yok", 2, "Alfa"}};
    for (const auto& c : cases) {
        query.Last();
        fonkDB.fnk_ReLoad_id(&query, c.field, c.id);
        EXPECT_EQ(query.FieldByName("SirketAdi")->AsString(), c.expected) << c.field.toStdString() << " " << c.id;
        EXPECT_EQ(ui.current, Cursor::Default);
    }
}

TEST_F(QueryHelpersTest, TabloAktarCopiesOnlyWritableStoredFields) {
    db().addTable("Kaynak", {col("Id", ftAutoInc, 0, true), col("Ad", ftWideString, 20), col("Kod", ftInteger),
                             col("Salt", ftWideString, 20, true)});
    db().addRow("Kaynak", {QVariant(), "Kaynak", 7, "sabit"});
    db().addTable("Hedef", {col("Id", ftAutoInc, 0, true), col("Ad", ftWideString, 20), col("Kod", ftInteger),
                            col("Salt", ftWideString, 20), col("Hesap", ftInteger)});

    TADOQuery source;
    source.SetConnection(&connection);
    source.SQL().Add("select * from Kaynak");
    for (const auto& [name, type, kind] : {std::tuple{"Id", ftAutoInc, fkData},
                                           {"Ad", ftWideString, fkData},
                                           {"Kod", ftInteger, fkData},
                                           {"Salt", ftWideString, fkData},
                                           {"Hesap", ftInteger, fkCalculated}}) {
        TFieldDef def;
        def.Name = name;
        def.DataType = type;
        def.FieldKind = kind;
        source.AddField(def);
    }
    source.Open();

    TADOQuery target;
    target.SetConnection(&connection);
    target.SQL().Add("select * from Hedef");
    target.Open();
    target.Insert();
    EXPECT_TRUE(fonkDB.fnk_TabloAktar(&source, &target, source.Fields()));
    EXPECT_EQ(target.FieldByName("Ad")->AsString(), "Kaynak");
    EXPECT_EQ(target.FieldByName("Kod")->AsInteger(), 7);
    EXPECT_TRUE(target.FieldByName("Id")->IsNull()) << "autoincrement skipped";
    EXPECT_TRUE(target.FieldByName("Salt")->IsNull()) << "read-only skipped";
    EXPECT_TRUE(target.FieldByName("Hesap")->IsNull()) << "calculated skipped";
    target.Post();

    target.Cancel();
    EXPECT_FALSE(fonkDB.fnk_TabloAktar(&source, &target, source.Fields())) << "target not in edit: nothing copied";
}

}  // namespace
