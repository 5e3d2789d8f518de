// kavro-jet sql: SELECT rows in export's spelling and in agreement with
// mdb-sql, changed-row counts for other statements, errors on one line.
#include <gtest/gtest.h>

#include <filesystem>

#include "JetFixtures.h"
#include "ToolRunner.h"

using tooltest::kavroJet;

namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST(KavroJetSql, SelectSpellsValuesAsExportDoes) {
    const std::string file = jettest::fixture("V2000_testV2000.mdb");
    const auto exported = kavroJet({"export", file, "Table1", "--format", "jsonl"});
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
    const auto peer = tooltest::run({"sh", "-c",
                                     "echo 'SELECT A, C FROM Table1 WHERE C = 2' | "
                                     "mdb-sql -H -F -P -d , '" + file + "'"});
    std::string peerCsv = "A,C\r\n";
    for (size_t start = 0; start < peer.out.size();) {
        size_t end = peer.out.find('\n', start);
        if (end == std::string::npos) end = peer.out.size();
        if (end > start) peerCsv += peer.out.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    EXPECT_EQ("A,C\r\nabcdefg,2\r\n", ours.out);
    EXPECT_EQ(peerCsv, ours.out);
}

TEST(KavroJetSql, OtherStatementsPrintRowsChangedAndErrorsFail) {
    const auto dir = std::filesystem::temp_directory_path() / ("kavro-jet-sql-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string copy = (dir / "copy.mdb").string();
    std::filesystem::copy_file(jettest::fixture("V2000_indexTestV2000.mdb"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const auto created = kavroJet({"sql", copy, "CREATE TABLE notes (id LONG, body TEXT(40))"});
    EXPECT_EQ("0\n", created.out) << created.err;
    EXPECT_EQ("2\n", kavroJet({"sql", copy, "INSERT INTO notes SELECT id, data FROM Table2 WHERE id < 2"}).out);
    EXPECT_EQ("1\n", kavroJet({"sql", copy, "DELETE FROM notes WHERE body = 'FOO0'"}).out);
    const auto mdb = tooltest::run({"mdb-export", copy, "notes"});
    EXPECT_EQ("id,body\n1,\"foo1\"\n", mdb.out);

    const auto bad = kavroJet({"sql", copy, "SELECT * FROM nowhere"});
    EXPECT_EQ(1, bad.status);
    EXPECT_TRUE(contains(bad.err, "no such table: nowhere")) << bad.err;
    EXPECT_EQ(2, kavroJet({"sql", copy}).status);
    std::filesystem::remove_all(dir);
}

}  // namespace
