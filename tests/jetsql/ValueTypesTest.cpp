// Values leave the SQL layer with the Jet type Access gives them: aggregates
// keep their column's type through GROUP BY and ORDER BY, date arithmetic
// gives dates, conversions give their types, IIf and Nz of two dates give a
// date; the values read back in that type.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "tests/jetsql/NewFileTest.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {
namespace {

using jet::ColumnType;

class ValueTypes : public jetsql::NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        s->execute(
            "CREATE TABLE fr_SirketKarti (SirketID COUNTER PRIMARY KEY, Grup LONG, SirketAdi TEXT(50), "
            "KayitTarihi DATETIME, Bakiye CURRENCY, Oran DOUBLE)");
        s->execute(
            "INSERT INTO fr_SirketKarti (Grup, SirketAdi, KayitTarihi, Bakiye, Oran) VALUES "
            "(1, 'Zeytin', #1/10/2022#, 10.25, 0.5)");
        s->execute(
            "INSERT INTO fr_SirketKarti (Grup, SirketAdi, KayitTarihi, Bakiye, Oran) VALUES "
            "(1, 'Şişli', #3/5/2021#, 5, 1.5)");
        s->execute(
            "INSERT INTO fr_SirketKarti (Grup, SirketAdi, KayitTarihi, Bakiye, Oran) VALUES "
            "(2, 'Ada', #12/31/2020 13:30#, 1, 2)");
    }
};

struct TypedCase {
    const char* statement;
    std::optional<ColumnType> type;  // of the first row's first column
};

TEST_F(ValueTypes, ExpressionsCarryTheJetTypeAccessGives) {
    const TypedCase cases[] = {
        {"SELECT Max(KayitTarihi) FROM fr_SirketKarti", ColumnType::DateTime},
        {"SELECT Min(KayitTarihi) AS Ilk FROM fr_SirketKarti", ColumnType::DateTime},
        {"SELECT Max(KayitTarihi) FROM fr_SirketKarti GROUP BY Grup ORDER BY 1", ColumnType::DateTime},
        {"SELECT First(KayitTarihi), Grup FROM fr_SirketKarti GROUP BY Grup", ColumnType::DateTime},
        {"SELECT Last(Bakiye) FROM fr_SirketKarti GROUP BY Grup", ColumnType::Currency},
        {"SELECT Sum(Bakiye) FROM fr_SirketKarti", ColumnType::Currency},
        {"SELECT Sum(Bakiye) FROM fr_SirketKarti GROUP BY Grup ORDER BY Grup DESC", ColumnType::Currency},
        {"SELECT Sum(Oran) FROM fr_SirketKarti", std::nullopt},
        {"SELECT KayitTarihi + 1 FROM fr_SirketKarti", ColumnType::DateTime},
        {"SELECT KayitTarihi - 1 AS Onceki FROM fr_SirketKarti ORDER BY SirketAdi", ColumnType::DateTime},
        // Left: an expression whose form shows no type, sorted: the date
        // subtype does not pass SQLite's sorter.
        {"SELECT KayitTarihi - Grup FROM fr_SirketKarti ORDER BY SirketAdi", std::nullopt},
        {"SELECT KayitTarihi - 1 AS Onceki FROM fr_SirketKarti", ColumnType::DateTime},
        {"SELECT Date() - 30", ColumnType::DateTime},
        {"SELECT KayitTarihi - #1/1/2020# FROM fr_SirketKarti", std::nullopt},
        {"SELECT IIf(Grup = 1, KayitTarihi, #1/1/2000#) FROM fr_SirketKarti ORDER BY SirketAdi", ColumnType::DateTime},
        {"SELECT IIf(Grup = 1, KayitTarihi, Bakiye) FROM fr_SirketKarti ORDER BY SirketAdi", std::nullopt},
        {"SELECT Nz(KayitTarihi, #1/1/2000#) FROM fr_SirketKarti ORDER BY SirketAdi", ColumnType::DateTime},
        {"SELECT CDate('10.01.2022') FROM fr_SirketKarti ORDER BY SirketAdi", ColumnType::DateTime},
        {"SELECT DateSerial(2022, 1, 10)", ColumnType::DateTime},
        {"SELECT CCur(Oran) FROM fr_SirketKarti ORDER BY SirketAdi", ColumnType::Currency},
        {"SELECT CLng(Oran) FROM fr_SirketKarti", ColumnType::Long},
        {"SELECT CStr(KayitTarihi) FROM fr_SirketKarti", ColumnType::Memo},
        {"SELECT #1/2/2024#", ColumnType::DateTime},
        {"SELECT Count(*) FROM fr_SirketKarti", std::nullopt},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.statement);
        auto q = s->query(c.statement);
        ASSERT_TRUE(q->next());
        EXPECT_EQ(c.type, q->valueType(0));
    }
}

TEST_F(ValueTypes, ValuesReadBackInTheirType) {
    auto q = s->query("SELECT Max(KayitTarihi), Sum(Bakiye), CStr(Max(KayitTarihi)) FROM fr_SirketKarti");
    ASSERT_TRUE(q->next());
    const jet::Value date = q->value(0);
    ASSERT_TRUE(std::holds_alternative<jet::DateTime>(date));
    EXPECT_DOUBLE_EQ(44571.0, std::get<jet::DateTime>(date).days);  // 2022-01-10
    const jet::Value sum = q->value(1);
    ASSERT_TRUE(std::holds_alternative<jet::Currency>(sum));
    EXPECT_EQ(162500, std::get<jet::Currency>(sum).units);
    EXPECT_EQ(jet::Value(std::string("10.01.2022")), q->value(2));

    auto grouped = s->query("SELECT Grup, Max(KayitTarihi) AS Son FROM fr_SirketKarti GROUP BY Grup ORDER BY Grup");
    ASSERT_TRUE(grouped->next());
    EXPECT_EQ(ColumnType::DateTime, grouped->column(1).type);
    EXPECT_TRUE(std::holds_alternative<jet::DateTime>(grouped->value(1)));
}

TEST(ValueTypesRegional, TextOfDatesFollowsTheSessionsRegionalSettings) {
    const auto dir = std::filesystem::temp_directory_path() / ("kavro-types-us-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "data.mdb").string();
    jet::createDatabase(path);
    for (const auto& [format, expected] : {std::pair{RegionalFormat::Turkish, "12.02.1969|437,324"},
                                           std::pair{RegionalFormat::UsEnglish, "2/12/1969|437.324"}}) {
        JetSqlOpenOptions options;
        options.regional = format;
        JetSqlSession session(path, options);
        auto q = session.query("SELECT CStr(#2/12/1969#) & '|' & CStr(437.324)");
        ASSERT_TRUE(q->next());
        EXPECT_EQ(jet::Value(std::string(expected)), q->value(0));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace jetsql
