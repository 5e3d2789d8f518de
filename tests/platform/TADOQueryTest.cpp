#include <gtest/gtest.h>

#include <functional>

#include "platform/data/DataError.h"
#include "tests/platform/QueryFixture.h"

namespace {

using ReadTest = QueryFixture;

TEST_F(ReadTest, MakesDynamicFieldsOnOpenAndDropsThemOnClose) {
    EXPECT_EQ(query.FieldCount(), 0);
    query.Open();
    EXPECT_TRUE(connection.Connected());
    ASSERT_EQ(query.FieldCount(), 4);
    EXPECT_EQ(query.Fields()[0]->FieldName(), "SirketID");
    EXPECT_EQ(query.Fields()[0]->DataType(), ftAutoInc);
    EXPECT_TRUE(query.Fields()[0]->ReadOnly());
    EXPECT_EQ(query.Fields()[1]->Size(), 225);
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.FieldByName("sirketadi")->AsString(), "Alfa");
    query.Close();
    EXPECT_EQ(query.FieldCount(), 0);
    EXPECT_THROW(query.FieldByName("SirketAdi"), EDatasetClosed);
}

TEST_F(ReadTest, BindsDeclaredFieldsByNameAndKeepsThemWhenClosed) {
    query.AddField({"SIRKETADI", fkData, ftWideString, 225});
    query.AddField({"SirketID", fkData, ftAutoInc, 0, true});
    query.AddField({"Gosterim", fkCalculated, ftWideString, 50});
    query.Open();
    ASSERT_EQ(query.FieldCount(), 3);
    EXPECT_EQ(query.Fields()[0]->AsString(), "Alfa");
    EXPECT_EQ(query.Fields()[1]->AsInteger(), 1);
    EXPECT_TRUE(query.Fields()[2]->IsNull());
    EXPECT_EQ(query.FindField("Varsayilan"), nullptr);
    query.Close();
    EXPECT_EQ(query.FieldCount(), 3);
    EXPECT_EQ(query.FieldByName("Gosterim")->FieldKind(), fkCalculated);
    EXPECT_THROW(query.FieldByName("SirketAdi")->AsString(), EDatasetClosed);
}

TEST_F(ReadTest, DeclaredFieldMissingFromResultFailsTheOpen) {
    query.AddField({"SirketID", fkData, ftAutoInc, 0, true});
    query.AddField({"DonemKodu", fkData, ftString, 20});
    try {
        query.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("'DonemKodu'")) << e.what();
        EXPECT_TRUE(e.Message().contains("ADOSirket")) << e.what();
        EXPECT_TRUE(e.Message().contains("fr_SirketKarti")) << e.what();
    }
    EXPECT_FALSE(query.Active());
    EXPECT_THROW(query.RecordCount(), EDatasetClosed);
}

TEST_F(ReadTest, DeclaringFieldsNeedsAClosedQueryAndUniqueNames) {
    query.AddField({"SirketID"});
    EXPECT_THROW(query.AddField({"sirketid"}), EDatabaseError);
    query.Open();
    EXPECT_THROW(query.AddField({"SirketAdi"}), EDatabaseError);
}

TEST_F(ReadTest, WalksTheRowsWithBofAndEof) {
    query.Open();
    EXPECT_TRUE(query.Bof());
    EXPECT_FALSE(query.Eof());
    QStringList names;
    while (!query.Eof()) {
        names << query.FieldByName("SirketAdi")->AsString();
        query.Next();
    }
    EXPECT_EQ(names, QStringList({"Alfa", "Beta Ltd", "beta"}));
    EXPECT_EQ(query.RecNo(), 3);  // Next at the last row stays there
    EXPECT_FALSE(query.Bof());
    query.Prior();
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_FALSE(query.Eof());
    query.First();
    query.Prior();
    EXPECT_TRUE(query.Bof());
    EXPECT_EQ(query.RecNo(), 1);
    query.Last();
    EXPECT_TRUE(query.Eof());
    EXPECT_EQ(query.FieldByName("SirketID")->AsInteger(), 3);
}

