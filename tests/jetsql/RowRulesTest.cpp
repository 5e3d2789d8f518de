// The rules Access stores in a file, applied to every write: column and
// table properties (DefaultValue, Required, AllowZeroLength,
// ValidationRule/Text) and relationships with their cascades. On a copy of
// an Access-made file and on files the engine creates, through Access SQL
// and through the engine without an expression evaluator; what the engine
// writes is read back by mdbtools.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/jetsql/NewFileTest.h"
#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"
#include "SessionRows.h"
#include "jet/CatalogProperties.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {
namespace {

using kavrotest::commandOutput;

// One statement and what it must do; runCases takes a list of these in order, so each case sees
// the rows that earlier cases left.
struct Case {
    const char* sql;
    const char* error;  // a part of the message, or nullptr: the statement succeeds
};

// Runs every case on the same session in list order. A null error means the statement must not
// throw. Otherwise it must throw JetSqlError, and the message must contain the error text. An
// exception of any other type is not caught here and fails the test.
void runCases(JetSqlSession& s, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Labels every failure below with its statement, so a failing case in a long list can be
        // found.
        SCOPED_TRACE(c.sql);
        if (!c.error) {
            EXPECT_NO_THROW(s.execute(c.sql));
            continue;
        }
        try {
            s.execute(c.sql);
            // Reaching this line means execute returned, so the expected refusal did not happen.
            ADD_FAILURE() << "accepted, expected: " << c.error;
        } catch (const JetSqlError& e) {
            // The message only has to contain the text, so a case can give just its telling part.
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

// Rules on the relationships Access made: Table1.otherfk1 refers to
// Table2.id (deletes cascade), Table1.otherfk2 to Table3.id (updates
// cascade); Table1's numbers have the DefaultValue 0.
TEST(RowRules, AccessMadeRelationshipsAndDefaults) {
    // These statements write, so the session opens the copy's path and not the fixture.
    jettest::TempCopy copy("V2000_indexTestV2000.mdb");
    JetSqlSession s(copy.path());
    // The order matters: row 10, added by the third case, is the one the fourth case tries to
    // update. The refused delete and update on Table3 and Table2 hit relationships that cascade
    // only the other kind of change.
    runCases(s, {
                    {"INSERT INTO Table1 (id, otherfk1, otherfk2, data) VALUES (10, 7, 10, 'x')",
                     "You cannot add or change a record because a related record is required in table 'Table2'"},
                    {"INSERT INTO Table1 (id, data) VALUES (10, 'x')",
                     "a related record is required in table 'Table3'"},  // otherfk2 defaults to 0
                    {"INSERT INTO Table1 (id, otherfk2, data) VALUES (10, 12, 'x')", nullptr},
                    {"UPDATE Table1 SET otherfk2 = 99 WHERE id = 10", "related record is required in table 'Table3'"},
                    {"DELETE FROM Table3 WHERE id = 10",
                     "The record cannot be deleted or changed because table 'Table1' includes related records"},
                    {"UPDATE Table2 SET id = 5 WHERE id = 2", "table 'Table1' includes related records"},
                    {"DELETE FROM Table2 WHERE id = 1", nullptr},
                    {"UPDATE Table3 SET id = 21 WHERE id = 11", nullptr},
                });
    // None of the refused statements left a row. Row 10 took otherfk1 0 and otherfk3 0 from the
    // DefaultValue, and kept its otherfk2 of 12.
    EXPECT_EQ((Rows{"0|0|10|0", "3|2|13|0", "10|0|12|0"}),
              rowsOf(s, "SELECT id, otherfk1, otherfk2, otherfk3 FROM Table1 ORDER BY id"));
    // The allowed update of Table3 made id 11 into 21.
    EXPECT_EQ((Rows{"10", "12", "13", "21"}), rowsOf(s, "SELECT id FROM Table3 ORDER BY id"));
    // Each problem the checker finds in the written file is reported as a separate failure.
    for (const std::string& p : jet::checkDatabase(s.engine()).problems) ADD_FAILURE() << p;
}

// Reads Table1's stored properties, encodes them with the file's codec and decodes them again. It
// then compares the two results map by map and property by property, in order.
TEST(RowRules, PropertiesOfAnAccessFileRoundTrip) {
    auto db = jet::Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    jet::ObjectProperties p = jet::readTableProperties(*db, "Table1");
    ASSERT_NE(nullptr, p.column("otherfk1"));
    // The value_or fallbacks differ from the expected values, so a property that is absent fails
    // instead of passing.
    EXPECT_EQ("0", jet::propertyText(p.column("otherfk1"), "DefaultValue").value_or("?"));
    EXPECT_EQ(false, jet::propertyFlag(p.column("otherfk1"), "Required").value_or(true));
    jet::ObjectProperties again =
        jet::decodeProperties(jet::encodeProperties(p, db->codec()), db->codec(), db->path(), "Table1");
    // The sizes are asserted before the loop indexes both vectors, so the loop never reads past
    // the shorter one.
    ASSERT_EQ(p.maps.size(), again.maps.size());
    for (size_t m = 0; m < p.maps.size(); ++m) {
        EXPECT_EQ(p.maps[m].name, again.maps[m].name);
        ASSERT_EQ(p.maps[m].properties.size(), again.maps[m].properties.size());
        for (size_t i = 0; i < p.maps[m].properties.size(); ++i) {
            EXPECT_EQ(p.maps[m].properties[i].name, again.maps[m].properties[i].name);
            EXPECT_TRUE(p.maps[m].properties[i].value == again.maps[m].properties[i].value);
        }
    }
}

// Builds four related tables on NewFileTest's new file through SQL. It then stores, through the
// engine, the properties that have no SQL syntax here. Last it adds three relationships, so each
// test starts from the same set of rules.
class CreatedRules : public jetsql::NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        // NOT NULL on Name is stored as the Required property that mdb-prop later reports.
        s->execute("CREATE TABLE Customers (CustomerID LONG PRIMARY KEY, Name TEXT(50) NOT NULL)");
        s->execute(
            "CREATE TABLE Orders (OrderID COUNTER PRIMARY KEY, CustomerID LONG, Placed DATETIME DEFAULT Date())");
        s->execute(
            "CREATE TABLE Products (ProductID LONG PRIMARY KEY, Name TEXT(50) NOT NULL, "
            "Price CURRENCY DEFAULT 0, Stock LONG DEFAULT 0)");
        s->execute(
            "CREATE TABLE OrderLines (LineID COUNTER PRIMARY KEY, OrderID LONG, ProductID LONG NOT NULL, "
            "Qty SHORT DEFAULT =1)");
        // AllowZeroLength false refuses '' in Name. Price gets its own rule and message.
        jet::WriteTransaction tx(s->engine());
        tx.setProperty("Products", "Name", {"AllowZeroLength", jet::ColumnType::Boolean, 0, false});
        tx.setProperty("Products", "Price", {"ValidationRule", jet::ColumnType::Memo, 0, std::string(">=0")});
        tx.setProperty("Products", "Price",
                       {"ValidationText", jet::ColumnType::Memo, 0, std::string("The price cannot be negative.")});
        // An empty column name puts the rule on the table itself, so its refusal names only the
        // table.
        tx.setProperty("Products", "",
                       {"ValidationRule", jet::ColumnType::Memo, 0, std::string("[Stock] <= 100 Or [Price] >= 10")});
        // The properties are committed before the SQL statements below write the relationships.
        tx.commit();
        // Deleting a customer deletes its orders; changing a CustomerID does not cascade.
        s->execute(
            "ALTER TABLE Orders ADD CONSTRAINT CustomersOrders FOREIGN KEY (CustomerID) REFERENCES Customers "
            "(CustomerID) ON DELETE CASCADE");
        // Both kinds of change cascade, so deleting a customer reaches the order lines, two levels
        // down.
        s->execute(
            "ALTER TABLE OrderLines ADD CONSTRAINT OrdersOrderLines FOREIGN KEY (OrderID) REFERENCES Orders (OrderID) "
            "ON UPDATE CASCADE ON DELETE CASCADE");
        // No cascade, so a product that still has order lines cannot be deleted.
        s->execute(
            "ALTER TABLE OrderLines ADD CONSTRAINT ProductsOrderLines FOREIGN KEY (ProductID) REFERENCES Products "
            "(ProductID)");
    }
};

TEST_F(CreatedRules, EachRuleAcceptsAndRefusesWithItsMessage) {
    // Product 5, with Price 1 and Stock 500, fails both parts of the table rule. Product 6 passes
    // because its Price of 20 is at least 10. Product 7 shows that a Null price passes the rule
    // '>=0'.
    runCases(*s,
             {
                 {"INSERT INTO Products (ProductID, Name) VALUES (1, 'Tea')", nullptr},
                 {"INSERT INTO Products (ProductID, Name, Price) VALUES (2, 'Bad', -5)",
                  "table 'Products', column 'Price': The price cannot be negative."},
                 {"INSERT INTO Products (ProductID) VALUES (3)", "column 'Name': a value is required"},
                 {"INSERT INTO Products (ProductID, Name) VALUES (4, '')", "column 'Name': a zero-length text"},
                 {"INSERT INTO Products (ProductID, Name, Price, Stock) VALUES (5, 'Bulk', 1, 500)",
                  "table 'Products': the value is prohibited by the validation rule [Stock] <= 100 Or [Price] >= 10"},
                 {"INSERT INTO Products (ProductID, Name, Price, Stock) VALUES (6, 'Dear bulk', 20, 500)", nullptr},
                 {"INSERT INTO Products (ProductID, Name, Price) VALUES (7, 'Unpriced', Null)", nullptr},
                 {"UPDATE Products SET Price = -1 WHERE ProductID = 1", "The price cannot be negative."},
                 {"INSERT INTO OrderLines (OrderID, ProductID) VALUES (99, 1)",
                  "table 'OrderLines': You cannot add or change a record because a related record is required "
                  "in table 'Orders'"},
                 {"INSERT INTO Customers VALUES (1, 'Ada')", nullptr},
                 {"INSERT INTO Orders (CustomerID) VALUES (1)", nullptr},
                 {"INSERT INTO OrderLines (OrderID, ProductID) VALUES (1, 1)", nullptr},
                 {"INSERT INTO OrderLines (ProductID) VALUES (6)", nullptr},  // no order: a null key passes
                 {"DELETE FROM Products WHERE ProductID = 1",
                  "table 'Products': The record cannot be deleted or changed because table 'OrderLines' "
                  "includes related records"},
             });
    // Defaults: constants, an expression of the SQL layer, and an explicit Null kept.
    EXPECT_EQ((Rows{"1|0.0|0", "6|20.0|500", "7|NULL|0"}), rowsOf(*s, "SELECT ProductID, Price, Stock FROM Products"));
    // The single order took today's date from its Date() default.
    EXPECT_EQ((Rows{"1"}), rowsOf(*s, "SELECT COUNT(*) FROM Orders WHERE Placed = Date()"));
    // Both lines took Qty 1 from the '=1' default; the second line kept its Null OrderID.
    EXPECT_EQ((Rows{"1|1", "NULL|1"}), rowsOf(*s, "SELECT OrderID, Qty FROM OrderLines ORDER BY LineID"));
}

TEST_F(CreatedRules, ARefusedRowUndoesTheWholeStatement) {
    s->execute("INSERT INTO Products (ProductID, Name, Price) VALUES (1, 'Tea', 30)");
    s->execute("INSERT INTO Products (ProductID, Name, Price) VALUES (2, 'Coffee', 5)");
    // Of the two copied rows, 101 would get a price of 20 and 102 a price of -5. The refusal of
    // 102 must keep 101 out as well.
    EXPECT_THROW(s->execute("INSERT INTO Products (ProductID, Name, Price) "
                            "SELECT ProductID + 100, Name, Price - 10 FROM Products ORDER BY ProductID DESC"),
                 JetSqlError);
    EXPECT_EQ((Rows{"1", "2"}), rowsOf(*s, "SELECT ProductID FROM Products ORDER BY ProductID"));
    // Tea would go from 30 to 20, which is allowed, but Coffee would go to -5. Tea's price must
    // stay 30.
    EXPECT_THROW(s->execute("UPDATE Products SET Price = Price - 10"), JetSqlError);
    EXPECT_EQ((Rows{"30.0", "5.0"}), rowsOf(*s, "SELECT Price FROM Products ORDER BY ProductID"));
}

TEST_F(CreatedRules, DeletesCascadeAcrossTwoLevels) {
    s->execute("INSERT INTO Products (ProductID, Name) VALUES (1, 'Tea')");
    s->execute("INSERT INTO Customers VALUES (1, 'Ada')");
    s->execute("INSERT INTO Customers VALUES (2, 'Bob')");
    s->execute("INSERT INTO Orders (CustomerID) VALUES (1)");
    s->execute("INSERT INTO Orders (CustomerID) VALUES (1)");
    s->execute("INSERT INTO Orders (CustomerID) VALUES (2)");
    // Each run adds one line per order, so the two runs give six lines, two for each order.
    s->execute("INSERT INTO OrderLines (OrderID, ProductID) SELECT OrderID, 1 FROM Orders");
    s->execute("INSERT INTO OrderLines (OrderID, ProductID) SELECT OrderID, 1 FROM Orders");
    // The count is only the one Customers row, not the rows removed by the cascade.
    EXPECT_EQ(1, s->execute("DELETE FROM Customers WHERE CustomerID = 1"));
    // Ada's orders 1 and 2 are gone; Bob's order 3 remains.
    EXPECT_EQ((Rows{"3|2"}), rowsOf(*s, "SELECT OrderID, CustomerID FROM Orders"));
    // The four lines of orders 1 and 2 went with them; the two lines of order 3 remain.
    EXPECT_EQ((Rows{"3", "3"}), rowsOf(*s, "SELECT OrderID FROM OrderLines"));
    // A refusal one level down undoes the levels above it.
    EXPECT_THROW(s->execute("DELETE FROM Products"), JetSqlError);
    // OrderLines still refers to product 1 with no cascade, so the delete is refused and both
    // lines stay.
    EXPECT_EQ((Rows{"2"}), rowsOf(*s, "SELECT COUNT(*) FROM OrderLines"));
    // A second, separate open checks the file as it is stored.
    auto db = jet::Database::open(path);
    for (const std::string& p : jet::checkDatabase(*db).problems) ADD_FAILURE() << p;
}

TEST_F(CreatedRules, MdbtoolsReadsThePropertiesAndRelationshipsWritten) {
    // The session is released before an outside tool reads the file.
    s.reset();
    const std::string props = commandOutput("mdb-prop '" + path + "' Products");
    // DefaultValue 0 comes from Price or Stock, and Required comes from Name's NOT NULL.
    EXPECT_NE(std::string::npos, props.find("DefaultValue: 0")) << props;
    EXPECT_NE(std::string::npos, props.find("Required: yes")) << props;
    EXPECT_NE(std::string::npos, props.find("ValidationText: The price cannot be negative.")) << props;
    const std::string rel = commandOutput("mdb-json '" + path + "' MSysRelationships");
    EXPECT_NE(std::string::npos, rel.find("\"szRelationship\":\"OrdersOrderLines\"")) << rel;
    EXPECT_NE(std::string::npos, rel.find("\"grbit\":4352")) << rel;
}

// Without the SQL layer's evaluator the engine takes constant defaults and
// refuses every other expression, naming table and column.
TEST_F(CreatedRules, TheEngineAloneTakesConstantsAndRefusesExpressions) {
    // The engine opens the file read-write without the session, so no SQL expression evaluator is
    // present.
    s.reset();
    auto db = jet::Database::open(path, {jet::OpenMode::ReadWrite, std::nullopt});
    jet::WriteTransaction tx(*db);
    tx.insertRow("Customers", {int32_t(1), std::string("Ada")});
    try {
        // The flags mark which values are supplied. Placed is not supplied, so its Date() default
        // would have to be evaluated.
        tx.insertRow("Orders", {jet::Value{}, int32_t(1), jet::Value{}}, {false, true, false});
        ADD_FAILURE() << "an expression default was not refused";
    } catch (const jet::JetError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("table 'Orders', column 'Placed'")) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find("Date()")) << e.what();
    }
    // Price and Stock fall to their constant defaults of 0. Price's rule and the table rule are
    // still expressions that the engine cannot evaluate.
    EXPECT_THROW(tx.insertRow("Products", {int32_t(5), std::string("Tea"), jet::Value{}, jet::Value{}},
                              {true, true, false, false}),
                 jet::JetError);  // the rules of Price cannot be checked
    // With both rules set to a null value, the same insert goes through.
    tx.setProperty("Products", "Price", {"ValidationRule", jet::ColumnType::Memo, 0, jet::Value{}});
    tx.setProperty("Products", "", {"ValidationRule", jet::ColumnType::Memo, 0, jet::Value{}});
    tx.insertRow("Products", {int32_t(5), std::string("Tea"), jet::Value{}, jet::Value{}}, {true, true, false, false});
    // OrderID is null, which passes its key. Product 5 now exists, and Qty takes its '=1' default
    // as the constant 1.
    tx.insertRow("OrderLines", {jet::Value{}, jet::Value{}, int32_t(5), jet::Value{}}, {false, false, true, false});
    std::vector<std::string> seen;
    // Product 5 should read back as Currency units 0 and Stock 0.
    for (auto c = db->scan("Products"); c.next();)
        seen.push_back(std::to_string(std::get<jet::Currency>(c.value(2)).units) + "|" +
                       std::to_string(std::get<int32_t>(c.value(3))));
    EXPECT_EQ((std::vector<std::string>{"0|0"}), seen);
    seen.clear();
    for (auto c = db->scan("OrderLines"); c.next();) seen.push_back(std::to_string(std::get<int16_t>(c.value(3))));
    EXPECT_EQ((std::vector<std::string>{"1"}), seen);
    // Rolling back leaves the file without the rows this test inserted.
    tx.rollback();
}

}  // namespace
}  // namespace jetsql
