// Calculated columns (ACE 2010 and later) on a copy of an Access-made file:
// rows written through Access SQL get every result computed in the column's
// result type and wrapped as Access stores it, on insert and on update; the
// engine alone, without an expression evaluator, refuses such rows.
#include <gtest/gtest.h>

#include "SessionRows.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/check/Checker.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"
#include "tests/support/jet/JetFixtures.h"

namespace jetsql {
namespace {

// Table1's calculated columns: LastFirst = [LastName] & ", " & [FirstName],
// LastFirstLen = Len([LastFirst]), MonthlySalary = [Salary]/12 (Currency),
// IsRich = [Salary]>100000, AllNames (a memo), WeeklySalary = [Salary]/52
// (Decimal), SalaryTest = [Salary], BoolTest = True, DecimalTest =
// [Popularity], FloatTest, BigNumTest.
TEST(CalculatedColumns, InsertAndUpdateComputeEveryResultAsAccessStoresIt) {
    jettest::TempCopy copy("V2010_calcFieldTestV2010.accdb");
    {
        JetSqlSession s(copy.path());
        s.execute(
            "INSERT INTO Table1 (ID, FirstName, LastName, City, Salary, Popularity) "
            "VALUES (10, 'Ada', 'Lovelace', 'London', 240000, 12.5)");
        s.execute("UPDATE Table1 SET LastName = 'Byron', Salary = 1200 WHERE ID = 10");
    }
    auto db = jet::Database::open(copy.path());
    std::optional<std::vector<jet::Value>> row;
    {
        jet::Database::ReadScope scope(*db);
        jet::TableCursor cursor = db->scan("Table1");
        while (cursor.next())
            if (cursor.value(0) == jet::Value(int32_t{10})) row = cursor.values();
    }
    ASSERT_TRUE(row);
    const auto& def = *db->table("Table1");
    auto value = [&](const char* column) { return (*row)[def.findColumn(column)->number]; };
    EXPECT_EQ(value("LastFirst"), jet::Value(std::string("Byron, Ada")));
    EXPECT_EQ(value("LastFirstLen"), jet::Value(int32_t{10}));
    EXPECT_EQ(value("MonthlySalary"), jet::Value(jet::Currency{1000000}));
    EXPECT_EQ(value("IsRich"), jet::Value(false));
    EXPECT_EQ(value("AllNames"), jet::Value(std::string("Byron, Ada=Byron, Ada")));
    EXPECT_EQ(value("SalaryTest"), jet::Value(jet::Currency{12000000}));
    EXPECT_EQ(value("BoolTest"), jet::Value(true));
    const auto weekly = std::get<jet::Decimal>(value("WeeklySalary"));
    EXPECT_EQ(jet::formatDecimal(weekly).substr(0, 8), "23.07692");
    EXPECT_EQ(jet::formatDecimal(std::get<jet::Decimal>(value("DecimalTest"))).substr(0, 4), "12.5");
    for (const std::string& p : jet::checkDatabase(*db).problems) ADD_FAILURE() << p;
}

TEST(CalculatedColumns, WithoutAnEvaluatorTheRowIsRefusedAndNothingChanges) {
    jettest::TempCopy copy("V2010_calcFieldTestV2010.accdb");
    const auto before = jettest::readFile(copy.path());
    {
        jet::OpenOptions options;
        options.mode = jet::OpenMode::ReadWrite;
        auto db = jet::Database::open(copy.path(), options);
        jet::WriteTransaction t(*db);
        std::vector<jet::Value> values(db->table("Table1")->columns.size());
        values[0] = int32_t{11};
        try {
            t.insertRow("Table1", values);
            FAIL() << "a calculated column was written without its expression";
        } catch (const jet::JetError& e) {
            EXPECT_NE(std::string(e.what()).find("no expression evaluator"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(jettest::readFile(copy.path()), before);
}

}  // namespace
}  // namespace jetsql
