#include <gtest/gtest.h>

#include "platform/data/TADOQuery.h"
#include "sqlhelpers/frmFonkDB.h"
#include "tests/platform/support/TestProvider.h"

namespace {

// Fields written as blank-separated names; "~Name" is a calculated field,
// "@Name" a lookup field, anything else stored data.
void declare(TADOQuery& query, const QString& definition) {
    for (const QString& token : definition.split(u' ', Qt::SkipEmptyParts)) {
        TFieldDef def;
        def.Name = token;
        if (token.startsWith(u'~')) {
            def.Name = token.mid(1);
            def.FieldKind = fkCalculated;
        } else if (token.startsWith(u'@')) {
            def.Name = token.mid(1);
            def.FieldKind = fkLookup;
        }
        query.AddField(def);
    }
}

QString listOf(const QString& definition) {
    TADOQuery query;
    declare(query, definition);
    return fnkAdoFieldList(query);
}

struct ListCase {
    const char* name;
    const char* fields;
    const char* expected;  // "\r" is the carriage return between lines
};

class FieldList : public ::testing::TestWithParam<ListCase> {};

TEST_P(FieldList, Builds) {
    const ListCase& c = GetParam();
    EXPECT_EQ(listOf(QString::fromUtf8(c.fields)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldList,
    ::testing::Values(
        ListCase{"company", "SirketID SirketAdi Varsayilan", "SirketID,SirketAdi,Varsayilan"},
        ListCase{"period", "DonemID BagliSirketID Varsayilan DonemKodu", "DonemID,BagliSirketID,Varsayilan,DonemKodu"},
        ListCase{"none", "", ""}, ListCase{"one", "A", "A"},
        ListCase{"seven", "F1 F2 F3 F4 F5 F6 F7", "F1,F2,F3,F4,F5,F6,F7"},
        ListCase{"eight", "F1 F2 F3 F4 F5 F6 F7 F8", "F1,F2,F3,F4,F5,F6,F7,\rF8"},
        ListCase{"nine", "F1 F2 F3 F4 F5 F6 F7 F8 F9", "F1,F2,F3,F4,F5,F6,F7,\rF8,F9"},
        ListCase{"fifteen", "A B C D E F G H I J K L M N O", "A,B,C,D,E,F,G,\rH,I,J,K,L,M,N,\rO"},
        ListCase{"calculatedBetween", "A ~C B", "A,B"}, ListCase{"lookupBetween", "A @L B", "A,B"},
        ListCase{"calculatedCounts", "F1 F2 F3 ~C F4 F5 F6 F7 F8", "F1,F2,F3,F4,F5,F6,\rF7,F8"},
        ListCase{"ttLeftOutAndNotCounted", "F1 tt_Toplam F2 F3 F4 F5 F6 F7 F8", "F1,F2,F3,F4,F5,F6,F7,\rF8"},
        ListCase{"ttPrefixIsCaseSensitive", "A TT_Toplam Tt_Toplam2 tT_x", "A,TT_Toplam,Tt_Toplam2,tT_x"},
        ListCase{"shortNames", "t tt A", "t,tt,A"}, ListCase{"trailingLeftOut", "A B tt_x ~C", "A,B"},
        ListCase{"onlyLeftOut", "tt_a ~b @c", ""},
        ListCase{"breakAfterSeventhWithoutComma", "F1 F2 F3 F4 F5 F6 F7 ~C", "F1,F2,F3,F4,F5,F6,F7\r"},
        ListCase{"computedInMiddle", "A HSB_Bakiye B", "A,B"}, ListCase{"computedAnyCase", "A hsb_bakiye B", "A,B"},
        ListCase{"computedAtEndStays", "A HSB_Bakiye", "A,HSB_Bakiye"},
        ListCase{"computedPassesTtTest", "A TT_BorcCikan ttBuAyToplamTaahhut B", "A,B"},
        ListCase{"computedInsideAName", "A MyHSB_Borc B", "A,MyB"},
        ListCase{"computedBeforeBreak", "F1 F2 F3 F4 F5 F6 HSB_Bakiye F8", "F1,F2,F3,F4,F5,F6,\rF8"},
        ListCase{"removalsWorkOnEarlierResults", "HSB_MHSB_CariUnvan iktar Z", "Z"},
        ListCase{"removalJoinIsNotSearchedAgain", "HSB_HSB_Borc Borc X", "HSB_Borc,X"},
        ListCase{"listedTwice", "HSB_GrupAdi TBakiyeDurumTXT X", "X"},
        ListCase{"lastListed", "HSB_SiparisGirenMik HSB_SiparisCikanMik X", "X"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(FieldListOfQuery, ReadsDynamicFieldsOfAnOpenQueryAndNothingOfAClosedOne) {
    ScopedTestProvider provider;
    provider.db().addTable("fr_SirketKarti", {col("SirketID", ftAutoInc, 0, true), col("SirketAdi", ftWideString, 225),
                                              col("tt_Gecici", ftInteger), col("Varsayilan", ftBoolean)});
    TADOQuery query;
    query.SetConnectionString(provider.connectionString());
    query.SQL().Add("select * from fr_SirketKarti");
    EXPECT_EQ(fnkAdoFieldList(query), "");
    query.Open();
    EXPECT_EQ(fnkAdoFieldList(query), "SirketID,SirketAdi,Varsayilan");
    EXPECT_TRUE(query.Active());
    EXPECT_EQ(query.SQL().Text(), "select * from fr_SirketKarti\n");
    EXPECT_EQ(fnkAdoFieldList(static_cast<const TADOQuery*>(nullptr)), "");
}

}  // namespace
