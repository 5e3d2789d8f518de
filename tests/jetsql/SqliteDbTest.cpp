// The SQLite wrapper: one statement at a time, errors with SQLite's message and position.
#include "jetsql/SqliteDb.h"

#include <gtest/gtest.h>

#include <utility>

namespace jetsql {
namespace {

TEST(SqliteDb, ErrorsCarrySqliteMessageAndPosition) {
    SqliteDb db;
    db.exec("CREATE TABLE t (a INTEGER)");
    try {
        db.prepare("SELECT nosuch FROM t");
        FAIL();
    } catch (const SqliteError& e) {
        EXPECT_NE(std::string(e.what()).find("no such column: nosuch"), std::string::npos) << e.what();
        EXPECT_EQ(e.position(), 8);
        EXPECT_NE(std::string(e.what()).find("SELECT nosuch FROM t"), std::string::npos);
    }
}

TEST(SqliteDb, RefusesASecondStatement) {
    SqliteDb db;
    EXPECT_THROW(db.prepare("SELECT 1; SELECT 2"), SqliteError);
    EXPECT_NO_THROW(db.prepare("SELECT 1;  "));
}

TEST(SqliteDb, DoubleQuotesAreNamesNeverText) {
    SqliteDb db;
    db.exec("CREATE TABLE t (a INTEGER)");
    EXPECT_THROW(db.prepare("SELECT \"missing\" FROM t"), SqliteError);
}

TEST(SqliteDb, StatementsBindStepAndMove) {
    SqliteDb db;
    db.exec("CREATE TABLE t (a INTEGER, b TEXT, c REAL)");
    SqliteStatement insert = db.prepare("INSERT INTO t VALUES (?, ?, ?)");
    insert.bind(1, std::int64_t{7});
    insert.bind(2, std::string_view("şey"));
    insert.bind(3, 1.5);
    EXPECT_FALSE(insert.step());
    insert.reset();
    insert.bindNull(1);
    EXPECT_FALSE(insert.step());

    SqliteDb moved = std::move(db);
    SqliteStatement select = moved.prepare("SELECT a, b, c FROM t ORDER BY a");
    SqliteStatement st = std::move(select);
    ASSERT_TRUE(st.step());
    EXPECT_TRUE(st.isNull(0));
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 7);
    EXPECT_EQ(st.columnText(1), "şey");
    EXPECT_EQ(st.columnDouble(2), 1.5);
    EXPECT_EQ(st.columnName(1), "b");
    EXPECT_FALSE(st.step());
}

TEST(SqliteDb, ErrorsRaisedByFunctionsSurfaceFromStep) {
    SqliteDb db;
    SqliteStatement st = db.prepare("SELECT jet_div(1, 0)");
    EXPECT_THROW(st.step(), SqliteError);
}

TEST(SqliteDb, GeneralSortOrderPairsIWithi) {
    SqliteDb general(JetSortOrder::General);
    SqliteStatement st = general.prepare("SELECT 'ISTANBUL' = 'istanbul' COLLATE JETTEXT, jet_ucase('i')");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.columnInt(0), 1);
    EXPECT_EQ(st.columnText(1), "I");
}

}  // namespace
}  // namespace jetsql
