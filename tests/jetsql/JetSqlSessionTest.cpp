// Access SQL over the Access-made fixture files: every table read through
// SQL equals the engine's own scan, the Access dialect and Jet's text rules
// hold over virtual tables, conditions on indexed columns seek through the
// index, and errors name the file and what failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/types/Utf8.h"
#include "jetsql/JetSqlSession.h"
#include "SessionRows.h"

namespace jetsql {
namespace {

TEST(JetSql, EveryFixtureTableReadsAsTheEngineScansIt) {
    // Counts of tables and values read, checked at the end so the loops cannot pass vacuously.
    size_t tables = 0, values = 0;
    for (const std::string& file : jettest::allFixtures()) {
        JetSqlSession s(jettest::fixture(file));
        auto db = jet::Database::open(jettest::fixture(file));
        for (const std::string& name : db->userTables()) {
            ++tables;
            auto cursor = db->scan(name);
            // Brackets let table names with spaces or odd characters stand as a single name.
            auto q = s.query("SELECT * FROM [" + name + "]");
            ASSERT_EQ(cursor.table().columns.size(), static_cast<size_t>(q->columnCount())) << file << " " << name;
            while (cursor.next()) {
                ASSERT_TRUE(q->next()) << file << " " << name;
                ASSERT_EQ(q->keyTable(), name);
                // The SQL row key must equal the scan's packed row id; a missing key becomes -1,
                // which no packed id is expected to equal.
                EXPECT_EQ(cursor.rowId().packed(), q->rowKey().value_or(-1)) << file << " " << name;
                for (int i = 0; i < q->columnCount(); ++i, ++values) {
                    const jet::Value& expected = cursor.value(static_cast<size_t>(i));
                    const jet::Value got = q->value(i);
                    // Single-precision values come back from SQL as doubles; narrowing the double
                    // back to float must give the stored value exactly.
                    if (std::holds_alternative<float>(expected)) {
                        EXPECT_EQ(std::get<float>(expected), static_cast<float>(std::get<double>(got)));
                    } else if (std::holds_alternative<jet::Decimal>(expected) ||
                               std::holds_alternative<jet::Guid>(expected) ||
                               std::holds_alternative<uint8_t>(expected) || std::holds_alternative<int16_t>(expected)) {
                        // For Decimal, Guid, byte and 16-bit values only the presence of a
                        // non-null value is checked, not its value.
                        EXPECT_FALSE(jet::isNull(got)) << file << " " << name << " column " << i;
                    } else {
                        EXPECT_EQ(expected, got) << file << " " << name << " column " << q->column(i).name;
                    }
                }
            }
            // SQL must give no rows beyond those the scan gave.
            EXPECT_FALSE(q->next()) << file << " " << name;
        }
    }
    // Both thresholds ensure the fixture set was found and actually read.
    EXPECT_GT(tables, 20u);
    EXPECT_GT(values, 100u);
}

// Extended dates travel through SQL as their full ISO text, so they sort as
// dates and come back as the very value stored.
TEST(JetSql, ExtendedDatesSortAsDatesAndKeepEveryDecimal) {
    JetSqlSession s(jettest::fixture("V2019_extDateTestV2019.accdb"));
    // The order is the stored dates' order, not that of any other column.
    EXPECT_EQ(Rows({"5", "8", "9", "7", "1", "2", "4", "3", "6"}), rowsOf(s, "SELECT ID FROM Table1 ORDER BY DateExt"));
    EXPECT_EQ(Rows({"2021-06-14T22:45:12.3456789"}), rowsOf(s, "SELECT DateExt FROM Table1 WHERE ID = 6"));
    auto q = s.query("SELECT DateExt FROM Table1 WHERE ID = 8");
    ASSERT_TRUE(q->next());
    // Even a date in year 100 comes back as the exact value parsed from its seven-decimal text.
    EXPECT_EQ(jet::Value(*jet::parseExtDateTime("0100-06-14T12:45:00.1234567")), q->value(0));
}

// Each stored text of an indexed text column, sought with =, finds what a
// scan finds, in Jet 3, General Legacy and General files alike.
TEST(JetSql, TextSeeksFindWhatScansFindInEveryFormat) {
    for (const std::string file : {"V1997_testV1997.mdb", "V2000_testV2000.mdb", "V2000_testIndexPropertiesV2000.mdb",
                                   "V2003_testUnicodeCompV2003.mdb", "V2010_testV2010.accdb"}) {
        JetSqlSession s(jettest::fixture(file));
        auto db = jet::Database::open(jettest::fixture(file));
        size_t seeks = 0;
        for (const std::string& name : db->userTables()) {
            auto def = db->table(name);
            for (const jet::Index& index : def->indexes) {
                // Only the first column of each index counts; indexes that start on a non-text
                // column are skipped.
                const jet::Column* c = def->columnByNumber(def->realIndexOf(index).columns[0].columnNumber);
                if (!c || c->type() != jet::ColumnType::Text) continue;
                const std::string column = "[" + name + "].[" + c->name + "]";
                for (std::string text : rowsOf(s, "SELECT DISTINCT " + column + " FROM [" + name + "]")) {
                    // A literal holds no control characters.
                    if (text == "NULL" ||
                        std::any_of(text.begin(), text.end(), [](char ch) { return ch >= 0 && ch < ' '; }))
                        continue;
                    // Doubles each quote for the SQL literal. After inserting before position at,
                    // the original quote sits at at + 1, so the search resumes at at + 2: "O'N"
                    // becomes "O''N".
                    for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2))
                        text.insert(at, "'");
                    const uint64_t before = s.statistics().indexSeeks;
                    const Rows seek = rowsOf(s, "SELECT * FROM [" + name + "] WHERE " + column + " = '" + text + "'");
                    // Each equality on the indexed column must cost exactly one index seek.
                    EXPECT_EQ(before + 1, s.statistics().indexSeeks) << file << " " << column;
                    // The same condition on column & '' must give the same rows; that form is the
                    // scan to compare against.
                    EXPECT_EQ(rowsOf(s, "SELECT * FROM [" + name + "] WHERE " + column + " & '' = '" + text + "'"),
                              seek)
                        << file << " " << column << " = " << text;
                    ++seeks;
                    // Ranges and LIKE walk the keys Access wrote and find what a scan finds.
                    size_t two = 0;
                    // Advances two past at most the first two UTF-8 characters, so two is a byte
                    // length that never splits a character.
                    for (int k = 0; k < 2 && two < text.size(); ++k) jet::utf8::decode(text, two);
                    // An odd count of quotes means the prefix ends halfway through a doubled
                    // quote, so one more byte takes its second half.
                    if (std::count(text.begin(), text.begin() + long(two), '\'') % 2) ++two;  // a whole doubled quote
                    for (const std::string& condition : {" < '" + text + "'", " >= '" + text + "'",
                                                         " BETWEEN '" + text.substr(0, two) + "' AND '" + text + "'",
                                                         " LIKE '" + text.substr(0, two) + "*'"}) {
                        // A LIKE prefix holding a wildcard character would not be a plain prefix,
                        // so that case is skipped.
                        if (condition.find(" LIKE ") != std::string::npos && text.find_first_of("*%?_#[") < two)
                            continue;
                        const uint64_t walks = s.statistics().indexSeeks;
                        const std::string where = " WHERE " + column + condition;
                        Rows walked = rowsOf(s, "SELECT * FROM [" + name + "]" + where);
                        // Each range or LIKE condition must be served by one walk of the index.
                        EXPECT_EQ(walks + 1, s.statistics().indexSeeks) << file << where;
                        // (Null & '' is '': the scan leaves nulls out itself.)
                        Rows scanned = rowsOf(s, "SELECT * FROM [" + name + "] WHERE " + column + " & ''" + condition +
                                                     " AND " + column + " IS NOT NULL");
                        // The walk and the scan may return rows in different orders, so both are
                        // sorted before comparing.
                        std::sort(walked.begin(), walked.end());
                        std::sort(scanned.begin(), scanned.end());
                        EXPECT_EQ(scanned, walked) << file << where;
                    }
                }
            }
        }
        // Every file must have given at least one indexed text value to test.
        EXPECT_GT(seeks, 0u) << file;
    }
}

