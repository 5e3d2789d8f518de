// The queries the control panel runs against its Jet files, rewritten and run
// on SQLite tables shaped like the Jet ones (text columns with JETTEXT,
// Yes/No as -1/0, dates as serial numbers).
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/SqliteDb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jetsql {
namespace {

// Fixture for the panel's queries. gtest builds a new fixture for each test, so every test starts
// from the rows that SetUp inserts, and rows added or changed by one test are not seen by another.
class CompanyQueries : public ::testing::Test {
protected:
    // Yes/No columns hold -1 for True and 0 for False. Company 3 is the only deleted one and
    // company 2 the only default. Only companies 1 and 2 have an opening date: 45292.0 is
    // 2024-01-01, and 45356.58829861111 is 2024-03-05 14:07:09. Company 2 has three periods, and
    // its '2025' is deleted.
    void SetUp() override {
        db.exec(
            "CREATE TABLE fr_SirketKarti (SirketID INTEGER PRIMARY KEY, SirketAdi TEXT COLLATE JETTEXT,"
            " Varsayilan INTEGER, Silindi INTEGER, AcilisTarihi REAL);"
            "INSERT INTO fr_SirketKarti VALUES"
            " (1, 'Zeytin Gıda', 0, 0, 45292.0),"
            " (2, 'Şişli Ticaret', -1, 0, 45356.58829861111),"
            " (3, 'Çamlıca Yapı', 0, -1, NULL),"
            " (4, 'ısparta Halı', 0, 0, NULL),"
            " (5, 'İzmir Lojistik', 0, 0, NULL),"
            " (6, 'Cem Otomotiv', 0, 0, NULL);"
            "CREATE TABLE fr_SirketDonem (DonemID INTEGER PRIMARY KEY, BagliSirketID INTEGER, Varsayilan INTEGER,"
            " DonemKodu TEXT COLLATE JETTEXT, Silindi INTEGER);"
            "INSERT INTO fr_SirketDonem VALUES"
            " (1, 2, 0, '2023', 0), (2, 2, -1, '2024', 0), (3, 2, 0, '2025', -1), (4, 1, 0, '2024', 0);"
            "CREATE TABLE BaglantiAyar (AyarID INTEGER PRIMARY KEY, tabloOnEki TEXT COLLATE JETTEXT,"
            " dbType TEXT COLLATE JETTEXT, sqlTrustedConnection INTEGER);"
            "INSERT INTO BaglantiAyar VALUES (1, 'fr', 'Access', -1);");
    }

    // Rows of a rewritten Access statement, each row's columns joined by '|'.
    std::vector<std::string> rows(const std::string& access) {
        // The Access text is rewritten before SQLite prepares it, so each expectation tests the
        // rewriter together with the JETTEXT collation. A rewrite that SQLite cannot compile fails
        // here.
        SqliteStatement st = db.prepare(rewriteAccessSql(access));
        std::vector<std::string> out;
        // INSERT, UPDATE and DELETE produce no rows, so for them rows() just runs the statement
        // and returns an empty vector. WritesThroughRewrittenStatements depends on this.
        while (st.step()) {
            std::string row;
            for (int i = 0; i < st.columnCount(); ++i) {
                if (i > 0) row += '|';
                // A Null column is written as the text "NULL", so a failure message can tell it
                // apart from a value.
                row += st.isNull(i) ? "NULL" : st.columnText(i);
            }
            out.push_back(row);
        }
        return out;
    }

    SqliteDb db;
};

using Rows = std::vector<std::string>;

TEST_F(CompanyQueries, CompanyAndPeriodListsAsThePanelWritesThem) {
    // The statement keeps the panel's line breaks and spacing, which the rewrite must accept.
    // False must match the stored 0, so company 3 (-1) drops out. The expected rows are in
    // SirketID order.
    EXPECT_EQ(
        rows("Select \nSirketID,SirketAdi,Varsayilan\n  FROM fr_SirketKarti \nWhere Silindi=False \n"),
        (Rows{"1|Zeytin Gıda|0", "2|Şişli Ticaret|-1", "4|ısparta Halı|0", "5|İzmir Lojistik|0", "6|Cem Otomotiv|0"}));
    // Period 3 is deleted and period 4 belongs to company 1, which leaves periods 1 and 2.
    EXPECT_EQ(rows("Select \nDonemID,BagliSirketID,Varsayilan,DonemKodu\n  FROM fr_SirketDonem \n"
                   "Where Silindi=False and BagliSirketID=2\n"),
              (Rows{"1|2|0|2023", "2|2|-1|2024"}));
    // No companies chosen: the period query asks for company 0.
    EXPECT_TRUE(rows("Select \nDonemID\n  FROM fr_SirketDonem \nWhere Silindi=False and BagliSirketID=0\n").empty());
}

TEST_F(CompanyQueries, SettingsQueryFindsTheTableWithoutRegardToCase) {
    // The table is named with a lowercase b here but was created as BaglantiAyar, and the row
    // still comes back. SELECT * gives all four columns, with the Yes/No column as -1.
    EXPECT_EQ(rows("Select * from baglantiAyar "), (Rows{"1|fr|Access|-1"}));
    // True matches the stored -1, and 'ACCESS' matches 'Access' because JETTEXT compares without
    // regard to case.
    EXPECT_EQ(rows("SELECT tabloOnEki FROM BaglantiAyar WHERE sqlTrustedConnection = True AND dbType = 'ACCESS'"),
              (Rows{"fr"}));
}

TEST_F(CompanyQueries, DefaultCompanyAndLastPeriod) {
    EXPECT_EQ(rows("SELECT SirketAdi FROM fr_SirketKarti WHERE Varsayilan=True AND Silindi=False"),
              (Rows{"Şişli Ticaret"}));
    // SQLite has no TOP keyword. Company 2's periods that are not deleted are 1 and 2, so
    // descending order puts period 2 ('2024') first. Period 3 ('2025') is excluded as deleted.
    EXPECT_EQ(rows("SELECT TOP 1 DonemKodu FROM fr_SirketDonem WHERE BagliSirketID=2 AND Silindi=False "
                   "ORDER BY DonemID DESC"),
              (Rows{"2024"}));
}

TEST_F(CompanyQueries, TurkishNamesSortAndMatchAsInJet) {
    // In Turkish order dotless ı sorts before dotted İ, and both come after C. Ş follows, and Z is
    // last. Company 3 is left out as deleted.
    EXPECT_EQ(rows("SELECT SirketAdi FROM fr_SirketKarti WHERE Silindi=False ORDER BY SirketAdi"),
              (Rows{"Cem Otomotiv", "ısparta Halı", "İzmir Lojistik", "Şişli Ticaret", "Zeytin Gıda"}));
    // Double quotes delimit a string in Access, where SQLite would read an identifier. The
    // upper-case İ pairs with the lower-case i of 'Şişli Ticaret'.
    EXPECT_EQ(rows("SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi = \"ŞİŞLİ TİCARET\""), (Rows{"2"}));
    // * is the Access wildcard. 'ş*' finds company 2, and 'IS*' finds 'ısparta' (4) because
    // dotless ı is the lower case of I. It does not find İzmir (5).
    EXPECT_EQ(rows("SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi Like 'ş*' OR SirketAdi Like 'IS*'"),
              (Rows{"2", "4"}));
    // The comparison ignores case, so the upper-cased column still equals the lower-case literal.
    EXPECT_EQ(rows("SELECT SirketID FROM fr_SirketKarti WHERE UCase(SirketAdi) = 'izmir lojistik'"), (Rows{"5"}));
}

TEST_F(CompanyQueries, GroupingAndDistinctIgnoreCase) {
    // In the Turkish order OTOMOTİV equals otomotiv, while OTOMOTIV (dotless) does not and sorts first.
    db.exec("INSERT INTO fr_SirketKarti VALUES (7, 'CEM OTOMOTIV', 0, 0, NULL), (8, 'CEM OTOMOTİV', 0, 0, NULL)");
    // Rows 6 and 8 match through the İ/i pairing. Row 7, with dotless I, does not match.
    EXPECT_EQ(rows("SELECT Count(*) FROM fr_SirketKarti WHERE SirketAdi = 'Cem Otomotiv'"), (Rows{"2"}));
    // 'c*' matches rows 6, 7 and 8. Row 7 forms a group of its own and sorts first (min 7, count
    // 1). Rows 6 and 8 form one group (min 6, count 2).
    EXPECT_EQ(rows("SELECT Min(SirketID), Count(*) FROM fr_SirketKarti WHERE SirketAdi Like 'c*' GROUP BY SirketAdi"),
              (Rows{"7|1", "6|2"}));
    // Rows 6 and 8 collapse to one distinct value, and the spelling returned is the one in row 6.
    EXPECT_EQ(rows("SELECT DISTINCT SirketAdi FROM fr_SirketKarti WHERE SirketID IN (6, 8)"), (Rows{"Cem Otomotiv"}));
}

TEST_F(CompanyQueries, DateLiteralsOfTheHelperModuleCompareWithStoredDates) {
    // The time uses dots as separators, as the helper module writes it. The literal must produce
    // exactly the serial stored for company 2.
    EXPECT_EQ(rows("SELECT SirketID FROM fr_SirketKarti WHERE AcilisTarihi = #2024-03-05 14.07.09#"), (Rows{"2"}));
    // Company 1 equals the bound and company 2 is later. Rows with a Null date fail the
    // comparison. ORDER BY 1 orders by the first selected column.
    EXPECT_EQ(rows("SELECT SirketID FROM fr_SirketKarti WHERE AcilisTarihi >= #2024-01-01# ORDER BY 1"),
              (Rows{"1", "2"}));
    // In this Access mask mm means month, so serial 45292 formats as 01.01.2024.
    EXPECT_EQ(rows("SELECT Format(AcilisTarihi, 'dd.mm.yyyy') FROM fr_SirketKarti WHERE SirketID = 1"),
              (Rows{"01.01.2024"}));
}

TEST_F(CompanyQueries, NullSafeSumOfTheAccessDialect) {
    db.exec(
        "CREATE TABLE Hareket (Tutar REAL, HareketTurKodu INTEGER);"
        "INSERT INTO Hareket VALUES (10.5, 1), (4.5, 3), (20, 150)");
    // No row has code 99, so Sum is Null and the IIF falls back to 0.0. SQLite prints that real as
    // "0.0".
    EXPECT_EQ(rows("SELECT  IIF( sum(Tutar) IS NOT NULL , sum(Tutar) , 0.0 )  FROM Hareket WHERE HareketTurKodu = 99"),
              (Rows{"0.0"}));
    // The filter drops 4.5 (code 3) and 20 (code 150), which leaves 10.5. There is a space between
    // IIF and its parenthesis.
    EXPECT_EQ(rows("SELECT IIF (sum(Tutar) IS NOT NULL , sum(Tutar) , 0.0) FROM Hareket WHERE "
                   " (HareketTurKodu<>3 and HareketTurKodu<>7 and (HareketTurKodu < 100)) "),
              (Rows{"10.5"}));
}

TEST_F(CompanyQueries, WritesThroughRewrittenStatements) {
    // True is stored as -1, and the double-quoted "2025" is a string literal.
    rows(
        "INSERT INTO fr_SirketDonem (DonemID, BagliSirketID, Varsayilan, DonemKodu, Silindi) "
        "VALUES (9, 1, True, \"2025\", False)");
    // For company 1 this touches only period 4, which is already 0. The new period 9 ('2025')
    // keeps -1.
    rows("UPDATE fr_SirketDonem SET Varsayilan = False WHERE BagliSirketID = 1 AND DonemKodu <> '2025'");
    // This is the Access DELETE * form. It removes period 3, the only deleted period.
    rows("DELETE * FROM fr_SirketDonem WHERE Silindi = True");
    EXPECT_EQ(rows("SELECT DonemID, Varsayilan FROM fr_SirketDonem ORDER BY DonemID"),
              (Rows{"1|0", "2|-1", "4|0", "9|-1"}));
}

}  // namespace
}  // namespace jetsql
