// Make-table queries (SELECT ... INTO) make the table through the engine
// with the Access types of the result's columns, fill it, and refuse a
// name already taken or a target in another file.
#include <gtest/gtest.h>

#include <string>

#include "tests/jetsql/NewFileTest.h"
#include "jet/Value.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {
namespace {

using jet::ColumnType;

// Each test starts on a new file with an Orders table holding two rows.
class MakeTable : public NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        // OrderID is a COUNTER, so the inserts below leave it out and get ids assigned.
        s->execute("CREATE TABLE Orders (OrderID COUNTER PRIMARY KEY, Product TEXT(20), OrderDate DATETIME, "
                   "Amount CURRENCY, Discount SINGLE)");
        s->execute("INSERT INTO Orders (Product, OrderDate, Amount, Discount) VALUES ('Tea', #1/15/1997#, 0.1, 0)");
        // 10.005 is a Currency amount. Triple later reads it back as 30.015, held as 300150 in
        // ten-thousandths.
        s->execute("INSERT INTO Orders (Product, OrderDate, Amount, Discount) VALUES ('Beer', #2/1/1997#, 10.005, 0.5)");
    }
};

TEST_F(MakeTable, MakesTheTableWithTheTypesOfTheResult) {
    // execute returns the number of rows copied into the new table, here both Orders rows.
    EXPECT_EQ(2, s->execute("SELECT OrderID, Product, Amount, Amount * 3 AS Triple, Discount, Year(OrderDate) AS Y, "
                            "Product & '!' AS Label, CDate(OrderDate) AS Day INTO [Order Copy] FROM Orders"));
    const auto def = s->engine().table("Order Copy");
    // Each expected type follows from the expression. Currency times a number stays Currency;
    // Year() gives Long; & gives Text; CDate gives DateTime. The OrderID counter becomes a plain
    // Long.
    const struct {
        const char* name;
        ColumnType type;
    } expected[] = {{"OrderID", ColumnType::Long},      {"Product", ColumnType::Text},   {"Amount", ColumnType::Currency},
                    {"Triple", ColumnType::Currency},   {"Discount", ColumnType::Single}, {"Y", ColumnType::Long},
                    {"Label", ColumnType::Text},        {"Day", ColumnType::DateTime}};
    ASSERT_EQ(std::size(expected), def->columns.size());
    for (std::size_t i = 0; i < def->columns.size(); ++i) {
        EXPECT_EQ(expected[i].name, def->columns[i].name);
        EXPECT_EQ(expected[i].type, def->columns[i].type()) << expected[i].name;
    }
    // Text lengths are stored in bytes, two per character, so Text(20) becomes 40.
    EXPECT_EQ(40, def->findColumn("Product")->length);  // Text(20), two bytes a character
    EXPECT_FALSE(def->findColumn("OrderID")->autonumber());
    auto q = s->query("SELECT Triple, Label FROM [Order Copy] WHERE Product = 'Beer'");
    ASSERT_TRUE(q->next());
    // 10.005 * 3 = 30.015, which is 300150 in Currency's ten-thousandths.
    EXPECT_EQ(jet::Value(jet::Currency{300150}), q->value(0));
    EXPECT_EQ(jet::Value(std::string("Beer!")), q->value(1));
}

TEST_F(MakeTable, RefusesATakenNameOrAnotherFile) {
    // A saved query takes a name too. 'teas' below must be refused even though it differs from
    // Teas only in case.
    s->execute("CREATE VIEW Teas AS SELECT * FROM Orders WHERE Product = 'Tea'");
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"SELECT * INTO Orders FROM Orders", "Table 'Orders' already exists."},
        {"SELECT * INTO teas FROM Orders", "Table 'teas' already exists."},
        {"SELECT * INTO Copy IN 'other.mdb' FROM Orders", "into another database file"},
        {"SELECT * INTO FROM Orders", "the name of the table to make"},
    };
    // Every statement must throw JetSqlError whose message contains the expected text; a statement
    // that runs instead is reported as a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            s->execute(c.statement);
            ADD_FAILURE() << "accepted";
        } catch (const JetSqlError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // The refused IN 'other.mdb' statement must leave no Copy table behind in this file.
    EXPECT_EQ(nullptr, s->engine().catalog().findTable("Copy"));
}

}  // namespace
}  // namespace jetsql