TEST_F(ReadTest, EmptyResultIsAtBothEndsWithNullValues) {
    db().addTable("Bos", {col("Ad", ftWideString, 10), col("Sayi", ftInteger), col("Var", ftBoolean)});
    query.SQL().SetText("select * from Bos");
    query.Open();
    EXPECT_TRUE(query.Bof());
    EXPECT_TRUE(query.Eof());
    EXPECT_TRUE(query.IsEmpty());
    EXPECT_EQ(query.RecordCount(), 0);
    query.Last();
    EXPECT_EQ(query.FieldByName("Ad")->AsString(), "");
    EXPECT_EQ(query.FieldByName("Sayi")->AsInteger(), 0);
    EXPECT_FALSE(query.FieldByName("Var")->AsBoolean());
    EXPECT_TRUE(query.FieldByName("Ad")->IsNull());
    EXPECT_FALSE(query.Locate("Ad", "x"));
}

TEST_F(ReadTest, EveryOperationOnAClosedQueryRaisesTheClosedError) {
    query.AddField({"SirketAdi"});
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"RecordCount", [&] { query.RecordCount(); }},
        {"Locate", [&] { query.Locate("SirketAdi", "Alfa"); }},
        {"Last", [&] { query.Last(); }},
        {"First", [&] { query.First(); }},
        {"Next", [&] { query.Next(); }},
        {"Eof", [&] { query.Eof(); }},
        {"GetBookmark", [&] { query.GetBookmark(); }},
        {"GotoBookmark",
         [&] {
             query.GotoBookmark(TBookmark{1, {}});
         }},
        {"Insert", [&] { query.Insert(); }},
        {"Edit", [&] { query.Edit(); }},
        {"Post", [&] { query.Post(); }},
        {"SirketAdi", [&] { query.FieldByName("SirketAdi")->AsString(); }},
        {"SirketAdi", [&] { query.FieldByName("SirketAdi")->SetAsString("x"); }},
    };
    for (const auto& [name, operation] : operations) {
        try {
            operation();
            ADD_FAILURE() << name << " ran on a closed query";
        } catch (const EDatasetClosed& e) {
            EXPECT_TRUE(e.Message().contains(name)) << e.what();
            EXPECT_TRUE(e.Message().contains("ADOSirket")) << e.what();
        }
    }
}

TEST_F(ReadTest, ClosedErrorOfAnUnnamedQueryQuotesItsSql) {
    TADOQuery unnamed;
    unnamed.SQL().Add("Select * from baglantiAyar ");
    try {
        unnamed.RecordCount();
        FAIL();
    } catch (const EDatasetClosed& e) {
        EXPECT_TRUE(e.Message().contains("Select * from baglantiAyar")) << e.what();
    }
}

TEST_F(ReadTest, AnyChangeOfTheSqlClosesTheQuery) {
    const std::vector<std::function<void()>> changes = {
        [&] { query.SQL().Add(" "); },
        [&] { query.SQL().SetText("Select * from fr_SirketKarti"); },
        [&] { query.SQL().Clear(); },
    };
    for (const auto& change : changes) {
        query.SQL().SetText("Select * from fr_SirketKarti");
        query.Open();
        change();
        EXPECT_FALSE(query.Active());
    }
}

TEST(TStrings, JoinsAndSplitsLines) {
    TStrings lines;
    lines.Add("Select ");
    lines.Add("A,B,\rC");
    EXPECT_EQ(lines.Text(), "Select \nA,B,\rC\n");
    lines.SetText("one\r\ntwo\rthree\nfour\n");
    EXPECT_EQ(lines.Lines(), QStringList({"one", "two", "three", "four"}));
    lines.SetText("");
    EXPECT_EQ(lines.Count(), 0);
}

