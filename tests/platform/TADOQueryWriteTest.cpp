#include <gtest/gtest.h>

#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "tests/platform/QueryFixture.h"

namespace {

using WriteTest = QueryFixture;

TEST_F(WriteTest, InsertIntoAnEmptyTableWritesTheRowAndReadsBackTheAutonumber) {
    db().addTable("BaglantiAyar", {col("AyarID", ftAutoInc, 0, true), col("tabloOnEki", ftWideString, 20),
                                   col("sqlTrustedConnection", ftBoolean)});
    query.SQL().SetText("Select * from baglantiAyar ");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 0);
    query.Insert();
    EXPECT_EQ(query.State(), dsInsert);
    query.FieldByName("tabloOnEki")->SetAsString("fr");
    query.FieldByName("sqlTrustedConnection")->SetAsBoolean(true);
    query.Post();

    EXPECT_EQ(query.State(), dsBrowse);
    ASSERT_EQ(db().applied.size(), 1);
    const RowChange& change = db().applied[0];
    EXPECT_EQ(change.kind, RowChange::Insert);
    EXPECT_EQ(change.table, "BaglantiAyar");
    ASSERT_EQ(change.values.size(), 2);
    EXPECT_EQ(change.values[0].column, "tabloOnEki");
    EXPECT_EQ(change.values[1].value, QVariant(true));
    EXPECT_EQ(query.RecordCount(), 1);
    EXPECT_EQ(query.FieldByName("AyarID")->AsInteger(), 1);

    query.Close();
    query.Open();
    EXPECT_EQ(query.FieldByName("tabloOnEki")->AsString(), "fr");
    EXPECT_TRUE(query.FieldByName("sqlTrustedConnection")->AsBoolean());
}

TEST_F(WriteTest, EditSendsOnlyTheChangedColumnsWithTheRowKey) {
    query.Open();
    query.Next();
    const QVariant key = db().table("fr_SirketKarti")->keys[1];
    query.Edit();
    query.FieldByName("SirketAdi")->SetAsString("Beta A.Ş.");
    query.Post();
    ASSERT_EQ(db().applied.size(), 1);
    EXPECT_EQ(db().applied[0].kind, RowChange::Update);
    EXPECT_EQ(db().applied[0].key, key);
    ASSERT_EQ(db().applied[0].values.size(), 1);
    EXPECT_EQ(db().applied[0].values[0].value, QVariant("Beta A.Ş."));
    EXPECT_EQ(query.FieldByName("SirketAdi")->AsString(), "Beta A.Ş.");
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_EQ(db().table("fr_SirketKarti")->rows[1][1], QVariant("Beta A.Ş."));
}

TEST_F(WriteTest, PostWithoutChangesWritesNothing) {
    query.Open();
    query.Edit();
    query.Post();
    EXPECT_TRUE(db().applied.isEmpty());
    EXPECT_EQ(query.State(), dsBrowse);
}

TEST_F(WriteTest, RefusesWritesToReadOnlyFieldsAndOutsideEditing) {
    query.Open();
    EXPECT_THROW(query.FieldByName("SirketAdi")->SetAsString("x"), EDatabaseError);
    query.Edit();
    EXPECT_THROW(query.FieldByName("SirketID")->SetAsInteger(5), EDatabaseError);
    EXPECT_THROW(query.FieldByName("Varsayilan")->SetAsString("belki"), EDatabaseError);
    EXPECT_FALSE(query.Modified());
}

TEST_F(WriteTest, FailedPostKeepsTheEditAndCancelDropsIt) {
    query.Open();
    query.Edit();
    query.FieldByName("SirketAdi")->SetAsString("Yeni");
    db().applyError = "disk full on test.mdb";
    try {
        query.Post();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("ADOSirket")) << e.what();
        EXPECT_TRUE(e.Message().contains("disk full on test.mdb")) << e.what();
    }
    EXPECT_EQ(query.State(), dsEdit);
    EXPECT_EQ(query.FieldByName("SirketAdi")->AsString(), "Yeni");
    query.Cancel();
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(query.FieldByName("SirketAdi")->AsString(), "Alfa");
}

