// kavro-jet sql: SELECT rows in export's spelling and in agreement with
// mdb-sql, changed-row counts for other statements, errors on one line.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"

using tooltest::kavroJet;

namespace {

// Substring check shared by the assertions below; an empty part always matches.
bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST(KavroJetSql, SelectSpellsValuesAsExportDoes) {
    const std::string file = jettest::fixture("V2000_testV2000.mdb");
    const auto exported = kavroJet({"export", file, "Table1", "--format", "jsonl"});
    // SELECT * in jsonl must match export byte for byte, so both paths spell every value the same
    // way.
    const auto selected = kavroJet({"sql", file, "SELECT * FROM Table1", "--format", "jsonl"});
    ASSERT_EQ(0, selected.status) << selected.err;
    EXPECT_EQ(exported.out, selected.out);
    const auto csv = kavroJet({"sql", file, "SELECT A, C + D AS s FROM Table1 WHERE I = True"});
    EXPECT_EQ("A,s\r\nabcdefg,224\r\n", csv.out);
}

TEST(KavroJetSql, AgreesWithMdbSqlOnAFilteredSelect) {
    const std::string file = jettest::fixture("V2000_testV2000.mdb");
    const auto ours = kavroJet({"sql", file, "SELECT A, C FROM Table1 WHERE C = 2"});
    ASSERT_EQ(0, ours.status) << ours.err;
    // The statement goes to mdb-sql on standard input through sh; the file path is single-quoted
    // for the shell.
    const auto peer = tooltest::run({"sh", "-c",
                                     "echo 'SELECT A, C FROM Table1 WHERE C = 2' | "
                                     "mdb-sql -H -F -P -d , '" +
                                         file + "'"});
    std::string peerCsv = "A,C\r\n";
    // Rebuilds mdb-sql's LF lines as CSV: the header is added and each line ends in CRLF, so
    // "abcdefg,2\n" becomes "abcdefg,2\r\n".
    for (size_t start = 0; start < peer.out.size();) {
        size_t end = peer.out.find('\n', start);
        if (end == std::string::npos) end = peer.out.size();
        // Empty lines, such as a trailing blank one, are dropped.
        if (end > start) peerCsv += peer.out.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    // The literal check means both tools agreeing on a wrong answer still fails.
    EXPECT_EQ("A,C\r\nabcdefg,2\r\n", ours.out);
    EXPECT_EQ(peerCsv, ours.out);
}

TEST(KavroJetSql, OtherStatementsPrintRowsChangedAndErrorsFail) {
    const auto dir = std::filesystem::temp_directory_path() / ("kavro-jet-sql-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string copy = (dir / "copy.mdb").string();
    // overwrite_existing keeps a copy left by an earlier run from making copy_file throw.
    std::filesystem::copy_file(jettest::fixture("V2000_indexTestV2000.mdb"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    // A statement that changes no rows, such as CREATE TABLE, prints 0.
    const auto created = kavroJet({"sql", copy, "CREATE TABLE notes (id LONG, body TEXT(40))"});
    EXPECT_EQ("0\n", created.out) << created.err;
    // The rows of Table2 with id below 2 are copied: ids 0 and 1, so 2 rows.
    EXPECT_EQ("2\n", kavroJet({"sql", copy, "INSERT INTO notes SELECT id, data FROM Table2 WHERE id < 2"}).out);
    // 'FOO0' matches the stored "foo0", so the text comparison ignores case; mdb-export then shows
    // only the id 1 row.
    EXPECT_EQ("1\n", kavroJet({"sql", copy, "DELETE FROM notes WHERE body = 'FOO0'"}).out);
    const auto mdb = tooltest::run({"mdb-export", copy, "notes"});
    EXPECT_EQ("id,body\n1,\"foo1\"\n", mdb.out);

    const auto bad = kavroJet({"sql", copy, "SELECT * FROM nowhere"});
    EXPECT_EQ(1, bad.status);
    EXPECT_TRUE(contains(bad.err, "no such table: nowhere")) << bad.err;
    // No statement at all is a usage error, status 2.
    EXPECT_EQ(2, kavroJet({"sql", copy}).status);
    std::filesystem::remove_all(dir);
}

// --plan: the small table read whole, the large one sought through its index
// once for each of the small one's rows.
TEST(KavroJetSql, PlanShowsHowEachTableIsRead) {
    const auto dir = std::filesystem::temp_directory_path() / ("kavro-jet-plan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string copy = (dir / "copy.mdb").string();
    std::filesystem::copy_file(jettest::fixture("V2000_indexTestV2000.mdb"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    // k gets two keyed rows; d gets the cross product of Table2 with itself, kid = id Mod 40,
    // indexed on kid.
    for (const char* sql : {"CREATE TABLE k (id LONG CONSTRAINT PrimaryKey PRIMARY KEY, name TEXT(20))",
                            "CREATE TABLE d (id LONG, kid LONG)", "CREATE INDEX kid ON d (kid)",
                            "INSERT INTO k (id, name) VALUES (1, 'one')", "INSERT INTO k (id, name) VALUES (2, 'two')",
                            "INSERT INTO d SELECT a.id, a.id Mod 40 FROM Table2 AS a, Table2 AS b"})
        ASSERT_EQ(0, kavroJet({"sql", copy, sql}).status) << sql;
    const auto plan =
        kavroJet({"sql", copy, "SELECT k.name, d.id FROM d INNER JOIN k ON d.kid = k.id WHERE k.id < 3", "--plan"});
    ASSERT_EQ(0, plan.status) << plan.err;
    EXPECT_TRUE(contains(plan.out, "k: ")) << plan.out;
    // Both k rows have id below 3, so the kid index of d is sought once for each: 2 times.
    EXPECT_TRUE(contains(plan.out, "d: seek index kid (=), 2 times")) << plan.out;
    EXPECT_TRUE(contains(plan.out, " rows in the result\n")) << plan.out;
    std::filesystem::remove_all(dir);
}

TEST(KavroJetSql, HostileStatementsFailCleanly) {
    const std::string file = jettest::fixture("V2000_testV2000.mdb");
    // 2000 levels of parentheses are refused past 50 with status 1 and a message.
    const auto deep = kavroJet({"sql", file, "SELECT " + std::string(2000, '(') + "1" + std::string(2000, ')')});
    EXPECT_EQ(1, deep.status);
    EXPECT_TRUE(contains(deep.err, "nests deeper than 50 levels")) << deep.err;

    // A statement that starts with '-' is the statement, not an option.
    const auto dashes = kavroJet({"sql", file, "--5"});
    EXPECT_EQ(1, dashes.status) << dashes.err;
    // The error gives a position within the statement, which shows "--5" was parsed as SQL.
    EXPECT_TRUE(contains(dashes.err, "(at position 1)")) << dashes.err;

    // A SELECT that fails on its first row prints no header.
    const auto failed = kavroJet({"sql", file, "SELECT A, Len(String(2000000000, 'x')) FROM Table1"});
    EXPECT_EQ(1, failed.status);
    EXPECT_EQ("", failed.out);
    // The error quotes the failing statement after "in: ".
    EXPECT_TRUE(contains(failed.err, "in: SELECT A, Len(String(2000000000, 'x')) FROM Table1")) << failed.err;
}

}  // namespace