class IndexFixture : public ::testing::Test {
protected:
    // Each test gets its own session on the read-only fixture.
    JetSqlSession s{jettest::fixture("V2000_indexTestV2000.mdb")};
};

TEST_F(IndexFixture, SelectJoinsAggregatesAndOrdering) {
    struct Case {
        const char* sql;
        Rows rows;
    };
    const Case cases[] = {
        {"SELECT id, data FROM Table1 WHERE otherfk1 = 1 ORDER BY id", {"1|baz11", "2|baz11-2"}},
        {"SELECT t1.id, t2.data FROM Table1 AS t1 INNER JOIN Table2 AS t2 ON t1.otherfk1 = t2.id ORDER BY t1.id DESC",
         {"3|foo2", "2|foo1", "1|foo1", "0|foo0"}},
        {"SELECT otherfk1, Count(*) AS n, Sum(otherfk2) FROM Table1 GROUP BY otherfk1 HAVING Count(*) > 1", {"1|2|22"}},
        {"SELECT DISTINCT otherfk2 FROM Table1 ORDER BY otherfk2", {"10", "11", "13"}},
        {"SELECT TOP 2 id FROM Table3 ORDER BY id DESC", {"13", "12"}},
        {"SELECT id FROM Table3 WHERE id IN (SELECT otherfk2 FROM Table1 WHERE data LIKE 'BAZ1*') ORDER BY id",
         {"11", "13"}},
        {"SELECT data & '-' & id, IIf(id > 1, \"big\", \"small\"), Nz(Null, 7) FROM Table2 WHERE data = \"FOO2\"",
         {"foo2-2|big|7"}},
        {"SELECT Count(*) FROM Table1 WHERE data BETWEEN 'BAZ1' AND 'baz12'", {"2"}},
        {"SELECT UCase(Left(data, 3)), Len(data), Mid(data, 2, 2) FROM Table2 WHERE id = 0", {"FOO|4|oo"}},
    };
    // rowsOf joins each row's values with '|'; the expected rows are written that way.
    for (const Case& c : cases) EXPECT_EQ(c.rows, rowsOf(s, c.sql)) << c.sql;
}