TEST_F(ReadTest, LocatesTheFirstDefaultCompanyStoredAsMinusOne) {
    query.Open();
    ASSERT_TRUE(query.Locate("Varsayilan", true, loCaseInsensitive | loPartialKey));
    EXPECT_EQ(query.FieldByName("SirketID")->AsInteger(), 2);
    EXPECT_TRUE(query.FieldByName("Varsayilan")->AsBoolean());
    EXPECT_EQ(query.FieldByName("Varsayilan")->Value(), QVariant(true));
}

TEST_F(ReadTest, LocateOptionsApplyToText) {
    query.Open();
    const struct {
        const char* value;
        TLocateOptions options;
        int id;  // 0: not found
    } cases[] = {
        {"beta", {}, 3},
        {"BETA", {}, 0},
        {"BETA", loCaseInsensitive, 3},
        {"Bet", {}, 0},
        {"Bet", loPartialKey, 2},
        {"bet", loPartialKey, 3},
        {"BET", loPartialKey | loCaseInsensitive, 2},
    };
    for (const auto& c : cases) {
        query.First();
        EXPECT_EQ(query.Locate("SirketAdi", c.value, c.options), c.id != 0) << c.value;
        if (c.id != 0) {
            EXPECT_EQ(query.FieldByName("SirketID")->AsInteger(), c.id) << c.value;
        }
    }
}

TEST_F(ReadTest, FailedLocateLeavesTheCursorAndUnknownFieldRaises) {
    query.Open();
    query.Next();
    EXPECT_FALSE(query.Locate("SirketID", 99));
    EXPECT_EQ(query.RecNo(), 2);
    EXPECT_THROW(query.Locate("Yok", 1), EDatabaseError);
    EXPECT_TRUE(query.Locate("SirketAdi;Varsayilan", QVariantList{"beta", true}));
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_TRUE(query.Locate("SirketID", "1"));  // text value against an integer field
    EXPECT_EQ(query.RecNo(), 1);
}

TEST_F(ReadTest, BookmarkSurvivesARerunOfTheQuery) {
    query.Open();
    query.Locate("SirketID", 3);
    const TBookmark mark = query.GetBookmark();
    const QString sql = query.SQL().Text();
    query.SQL().Clear();
    query.SQL().Add(sql);
    query.Open();
    EXPECT_EQ(query.RecNo(), 1);
    query.GotoBookmark(mark);
    EXPECT_EQ(query.FieldByName("SirketID")->AsInteger(), 3);

    db().table("fr_SirketKarti")->rows.removeLast();
    db().table("fr_SirketKarti")->keys.removeLast();
    query.Close();
    query.Open();
    EXPECT_FALSE(query.BookmarkValid(mark));
    EXPECT_THROW(query.GotoBookmark(mark), EDatabaseError);
    EXPECT_EQ(query.RecNo(), 1);
}

TEST_F(ReadTest, BookmarkOfRowsWithoutKeysIsTheirPlace) {
    ResultSet canned;
    canned.columns = {col("N", ftInteger)};
    canned.rows = {{10}, {20}};
    db().answer("select N from T", canned);
    query.SQL().SetText("select N from T");
    query.Open();
    query.Last();
    const TBookmark mark = query.GetBookmark();
    query.Close();
    query.Open();
    query.GotoBookmark(mark);
    EXPECT_EQ(query.FieldByName("N")->AsInteger(), 20);
    EXPECT_THROW(query.GotoBookmark(TBookmark{3, {}}), EDatabaseError);
}

TEST_F(ReadTest, ProviderFailureNamesTheQueryAndLeavesItClosed) {
    query.SQL().SetText("select * from Yok");
    try {
        query.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith("ADOSirket: ")) << e.what();
        EXPECT_TRUE(e.Message().contains("Yok")) << e.what();
    }
    EXPECT_FALSE(query.Active());
    query.SQL().SetText("Select * from fr_SirketKarti");
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
}

