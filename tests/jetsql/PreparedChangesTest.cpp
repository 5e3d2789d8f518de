// A change statement run again with new values runs prepared, and is
// prepared again when the tables it names changed (here or in another session).
#include <gtest/gtest.h>

#include "NewFileTest.h"
#include "SessionRows.h"

namespace jetsql {
namespace {

class PreparedChanges : public NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        s->execute("CREATE TABLE Items (ID COUNTER PRIMARY KEY, Code TEXT(10) NOT NULL, Qty LONG)");
        s->execute("CREATE UNIQUE INDEX ByCode ON Items (Code)");
    }
};

TEST_F(PreparedChanges, EachRunTakesItsOwnValues) {
    const std::string insert = "INSERT INTO Items (Code, Qty) VALUES (?, ?)";
    s->beginTransaction();
    for (int64_t i = 0; i < 40; ++i)
        EXPECT_EQ(1, s->execute(insert, {{"?1", "0" + std::to_string(i)}, {"?2", i}}));
    EXPECT_THROW(s->execute(insert, {{"?1", std::string("05")}, {"?2", int64_t{1}}}), JetSqlError)
        << "the unique index refuses a second 05";
    EXPECT_THROW(s->execute(insert, {{"?1", std::string("x")}}), JetSqlMissingParameter);
    EXPECT_EQ(1, s->execute(insert, {{"?1", std::string("0x")}, {"?2", std::monostate{}}}))
        << "a failed run leaves the statement ready for the next";
    for (int64_t i = 0; i < 40; i += 2)
        EXPECT_EQ(1, s->execute("UPDATE Items SET Qty = Qty * 10 WHERE Code = ?", {{"?1", "0" + std::to_string(i)}}));
    for (int64_t i = 0; i < 40; i += 4)
        EXPECT_EQ(1, s->execute("DELETE FROM Items WHERE Qty = ?", {{"?1", i * 10}}));
    s->commitTransaction();
    EXPECT_EQ((Rows{"31|2400|0x"}), rowsOf(*s, "SELECT Count(*), Sum(Qty), Max(Code) FROM Items"));
    EXPECT_EQ((Rows{"01|1", "010|100", "02|20"}),
              rowsOf(*s, "SELECT Code, Qty FROM Items WHERE Code IN ('01', '02', '010') OR Qty = 0 ORDER BY Code"))
        << "text stays text: '01' and '010' are not numbers";
}

TEST_F(PreparedChanges, ChangedTablesMakeTheStatementPreparedAgain) {
    s->execute("INSERT INTO Items (Code, Qty) VALUES ('a', 0)");

    // A name that is no column is a parameter, until the table gets that column.
    const std::string update = "UPDATE Items SET Qty = Extra WHERE Code = 'a'";
    s->execute(update, {{"Extra", int64_t{5}}});
    EXPECT_EQ(Rows{"5"}, rowsOf(*s, "SELECT Qty FROM Items"));
    s->execute("ALTER TABLE Items ADD COLUMN Extra LONG");
    s->execute("UPDATE Items SET Extra = 9");
    s->execute(update, {{"Extra", int64_t{5}}});
    EXPECT_EQ(Rows{"9"}, rowsOf(*s, "SELECT Qty FROM Items"));

    // The table made again with its columns in another order and of other types.
    const std::string insert = "INSERT INTO T (A, B) VALUES (?, ?)";
    s->execute("CREATE TABLE T (A TEXT(10), B LONG)");
    s->execute(insert, {{"?1", std::string("x")}, {"?2", int64_t{1}}});
    s->execute("DROP TABLE T");
    s->execute("CREATE TABLE T (B TEXT(10), Z LONG, A TEXT(10))");
    s->execute(insert, {{"?1", std::string("y")}, {"?2", std::string("2")}});
    EXPECT_EQ(Rows{"y|2|NULL"}, rowsOf(*s, "SELECT A, B, Z FROM T"));

    // Another session drops a column the statement sets.
    const std::string insertItem = "INSERT INTO Items (Code, Qty) VALUES (?, ?)";
    s->execute(insertItem, {{"?1", std::string("b")}, {"?2", int64_t{2}}});
    JetSqlSession(path).execute("ALTER TABLE Items DROP COLUMN Qty");
    EXPECT_THROW(s->execute(insertItem, {{"?1", std::string("c")}, {"?2", int64_t{3}}}), JetSqlError);
    EXPECT_EQ((Rows{"a", "b"}), rowsOf(*s, "SELECT Code FROM Items ORDER BY Code"));
}

}  // namespace
}  // namespace jetsql