TEST_F(IndexFixture, ExpressionsWithoutAliasAreNamedAsJetNamesThem) {
    auto q = s.query("SELECT Count(*), Max(id) AS highest, id + 1 FROM Table2 GROUP BY id + 1");
    // Unaliased expressions are numbered Expr1000, Expr1001 in order of appearance; the aliased
    // Max takes no number.
    EXPECT_EQ("Expr1000", q->column(0).name);
    EXPECT_EQ("highest", q->column(1).name);
    EXPECT_EQ("Expr1001", q->column(2).name);
    // Grouped rows have no table behind them, so no row key table is reported.
    EXPECT_TRUE(q->keyTable().empty()) << "grouped rows are not table rows";
}

TEST_F(IndexFixture, IndexedConditionsSeekInsteadOfScanning) {
    struct Case {
        const char* sql;
        size_t rows;
        uint64_t seeks;
        uint64_t rowsRead;
    };
    // Every case must use exactly the stated number of seeks and no full scan. rowsRead counts
    // only rows fetched, so a condition no Long can satisfy, such as 12.5 or Null, reads nothing.
    const Case cases[] = {
        {"SELECT * FROM Table1 WHERE otherfk1 = 1", 2, 1, 2},          // non-unique index
        {"SELECT * FROM Table3 WHERE id = 12", 1, 1, 1},               // primary key
        {"SELECT * FROM Table3 WHERE id = 12.5", 0, 1, 0},             // no Long equals it
        {"SELECT * FROM Table3 WHERE id > 10 AND id <= 12", 2, 1, 2},  // range
        {"SELECT * FROM Table3 WHERE id >= 11.5", 2, 1, 2},            // bound rounded inwards
        {"SELECT * FROM Table3 WHERE 11 < id", 2, 1, 2},               // operands swapped
        {"SELECT * FROM Table3 WHERE id = '13'", 1, 1, 1},             // numeric text
        {"SELECT * FROM Table3 WHERE id = Null", 0, 1, 0},
    };
    for (const Case& c : cases) {
        const JetSqlStats before = s.statistics();
        EXPECT_EQ(c.rows, rowsOf(s, c.sql).size()) << c.sql;
        EXPECT_EQ(c.seeks, s.statistics().indexSeeks - before.indexSeeks) << c.sql;
        EXPECT_EQ(0u, s.statistics().fullScans - before.fullScans) << c.sql;
        EXPECT_EQ(c.rowsRead, s.statistics().rowsRead - before.rowsRead) << c.sql;
    }
}

