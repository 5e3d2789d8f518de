// Saved queries: their SQL rebuilt from the rows Access wrote, select and
// union queries read by name as the same text run directly, EXECUTE of
// action queries on a copy, and parameters bound by name or in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"
#include "SessionRows.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jet/SavedQueries.h"
#include "jetsql/JetSqlSession.h"
#include "jetsql/parse/SavedQuerySql.h"

namespace jetsql {
namespace {

const char* const kQueryFixture = "V2000_queryTestV2000.mdb";

// Rows for the fixture's empty tables, so that its queries have something to find.
void fillQueryTables(JetSqlSession& s) {
    for (const char* row :
         {"('foo', 'foo', 'a')", "('buzz', 'buzz', '1')", "('bazz', 'bazz', '2')", "('cat', 'blah', '3')"}) {
        s.execute(std::string("INSERT INTO Table1 (col1, col2, col3) VALUES ") + row);
        s.execute(std::string("INSERT INTO Table2 (col1, col2, col3) VALUES ") + row);
        s.execute(std::string("INSERT INTO Table3 (col1, col2, col3) VALUES ") + row);
    }
}

std::string messageOf(JetSqlSession& s, const std::string& sql, const NamedParams& params = {}) {
    try {
        auto q = s.query(sql, params);
        while (q->next()) {
        }
    } catch (const JetSqlError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(SavedQueries, SqlIsRebuiltFromTheRowsAccessWrote) {
    // The texts Access shows for the fixture's queries (as Jackcess's tests record them).
    const std::map<std::string, std::string> expected = {
        {"SelectQuery",
         "SELECT DISTINCT Table1.*, Table2.col1, Table2.col2, Table3.col3\n"
         "FROM (Table1 LEFT JOIN Table3 ON Table1.col1 = Table3.col1) INNER JOIN Table2 ON (Table3.col1 = "
         "Table2.col2) AND (Table3.col1 = Table2.col1)\n"
         "WHERE (((Table2.col2)=\"foo\" Or (Table2.col2) In (\"buzz\",\"bazz\")))\n"
         "ORDER BY Table2.col1;"},
        {"DeleteQuery", "DELETE Table1.col1, Table1.col2, Table1.col3\nFROM Table1\nWHERE (((Table1.col1)>\"blah\"));"},
        {"AppendQuery",
         "INSERT INTO Table3 (col2, col2, col3)\nSELECT [Table1].[col2], [Table2].[col2], [Table2].[col3]\n"
         "FROM Table3, Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1];"},
        {"UpdateQuery",
         "PARAMETERS [User Name] Text;\nUPDATE Table1\nSET Table1.col1 = \"foo\", Table1.col2 = [Table2].[col3], "
         "[Table2].[col1] = [User Name]\nWHERE ((([Table2].[col1]) Is Not Null));"},
        {"MakeTableQuery",
         "SELECT Max(Table2.col1) AS MaxOfcol1, Table2.col2, Table3.col2 INTO Table4\n"
         "FROM (Table2 INNER JOIN Table1 ON Table2.col1 = Table1.col2) RIGHT JOIN Table3 ON Table1.col2 = "
         "Table3.col3\nGROUP BY Table2.col2, Table3.col2\n"
         "HAVING (((Max(Table2.col1))=\"buzz\") AND ((Table2.col2)<>\"blah\"));"},
        {"CrosstabQuery",
         "TRANSFORM Count([Table2].[col2]) AS CountOfcol2\n"
         "SELECT Table2_1.col1, [Table2].[col3], Avg(Table2_1.col2) AS AvgOfcol2\n"
         "FROM (Table1 INNER JOIN Table2 ON [Table1].[col1]=[Table2].[col1]) INNER JOIN Table2 AS Table2_1 ON "
         "[Table2].[col1]=Table2_1.col3\n"
         "WHERE ((([Table1].[col1])>\"10\") And ((Table2_1.col1) Is Not Null) And ((Avg(Table2_1.col2))>\"10\"))\n"
         "GROUP BY Table2_1.col1, [Table2].[col3]\nORDER BY [Table2].[col3]\nPIVOT [Table1].[col1];"},
        {"UnionQuery",
         "Select Table1.col1, Table1.col2\nwhere Table1.col1 = \"foo\"\nUNION\nSelect Table2.col1, Table2.col2\n"
         "UNION ALL Select Table3.col1, Table3.col2\nwhere Table3.col3 > \"blah\";"},
        {"PassthroughQuery", "ALTER TABLE Table4 DROP COLUMN col5;"},
        {"DataDefinitionQuery", "CREATE TABLE Table5 (col1 CHAR, col2 CHAR);"},
    };
    auto db = jet::Database::open(jettest::fixture(kQueryFixture), {jet::OpenMode::ReadOnly, std::nullopt});
    jet::Database::ReadScope scope(*db);
    const auto queries = jet::readSavedQueries(*db);
    ASSERT_EQ(expected.size(), queries.size());
    for (const jet::SavedQueryDef& q : queries) {
        ASSERT_TRUE(expected.count(q.name)) << q.name;
        EXPECT_EQ(expected.at(q.name), savedQuerySql(q)) << q.name;
    }
    EXPECT_EQ(SavedQueryKind::Crosstab, savedQueryKindOf(*jet::findSavedQuery(*db, "crosstabquery")));
    EXPECT_EQ(SavedQueryKind::Union, savedQueryKindOf(*jet::findSavedQuery(*db, "UnionQuery")));
}

TEST(SavedQueries, EverySelectQueryReadByNameAgreesWithItsText) {
    jettest::TempCopy copy(kQueryFixture);
    JetSqlSession s(copy.path());
    fillQueryTables(s);
    std::vector<jet::SavedQueryDef> queries;
    {
        jet::Database::ReadScope scope(s.engine());
        queries = jet::readSavedQueries(s.engine());
    }
    int compared = 0;
    for (const jet::SavedQueryDef& q : queries) {
        if (!readsAsTable(savedQueryKindOf(q))) continue;
        const std::string text = savedQuerySql(q);
        std::string direct, byName;
        Rows directRows, byNameRows;
        try {
            directRows = rowsOf(s, text);
        } catch (const JetSqlError& e) {
            direct = e.what();
        }
        try {
            byNameRows = rowsOf(s, "SELECT * FROM [" + q.name + "]");
        } catch (const JetSqlError& e) {
            byName = e.what();
        }
        // Both give the same rows, or both fail (the union query's parts have no FROM).
        EXPECT_EQ(direct.empty(), byName.empty()) << q.name << ": " << direct << " / " << byName;
        EXPECT_EQ(directRows, byNameRows) << q.name;
        if (direct.empty()) ++compared;
    }
    EXPECT_GE(compared, 1);
    const Rows selected{"bazz|bazz|2|bazz|bazz|2", "buzz|buzz|1|buzz|buzz|1", "foo|foo|a|foo|foo|a"};
    EXPECT_EQ(selected, rowsOf(s, "SELECT * FROM SelectQuery"));
    // A saved query stands wherever a table does: joins, subqueries, aggregates, other statements.
    EXPECT_EQ((Rows{"3"}), rowsOf(s,
                                  "SELECT Count(*) FROM selectquery AS q INNER JOIN Table1 ON q.col1 = "
                                  "Table1.col1"));
    EXPECT_EQ((Rows{"cat"}), rowsOf(s, "SELECT col1 FROM Table1 WHERE col1 NOT IN (SELECT col1 FROM [SelectQuery])"));
    // ... and where none of its columns is read.
    EXPECT_EQ((Rows{"3"}), rowsOf(s, "SELECT Count(*) FROM [SelectQuery]"));
    EXPECT_EQ((Rows{"4"}), rowsOf(s, "SELECT Count(*) FROM Table1 WHERE EXISTS (SELECT 1 FROM SelectQuery)"));
    EXPECT_EQ((Rows{"12"}), rowsOf(s, "SELECT Count(*) FROM SelectQuery, Table1"));
    EXPECT_EQ(3, s.execute("UPDATE Table3 SET col3 = 'seen' WHERE col1 IN (SELECT col1 FROM SelectQuery)"));
    EXPECT_EQ(3, s.execute("INSERT INTO Table2 (col1) SELECT 'x' FROM SelectQuery"));
    EXPECT_EQ(4, s.execute("DELETE FROM Table3 WHERE EXISTS (SELECT 1 FROM SelectQuery)"));
}

TEST(SavedQueries, DistinctRowKeepsOneRowForEachRowOfTheTablesDrawnFrom) {
    jettest::TempCopy copy(kQueryFixture);
    JetSqlSession s(copy.path());
    fillQueryTables(s);
    s.execute("INSERT INTO Table1 (col1, col2, col3) VALUES ('cat', 'again', '4')");
    auto count = [&](const std::string& sql) { return rowsOf(s, sql).size(); };
    // Five rows of Table1 times four of Table2: each row of Table1 once, its twin 'cat' too.
    EXPECT_EQ(20u, count("SELECT Table1.col1 FROM Table1, Table2"));
    EXPECT_EQ(5u, count("SELECT DISTINCTROW Table1.col1 FROM Table1, Table2"));
    EXPECT_EQ(4u, count("SELECT DISTINCT Table1.col1 FROM Table1, Table2"));
    EXPECT_EQ(5u,
              count("SELECT DISTINCTROW t.col1, t.col3 FROM (Table1 AS t INNER JOIN Table2 ON t.col2 <> Table2.col2) "
                    "INNER JOIN Table3 ON Table2.col1 = Table3.col1 ORDER BY t.col1"));
    // Drawing from every table, or from a saved query (no rowid), DISTINCTROW changes nothing.
    EXPECT_EQ(20u, count("SELECT DISTINCTROW Table1.col1, Table2.col1 FROM Table1, Table2"));
    EXPECT_EQ(15u, count("SELECT DISTINCTROW q.col1 FROM SelectQuery AS q, Table1"));
}

TEST(SavedQueries, ExecuteRunsActionQueriesAndRefusesWhatItCannotRun) {
    jettest::TempCopy copy(kQueryFixture);
    JetSqlSession s(copy.path());
    fillQueryTables(s);
    EXPECT_EQ((Rows{"bazz|bazz|2|bazz|bazz|2", "buzz|buzz|1|buzz|buzz|1", "foo|foo|a|foo|foo|a"}),
              rowsOf(s, "EXEC SelectQuery"));
    // DeleteQuery removes the rows whose col1 sorts after "blah".
    EXPECT_EQ(3, s.execute("EXECUTE DeleteQuery"));
    EXPECT_EQ((Rows{"bazz"}), rowsOf(s, "SELECT col1 FROM Table1 ORDER BY col1"));
    const struct {
        std::string sql;
        std::string error;
    } refused[] = {
        // Access refuses it as well: two of its columns are named col2.
        {"EXECUTE MakeTableQuery", "Duplicate output destination 'col2'"},
        // Access refuses it as well: its WHERE holds an aggregate.
        {"EXECUTE CrosstabQuery", "misuse of aggregate: Avg()"},
        {"EXECUTE NoSuchQuery", "no saved query named 'NoSuchQuery'"},
        {"EXECUTE DeleteQuery 1", "EXECUTE gives 1 values but the query has 0 parameters"},
        {"EXECUTE DeleteQuery x", "a parameter value is a number"},
    };
    for (const auto& c : refused) {
        const std::string message = messageOf(s, c.sql);
        EXPECT_NE(std::string::npos, message.find(c.error)) << c.sql << " -> " << message;
    }
    EXPECT_EQ((Rows{"bazz"}), rowsOf(s, "SELECT col1 FROM Table1 ORDER BY col1"));
}

// Every saved query of the Access-made file, run by name on a copy of its
// own: it runs, or it fails for the reason Access itself gives (the file's
// queries were written to exercise the query rows, not to be run).
TEST(SavedQueries, EveryQueryOfTheFileRunsByNameOrFailsAsAccessDoes) {
    const std::map<std::string, std::string> outcome = {
        {"SelectQuery", ""},
        {"DeleteQuery", ""},
        {"AppendQuery", ""},
        // It names Table2 without reading it: Access asks for [Table2].[col3]
        // as a parameter; here a qualified name that is no column is an error.
        {"UpdateQuery", "no such column: Table2.col3"},
        {"MakeTableQuery", "Duplicate output destination 'col2'"},
        {"CrosstabQuery", "misuse of aggregate"},  // Avg in its WHERE
        {"UnionQuery", "no such column"},           // its parts read no table
        {"PassthroughQuery", "pass-through"},
        {"DataDefinitionQuery", ""},
    };
    std::vector<jet::SavedQueryDef> queries;
    {
        auto db = jet::Database::open(jettest::fixture(kQueryFixture), {jet::OpenMode::ReadOnly, std::nullopt});
        jet::Database::ReadScope scope(*db);
        queries = jet::readSavedQueries(*db);
    }
    ASSERT_EQ(outcome.size(), queries.size());
    for (const jet::SavedQueryDef& q : queries) {
        SCOPED_TRACE(q.name);
        jettest::TempCopy copy(kQueryFixture);
        JetSqlSession s(copy.path());
        fillQueryTables(s);
        const std::string values = q.name == "UpdateQuery" ? " 'me'" : "";  // its [User Name]
        const std::string message = messageOf(s, "EXECUTE [" + q.name + "]" + values);
        ASSERT_TRUE(outcome.count(q.name)) << message;
        const std::string& expected = outcome.at(q.name);
        if (expected.empty())
            EXPECT_EQ("(no error)", message);
        else
            EXPECT_NE(std::string::npos, message.find(expected)) << message;
    }
}

TEST(SavedQueries, ParametersAreBoundByNameAndMissingOnesNamed) {
    jettest::TempCopy copy(kQueryFixture);
    JetSqlSession s(copy.path());
    fillQueryTables(s);
    auto rows = [&](const std::string& sql, const NamedParams& params) {
        Rows out;
        auto q = s.query(sql, params);
        while (q->next()) {
            const unsigned char* text = sqlite3_value_text(q->raw(0));
            out.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        return out;
    };
    // Declared, typed by the declaration; undeclared, bracketed names that are no column.
    EXPECT_EQ((Rows{"bazz", "buzz", "cat"}),
              rows("PARAMETERS lo Long; SELECT col1 FROM Table1 WHERE Val(col3) >= lo ORDER BY col1", {{"LO", "1"}}));
    EXPECT_EQ((Rows{"blah"}),
              rows("SELECT col2 FROM Table1 WHERE col1 = [Enter a value]", {{"enter a value", std::string("CAT")}}));
    // A value is a value: quotes in it change nothing of the statement.
    EXPECT_EQ(Rows{}, rows("SELECT col2 FROM Table1 WHERE col2 = [Name]", {{"Name", "x' OR 'a'='a"}}));
    EXPECT_EQ(Rows{"0"}, rows("SELECT Count(*) FROM Table1 WHERE col2 = [Name]", {{"Name", "x\" OR \"a\"=\"a"}}));
    try {
        rows("SELECT col2 FROM Table1 WHERE col1 = [Enter a value]", {});
        ADD_FAILURE() << "a missing parameter ran";
    } catch (const JetSqlMissingParameter& e) {
        EXPECT_EQ("Enter a value", e.parameter());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("no such column: Enter a value")) << e.what();
    }
    try {
        rows("PARAMETERS lo Long; SELECT col1 FROM Table1 WHERE col1 > lo", {});
        ADD_FAILURE() << "a missing parameter ran";
    } catch (const JetSqlMissingParameter& e) {
        EXPECT_EQ("lo", e.parameter());
    }
    EXPECT_NE(std::string::npos,
              messageOf(s, "PARAMETERS lo Long; SELECT col1 FROM Table1 WHERE col1 > lo", {{"lo", "many"}})
                  .find("parameter 'lo' is declared Long and wants a number, not 'many'"));
    // A reference to a form or report control is a parameter named as written;
    // it is given as written, with or without brackets.
    for (const char* given : {"[Forms]![Orders]![Who]", "forms!orders!who", "Forms.Orders.Who"})
        EXPECT_EQ((Rows{"blah"}),
                  rows("SELECT col2 FROM Table1 WHERE col1 = [Forms]![Orders]![Who]", {{given, std::string("cat")}}))
            << given;
    EXPECT_EQ((Rows{"1"}), rows("SELECT col3 FROM Table1 WHERE col2 = Reports!Sales![Line No]",
                                {{"Reports!Sales![Line No]", "buzz"}}));
    try {
        rows("SELECT col2 FROM Table1 WHERE col1 = [Forms]![Orders]![Who]", {});
        ADD_FAILURE() << "a missing form reference ran";
    } catch (const JetSqlMissingParameter& e) {
        EXPECT_EQ("[Forms]![Orders]![Who]", e.parameter());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("'[Forms]![Orders]![Who]' but gives it no value"))
            << e.what();
    }
    // A qualified name that is no column stays an error of its own.
    EXPECT_NE(std::string::npos, messageOf(s, "SELECT Table1.nothing FROM Table1").find("no such column"));
}

// mdb-queries' text of a query, blanks and brackets dropped (it spells joins as a table list).
std::string peerText(const std::string& file, const std::string& query) {
    std::string out;
    for (char c : kavrotest::commandOutput("mdb-queries '" + file + "' '" + query + "' 2>/dev/null"))
        if (c != ' ' && c != '\n' && c != '\r' && c != '[' && c != ']' && c != ';') out += c;
    return out;
}

std::string savedSql(JetSqlSession& s, const std::string& name) {
    jet::Database::ReadScope scope(s.engine());
    auto def = jet::findSavedQuery(s.engine(), name);
    return def ? savedQuerySql(*def) : "(none)";
}

TEST(SavedQueries, CreateViewAndProcedureSaveQueriesThatReadBack) {
    jettest::TempCopy copy(kQueryFixture);
    JetSqlSession s(copy.path());
    fillQueryTables(s);
    s.execute("CREATE VIEW Foos AS SELECT col1, col2 AS second FROM Table1 WHERE col2 <> 'blah' ORDER BY col1 DESC");
    s.execute(
        "CREATE VIEW [Foo Joins] AS SELECT f.col1, t3.col3 FROM Foos AS f INNER JOIN Table3 AS t3 "
        "ON f.col1 = t3.col1 WHERE t3.col3 <> 'a'");
    s.execute(
        "CREATE PROCEDURE SetCol3 (newValue Text(20), key Text) AS UPDATE Table3 SET col3 = newValue "
        "WHERE col1 = key");
    s.execute("CREATE PROC AddRow AS INSERT INTO Table2 (col1, col2) VALUES ('new', [Second value])");
    s.execute("CREATE PROCEDURE Both AS SELECT col1 FROM Table1 UNION SELECT col1 FROM Table2");

    EXPECT_EQ("SELECT col1, col2 AS second\nFROM Table1\nWHERE col2 <> 'blah'\nORDER BY col1 DESC;",
              savedSql(s, "Foos"));
    EXPECT_EQ(
        "SELECT f.col1, t3.col3\nFROM Foos AS f INNER JOIN Table3 AS t3 ON f.col1 = t3.col1\n"
        "WHERE t3.col3 <> 'a';",
        savedSql(s, "foo joins"));
    EXPECT_EQ("PARAMETERS newValue Text(20), key Text;\nUPDATE Table3\nSET col3 = newValue\nWHERE col1 = key;",
              savedSql(s, "SetCol3"));
    EXPECT_EQ("INSERT INTO Table2 (col1, col2)\nVALUES ('new', [Second value]);", savedSql(s, "AddRow"));
    EXPECT_EQ("SELECT col1 FROM Table1\nUNION SELECT col1 FROM Table2;", savedSql(s, "Both"));

    // Read by name as their text reads directly, a view through another view included.
    for (const char* name : {"Foos", "Foo Joins", "Both"})
        EXPECT_EQ(rowsOf(s, savedSql(s, name)), rowsOf(s, std::string("SELECT * FROM [") + name + "]")) << name;
    EXPECT_EQ((Rows{"bazz|2", "buzz|1"}), rowsOf(s, "SELECT * FROM [Foo Joins] ORDER BY col1"));
    EXPECT_EQ((Rows{"bazz", "buzz", "cat", "foo"}), rowsOf(s, "EXECUTE Both"));

    // Procedures run with their parameters in order.
    EXPECT_EQ(1, s.execute("EXECUTE SetCol3 'changed', 'foo'"));
    EXPECT_EQ((Rows{"changed"}), rowsOf(s, "SELECT col3 FROM Table3 WHERE col1 = 'foo'"));
    EXPECT_EQ(1, s.execute("EXEC AddRow 'given'"));
    EXPECT_EQ((Rows{"new|given"}), rowsOf(s, "SELECT col1, col2 FROM Table2 WHERE col1 = 'new'"));
    try {
        s.execute("EXECUTE SetCol3 'only one'");
        ADD_FAILURE() << "ran without its second parameter";
    } catch (const JetSqlMissingParameter& e) {
        EXPECT_EQ("key", e.parameter());
    }

    // Errors change nothing.
    const struct {
        const char* sql;
        const char* error;
    } refused[] = {
        {"CREATE VIEW Table1 AS SELECT col1 FROM Table2", "a table named 'Table1' already exists"},
        {"CREATE VIEW foos AS SELECT col1 FROM Table2", "a saved query named 'foos' already exists"},
        {"CREATE VIEW v AS SELECT col1 INTO t9 FROM Table2", "SELECT ... INTO"},
        {"CREATE VIEW v AS DELETE FROM Table2", "a view is a SELECT"},
        {"DROP VIEW Nothing", "no saved query named 'Nothing'"},
        {"DROP VIEW SetCol3", "not a view: DROP PROCEDURE removes it"},
    };
    for (const auto& c : refused) {
        const std::string message = messageOf(s, c.sql);
        EXPECT_NE(std::string::npos, message.find(c.error)) << c.sql << " -> " << message;
    }

    // The file stays sound, and mdbtools reads the saved queries as we do.
    {
        jet::Database::ReadScope scope(s.engine());
        const jet::CheckReport report = jet::checkDatabase(s.engine());
        EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
    }
    // mdb-queries leaves aliases out and spells DESC as DESCENDING.
    EXPECT_EQ("SELECTcol1,col2FROMTable1WHEREcol2<>'blah'ORDERBYcol1DESCENDING", peerText(copy.path(), "Foos"));

    s.execute("DROP VIEW [Foo Joins]");
    s.execute("DROP PROCEDURE AddRow");
    EXPECT_NE(std::string::npos, messageOf(s, "SELECT * FROM [Foo Joins]").find("Foo Joins"));
    EXPECT_EQ("(none)", savedSql(s, "AddRow"));
    EXPECT_EQ((Rows{"bazz|bazz", "buzz|buzz", "foo|foo"}), rowsOf(s, "SELECT * FROM Foos ORDER BY col1"));
}

TEST(SavedQueries, AViewSavedInAFileTheEngineMadeIsReadByMdbtools) {
    jettest::TempCopy copy("emptyJet4.mdb");
    std::filesystem::remove(copy.path());
    jet::createDatabase(copy.path());
    JetSqlSession s(copy.path());
    s.execute("CREATE TABLE items (id LONG, name TEXT(20))");
    s.execute("INSERT INTO items (id, name) VALUES (1, 'one')");
    s.execute("CREATE VIEW Named AS SELECT name FROM items WHERE id = 1");
    EXPECT_EQ((Rows{"one"}), rowsOf(s, "SELECT * FROM Named"));
    EXPECT_EQ("SELECTnameFROMitemsWHEREid=1", peerText(copy.path(), "Named"));
    jet::Database::ReadScope scope(s.engine());
    EXPECT_TRUE(jet::checkDatabase(s.engine()).ok());
}

}  // namespace
}  // namespace jetsql
