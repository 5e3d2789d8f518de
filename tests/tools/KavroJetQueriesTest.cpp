// kavro-jet queries and the saved-query side of kavro-jet sql: the SQL of
// saved queries, a missing parameter named with the option that gives it,
// --param values bound as values.
#include <gtest/gtest.h>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"

using tooltest::kavroJet;

namespace {

// Substring check shared by the assertions below; an empty part always matches.
bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

TEST(KavroJetQueries, PrintsEverySavedQueryOrTheNamedOne) {
    const std::string file = jettest::fixture("V2000_queryTestV2000.mdb");
    // The comparison is exact, so any change to the stored text fails, including its nested
    // parentheses, its final semicolon and its trailing newline.
    const auto one = kavroJet({"queries", file, "deletequery"});
    ASSERT_EQ(0, one.status) << one.err;
    EXPECT_EQ("DELETE Table1.col1, Table1.col2, Table1.col3\nFROM Table1\nWHERE (((Table1.col1)>\"blah\"));\n",
              one.out);
    // Without a name every saved query is printed, each under a "-- Name (kind)" heading; only
    // these five headings are looked for, not their order.
    const auto all = kavroJet({"queries", file});
    ASSERT_EQ(0, all.status) << all.err;
    for (const char* heading : {"-- SelectQuery (select)\n", "-- UpdateQuery (update)\n", "-- UnionQuery (union)\n",
                                "-- CrosstabQuery (crosstab)\n", "-- DataDefinitionQuery (data-definition)\n"})
        EXPECT_TRUE(contains(all.out, heading)) << heading;
    // An unknown name fails with a nonzero status, and the error quotes the name as given.
    const auto missing = kavroJet({"queries", file, "Nothing"});
    EXPECT_NE(0, missing.status);
    EXPECT_TRUE(contains(missing.err, "no saved query named 'Nothing'")) << missing.err;
}

TEST(KavroJetQueries, SqlNamesAMissingParameterAndBindsGivenOnes) {
    // The statements below write, so they run on a temporary copy and not on the shared fixture.
    jettest::TempCopy copy("V2000_queryTestV2000.mdb");
    // Seeds the row the later selects expect: col1 "a", and col2 "it's", whose apostrophe is
    // written in SQL as a doubled quote.
    ASSERT_EQ(0, kavroJet({"sql", copy.path(), "INSERT INTO Table1 (col1, col2) VALUES ('a', 'it''s')"}).status);
    const std::string statement = "SELECT col1 FROM Table1 WHERE col2 = [Which one?]";
    // The bracketed name matches no column, so the tool refuses; the error must call it missing
    // and show the exact --param spelling that supplies it.
    const auto refused = kavroJet({"sql", copy.path(), statement});
    EXPECT_NE(0, refused.status);
    EXPECT_TRUE(contains(refused.err, "no such column: Which one?")) << refused.err;
    EXPECT_TRUE(contains(refused.err, "is a parameter: give it with --param \"Which one?=VALUE\"")) << refused.err;
    // The value carries an apostrophe, so finding the seeded row shows it was bound as a value and
    // not spliced into the statement.
    const auto given = kavroJet({"sql", copy.path(), statement, "--param", "Which one?=it's"});
    ASSERT_EQ(0, given.status) << given.err;
    // CSV output: a header row, then one row per line, each ended with CRLF.
    EXPECT_EQ("col1\r\na\r\n", given.out);
    // a=zz matches no row and b matches the seeded col2. "--param=B=it's" checks the attached "="
    // form and that B binds to the declared b.
    const auto declared = kavroJet({"sql", copy.path(),
                                    "PARAMETERS a Text, b Text; SELECT col1 FROM Table1 WHERE "
                                    "col1 = a OR col2 = b",
                                    "--param", "a=zz", "--param=B=it's"});
    ASSERT_EQ(0, declared.status) << declared.err;
    EXPECT_EQ("col1\r\na\r\n", declared.out);
    // A --param without "=" gives no value and is refused.
    EXPECT_NE(0, kavroJet({"sql", copy.path(), statement, "--param", "novalue"}).status);
    // A form reference is a parameter, given by the name the statement writes.
    const std::string filtered = "SELECT col1 FROM Table1 WHERE col2 = [Forms]![Orders]![Which]";
    const auto unfiltered = kavroJet({"sql", copy.path(), filtered});
    EXPECT_NE(0, unfiltered.status);
    // The error quotes the whole bracketed reference, and that same spelling binds it below.
    EXPECT_TRUE(contains(unfiltered.err, "give it with --param \"[Forms]![Orders]![Which]=VALUE\"")) << unfiltered.err;
    const auto byForm = kavroJet({"sql", copy.path(), filtered, "--param", "[Forms]![Orders]![Which]=it's"});
    ASSERT_EQ(0, byForm.status) << byForm.err;
    EXPECT_EQ("col1\r\na\r\n", byForm.out);
    // A saved query can stand in FROM like a table; here it counts no rows.
    const auto counted = kavroJet({"sql", copy.path(), "SELECT Count(*) AS n FROM [SelectQuery]"});
    ASSERT_EQ(0, counted.status) << counted.err;
    EXPECT_EQ("n\r\n0\r\n", counted.out);
    // EXECUTE runs the saved action query and prints its changed-row count; 0 here, and the seeded
    // "a" sorts before "blah", so the condition printed in the first test does not hold for it.
    const auto executed = kavroJet({"sql", copy.path(), "EXECUTE DeleteQuery"});
    ASSERT_EQ(0, executed.status) << executed.err;
    EXPECT_EQ("0\n", executed.out);
}

}  // namespace