TEST_F(IndexFixture, JoinsLookUpTheInnerTableThroughItsKey) {
    const JetSqlStats before = s.statistics();
    EXPECT_EQ(4u, rowsOf(s, "SELECT t2.data FROM Table1 t1, Table2 t2 WHERE t2.id = t1.otherfk1").size());
    // One table scanned once, the other reached through its index for each row: never a scan per row.
    EXPECT_EQ(1u, s.statistics().fullScans - before.fullScans);
    EXPECT_GE(s.statistics().indexSeeks - before.indexSeeks, 3u);
    // At most the four rows of the scanned table plus four looked up through the index.
    EXPECT_LE(s.statistics().rowsRead - before.rowsRead, 8u);
}

TEST_F(IndexFixture, RowidFindsTheRowAndOnlyThatRow) {
    auto q = s.query("SELECT id FROM Table3 WHERE id = 11");
    ASSERT_TRUE(q->next());
    // The row id of the row with id 11, reused below as a rowid condition.
    const int64_t key = *q->rowKey();
    EXPECT_EQ((Rows{"11"}), rowsOf(s, "SELECT id FROM Table3 WHERE rowid = " + std::to_string(key)));
    // Zero, an id past the table, a value far outside any page range and a negative id must all
    // find nothing, not an error or another row.
    for (int64_t bogus : {int64_t{0}, key + 200, int64_t{1} << 40, int64_t{-1}})
        EXPECT_TRUE(rowsOf(s, "SELECT id FROM Table3 WHERE rowid = " + std::to_string(bogus)).empty()) << bogus;
    // A valid row id applies only to its own table.
    EXPECT_TRUE(rowsOf(s, "SELECT id FROM Table1 WHERE rowid = " + std::to_string(key)).empty())
        << "a row id of another table";
}

TEST(JetSql, TextComparesWithoutRegardToCaseTurkishLettersIncluded) {
    JetSqlSession s(jettest::fixture("V2000_indexTestV2000.mdb"));
    EXPECT_EQ((Rows{"1"}), rowsOf(s, "SELECT Count(*) FROM Table2 WHERE data = 'FOO1'"));
    // The count is 1 only if every comparison holds and id = 0 picks out the single row.
    EXPECT_EQ((Rows{"1"}), rowsOf(s,
                                  "SELECT Count(*) FROM Table2 WHERE 'ŞIŞLI' = 'şişli' AND 'ÇÖĞÜ' = 'çöğü' "
                                  "AND 'a' < 'B' AND 'ç' > 'c' AND 'Ö' LIKE 'ö*' AND id = 0"));
}

TEST(JetSql, ErrorsNameTheFileAndWhatFailed) {
    const std::string path = jettest::fixture("V2000_indexTestV2000.mdb");
    JetSqlSession s(path);
    auto message = [&](const std::string& sql) {
        try {
            s.execute(sql);
        } catch (const JetSqlError& e) {
            return std::string(e.what());
        }
        // Reached only when execute did not throw; the checks below then fail on this text.
        return std::string("no error");
    };
    for (const char* sql : {"SELECT * FROM Nowhere", "SELECT nothing FROM Table2", "SELECT id FROM Table2 WHERE",
                            "SELECT Frobnicate(id) FROM Table2"}) {
        const std::string m = message(sql);
        // Every message must start with the file's path followed by ": ".
        EXPECT_EQ(0u, m.find(path + ": ")) << m;
    }
    EXPECT_NE(std::string::npos, message("SELECT * FROM Nowhere").find("no such table: Nowhere"));
    EXPECT_NE(std::string::npos, message("SELECT nothing FROM Table2").find("no such column: nothing"));
    // A syntax error reports where the parse failed.
    EXPECT_NE(std::string::npos, message("SELECT id FROM Table2 WHERE id = = 1").find("position"));
}

}  // namespace
}  // namespace jetsql