TEST_F(ReadTest, OwnConnectionStringOpensASessionForTheOpenQueryOnly) {
    TADOQuery settings;
    settings.SetConnectionString(provider.connectionString() + ";Jet OLEDB:Database Password=x");
    settings.SQL().Add("Select * from fr_SirketKarti ");
    settings.Open();
    EXPECT_EQ(db().liveSessions, 1);
    EXPECT_TRUE(db().opened.last().contains("Jet OLEDB:Database Password=x"));
    EXPECT_EQ(settings.RecordCount(), 3);
    settings.Close();
    EXPECT_EQ(db().liveSessions, 0);
}

TEST_F(ReadTest, QueryWithoutConnectionOrTextRaises) {
    TADOQuery bare;
    EXPECT_THROW(bare.Open(), EDatabaseError);
    bare.SQL().Add("select 1");
    EXPECT_THROW(bare.Open(), EDatabaseError);
    EXPECT_FALSE(bare.Active());
}

TEST_F(ReadTest, CalculatedAndLookupFieldsReadTheirSources) {
    TADOQuery periods;
    db().addTable("fr_SirketDonem", {col("DonemID", ftAutoInc, 0, true), col("BagliSirketID", ftInteger),
                                     col("DonemKodu", ftString, 20)});
    db().addRow("fr_SirketDonem", {7, 2, "2024"});
    db().addRow("fr_SirketDonem", {8, 9, "2025"});
    query.Open();
    periods.SetConnection(&connection);
    periods.SQL().Add("select * from fr_SirketDonem");
    periods.AddField({"DonemID", fkData, ftAutoInc, 0, true});
    periods.AddField({"BagliSirketID", fkData, ftInteger});
    periods.AddField({"DonemKodu", fkData, ftString, 20});
    TFieldDef company{"SirketAdi", fkLookup, ftWideString, 225};
    company.LookupDataSet = &query;
    company.KeyFields = "BagliSirketID";
    company.LookupKeyFields = "SirketID";
    company.LookupResultField = "SirketAdi";
    periods.AddField(company);
    periods.AddField({"Etiket", fkCalculated, ftWideString, 40});
    periods.OnCalcFields = [](TADOQuery& q) {
        q.FieldByName("Etiket")->SetAsString(q.FieldByName("DonemKodu")->AsString() + "/" +
                                             q.FieldByName("BagliSirketID")->AsString());
    };
    periods.Open();
    EXPECT_EQ(periods.FieldByName("SirketAdi")->AsString(), "Beta Ltd");
    EXPECT_EQ(periods.FieldByName("Etiket")->AsString(), "2024/2");
    EXPECT_EQ(query.RecNo(), 1);  // the lookup does not move the other query
    periods.Next();
    EXPECT_TRUE(periods.FieldByName("SirketAdi")->IsNull());
    EXPECT_EQ(periods.FieldByName("Etiket")->AsString(), "2025/9");
    EXPECT_TRUE(periods.Locate("SirketAdi", "beta ltd", loCaseInsensitive));
    EXPECT_EQ(periods.RecNo(), 1);
}

TEST_F(ReadTest, RepeatedColumnNamesGetNumberedFields) {
    ResultSet canned;
    canned.columns = {col("ID", ftInteger), col("ID", ftInteger), col("id", ftInteger)};
    canned.rows = {{1, 2, 3}};
    db().answer("select a.ID, b.ID, c.id from a, b, c", canned);
    query.SQL().SetText("select a.ID, b.ID, c.id from a, b, c");
    query.Open();
    ASSERT_EQ(query.FieldCount(), 3);
    EXPECT_EQ(query.Fields()[1]->FieldName(), "ID_1");
    EXPECT_EQ(query.Fields()[2]->FieldName(), "id_2");
    EXPECT_EQ(query.FieldByName("ID_1")->AsInteger(), 2);
    EXPECT_EQ(query.FieldByName("id_2")->AsInteger(), 3);
}

}  // namespace