TEST_F(WriteTest, MovingWhileEditingPostsAModifiedRow) {
    query.Open();
    query.Edit();
    query.FieldByName("Varsayilan")->SetAsBoolean(true);
    query.Next();
    EXPECT_EQ(db().applied.size(), 1);
    EXPECT_EQ(query.RecNo(), 2);
    query.First();
    EXPECT_TRUE(query.FieldByName("Varsayilan")->AsBoolean());
}

TEST_F(WriteTest, EditOnAnEmptyResultInserts) {
    db().addTable("Bos", {col("Ad", ftWideString, 10)});
    query.SQL().SetText("select * from Bos");
    query.Open();
    query.Edit();
    EXPECT_EQ(query.State(), dsInsert);
    query.FieldByName("Ad")->SetValue("x");
    query.Post();
    EXPECT_EQ(query.RecordCount(), 1);
}

TEST_F(WriteTest, ResultWithoutBaseTableCannotBeWritten) {
    ResultSet canned;
    canned.columns = {col("Toplam", ftInteger)};
    canned.rows = {{5}};
    db().answer("select count(*) as Toplam from fr_SirketKarti", canned);
    query.SQL().SetText("select count(*) as Toplam from fr_SirketKarti");
    query.Open();
    query.Edit();
    query.FieldByName("Toplam")->SetAsInteger(6);
    EXPECT_THROW(query.Post(), EDatabaseError);
    EXPECT_EQ(query.State(), dsEdit);
}

TEST_F(WriteTest, ClosingTheConnectionClosesItsQueries) {
    query.Open();
    connection.Close();
    EXPECT_FALSE(query.Active());
    query.Open();  // reopens the connection on demand
    EXPECT_TRUE(connection.Connected());
}

TEST_F(WriteTest, CommandRunsOverItsConnectionOrItsOwnString) {
    TADOCommand command;
    command.setObjectName("ExecCMD");
    command.SetConnection(&connection);
    command.SetCommandText("DROP TABLE x");
    db().affectedRows = 4;
    EXPECT_EQ(command.Execute(), 4);
    EXPECT_EQ(db().executed, QStringList{"DROP TABLE x"});

    TADOCommand own;
    own.SetConnectionString(provider.connectionString());
    own.SetCommandText("DELETE FROM y");
    own.Execute();
    EXPECT_EQ(db().liveSessions, 1);  // only the shared connection stays open

    db().failOn("bad sql", "syntax error in bad sql");
    command.SetCommandText("bad sql");
    try {
        command.Execute();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("ExecCMD: ")) << e.what();
    }
    command.SetCommandText("  ");
    EXPECT_THROW(command.Execute(), EDatabaseError);
    TADOCommand unbound;
    unbound.SetCommandText("select 1");
    EXPECT_THROW(unbound.Execute(), EDatabaseError);
}

TEST_F(WriteTest, ExecSqlRunsTheTextWithoutOpening) {
    query.SQL().SetText("UPDATE fr_SirketKarti SET Silindi=0");
    db().affectedRows = 3;
    EXPECT_EQ(query.ExecSQL(), 3);
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(db().executed.size(), 1);
}

TEST_F(WriteTest, InsertedRowJoinsTheResultAndCanBeFoundAgain) {
    query.Open();
    query.Insert();
    query.FieldByName("SirketAdi")->SetAsString("Gama");
    query.Post();
    EXPECT_EQ(query.RecordCount(), 4);
    EXPECT_EQ(query.RecNo(), 4);
    EXPECT_EQ(query.FieldByName("SirketID")->AsInteger(), 4);
    const TBookmark mark = query.GetBookmark();
    query.First();
    query.GotoBookmark(mark);
    EXPECT_EQ(query.FieldByName("SirketAdi")->AsString(), "Gama");
    query.First();
    EXPECT_TRUE(query.Locate("SirketID", 4));
}

TEST_F(WriteTest, UnmodifiedInsertIsDroppedWhenMoving) {
    query.Open();
    query.Insert();
    query.First();
    EXPECT_EQ(query.State(), dsBrowse);
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_TRUE(db().applied.isEmpty());
}

}  // namespace
