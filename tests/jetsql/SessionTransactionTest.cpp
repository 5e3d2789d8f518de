// Transactions over several statements, and '?' markers bound by place.
#include <gtest/gtest.h>

#include "NewFileTest.h"
#include "SessionRows.h"

namespace jetsql {
namespace {

class SessionTransaction : public NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        s->execute("CREATE TABLE Items (ID COUNTER PRIMARY KEY, Code TEXT(10) NOT NULL, Qty LONG)");
        s->execute("CREATE UNIQUE INDEX ByCode ON Items (Code)");
    }
    Rows committed() {
        JetSqlSession other(path);
        return rowsOf(other, "SELECT Code FROM Items ORDER BY Code");
    }
};

TEST_F(SessionTransaction, ChangesStayInsideUntilCommitOrRollback) {
    s->beginTransaction();
    EXPECT_TRUE(s->inTransaction());
    s->execute("INSERT INTO Items (Code) VALUES ('a')");
    s->execute("INSERT INTO Items (Code) VALUES ('b')");
    EXPECT_EQ((Rows{"a", "b"}), rowsOf(*s, "SELECT Code FROM Items ORDER BY Code")) << "the session sees its own";
    s->rollbackTransaction();
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ(Rows{}, rowsOf(*s, "SELECT Code FROM Items"));

    s->beginTransaction();
    s->execute("INSERT INTO Items (Code) VALUES ('c')");
    s->execute("UPDATE Items SET Qty = 5 WHERE Code = 'c'");
    s->commitTransaction();
    EXPECT_EQ(Rows{"c"}, committed());
    EXPECT_EQ(Rows{"5"}, rowsOf(*s, "SELECT Qty FROM Items"));
}

TEST_F(SessionTransaction, AReaderLocksNothingUntilItWrites) {
    s->beginTransaction();
    EXPECT_EQ(Rows{}, rowsOf(*s, "SELECT Code FROM Items"));
    JetSqlSession other(path);
    EXPECT_EQ(1, other.execute("INSERT INTO Items (Code) VALUES ('x')")) << "no writer lock is held yet";
    EXPECT_EQ(Rows{"x"}, rowsOf(*s, "SELECT Code FROM Items")) << "read committed: the next statement sees it";
    s->rollbackTransaction();
}

TEST_F(SessionTransaction, AStatementRefusedBeforeAnyChangeKeepsTheTransaction) {
    s->beginTransaction();
    s->execute("INSERT INTO Items (Code) VALUES ('a')");
    EXPECT_THROW(s->execute("INSERT INTO Items (Code) VALUES ('a')"), JetSqlError);
    EXPECT_THROW(s->execute("SELECT Nothing FROM Nowhere"), JetSqlError);
    EXPECT_TRUE(s->inTransaction());
    s->commitTransaction();
    EXPECT_EQ(Rows{"a"}, committed());
}

TEST_F(SessionTransaction, AStatementThatFailsAfterChangingRowsRollsEverythingBackAndSaysSo) {
    s->execute("INSERT INTO Items (Code) VALUES ('a')");
    s->execute("INSERT INTO Items (Code) VALUES ('b')");
    s->beginTransaction();
    s->execute("INSERT INTO Items (Code) VALUES ('c')");
    // The first row takes 'z'; the second cannot.
    try {
        s->execute("UPDATE Items SET Code = 'z' WHERE Code <> 'c'");
        FAIL() << "a duplicate key was written";
    } catch (const JetSqlError& e) {
        EXPECT_NE(std::string(e.what()).find("whole transaction was rolled back"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(s->inTransaction());
    EXPECT_EQ((Rows{"a", "b"}), committed());
    EXPECT_EQ((Rows{"a", "b"}), rowsOf(*s, "SELECT Code FROM Items ORDER BY Code"));
}

TEST_F(SessionTransaction, QuestionMarksAreParametersByPlaceAndTextStaysText) {
    s->execute("INSERT INTO Items (Code, Qty) VALUES (?, ?)", {{"?1", std::string("007")}, {"?2", int64_t{3}}});
    s->execute("INSERT INTO Items (Code, Qty) VALUES (?, ?)", {{"?2", int64_t{4}}, {"?1", std::string("8")}});
    EXPECT_EQ((Rows{"007|3", "8|4"}), rowsOf(*s, "SELECT Code, Qty FROM Items ORDER BY Code"));
    auto q = s->query("SELECT Code FROM Items WHERE Qty > ? AND Code <> ?", {{"?1", int64_t{3}}, {"?2", std::string("x")}});
    ASSERT_TRUE(q->next());
    EXPECT_EQ(jet::Value{std::string("8")}, q->value(0));
    EXPECT_FALSE(q->next());
    EXPECT_THROW(s->query("SELECT Code FROM Items WHERE Qty > ?"), JetSqlMissingParameter);
}

}  // namespace
}  // namespace jetsql
