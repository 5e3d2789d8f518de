// The kavro-jet command line: help, exit status, errors, CSV and schema text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"

using tooltest::kavroJet;

namespace {
// Substring check shared by the assertions below; an empty part always matches.
bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}
// Counts newline characters, so a message without a trailing newline counts as 0 lines.
int lines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}
}  // namespace

// The tool's help names each command, and each command's own help gives its usage line and the
// password option.
TEST(KavroJet, HelpForTheToolAndEachCommand) {
    auto overview = kavroJet({"--help"});
    EXPECT_EQ(0, overview.status);
    for (const char* cmd : {"tables", "schema", "export", "check"}) {
        EXPECT_TRUE(contains(overview.out, cmd)) << cmd;
        auto help = kavroJet({cmd, "--help"});
        EXPECT_EQ(0, help.status) << cmd;
        EXPECT_TRUE(contains(help.out, "usage: kavro-jet " + std::string(cmd))) << help.out;
        EXPECT_TRUE(contains(help.out, "--password P")) << help.out;
    }
}

TEST(KavroJet, BadCommandLinesExitWithTwoAndOneLine) {
    const std::string file = jettest::fixture("V2000_testV2000.mdb");
    // Each bad command line and a fragment its error must contain; every one must exit with 2.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "usage"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{"tables"}, "missing FILE"},
        {{"export", file}, "missing TABLE"},
        {{"export", file, "Table1", "--format", "xml"}, "unknown format 'xml'"},
        {{"export", file, "Table1", "--format"}, "--format needs a value"},
        {{"tables", file, "--colour"}, "unknown option --colour"},
        {{"tables", file, "extra"}, "unexpected argument 'extra'"},
    };
    for (const Case& c : cases) {
        auto r = kavroJet(c.args);
        EXPECT_EQ(2, r.status) << c.says;
        EXPECT_TRUE(contains(r.err, c.says)) << r.err;
        // The empty command line is left out of the one-line check, since its usage text may span
        // several lines.
        if (!c.args.empty()) {
            EXPECT_EQ(1, lines(r.err)) << r.err;
        }
    }
}

TEST(KavroJet, FailuresExitWithOneAndNameTheFile) {
    const std::string file = jettest::fixture("V2000_testV2000.mdb");
    // A file that cannot be opened fails with status 1, and the message starts with its path.
    auto missing = kavroJet({"tables", "/nonexistent/x.mdb"});
    EXPECT_EQ(1, missing.status);
    EXPECT_TRUE(contains(missing.err, "/nonexistent/x.mdb: cannot open the file")) << missing.err;
    auto noTable = kavroJet({"export", file, "Nope"});
    EXPECT_EQ(1, noTable.status);
    EXPECT_TRUE(contains(noTable.err, file + ": no table named 'Nope'")) << noTable.err;
    EXPECT_EQ(1, lines(noTable.err));
    // 8192 bytes of 'x' are two whole pages, so the file is refused for its content and not for
    // its size.
    jettest::TempCopy text("notes.mdb", std::vector<uint8_t>(8192, 'x'));
    auto notJet = kavroJet({"schema", text.path()});
    EXPECT_EQ(1, notJet.status);
    EXPECT_TRUE(contains(notJet.err, "not a Jet database")) << notJet.err;
}

TEST(KavroJet, CheckExitsWithZeroOnlyWhenAllHolds) {
    auto sound = kavroJet({"check", jettest::fixture("V2000_indexTestV2000.mdb")});
    EXPECT_EQ(0, sound.status) << sound.out;
    // A sound file prints its name, then "ok (".
    EXPECT_TRUE(contains(sound.out, "V2000_indexTestV2000.mdb: ok (")) << sound.out;

    // A row count Access left behind is a note: the file is sound.
    jettest::TempCopy stale("V2000_indexTestV2000.mdb");
    uint32_t tdefPage = jet::Database::open(stale.path())->table("Table1")->tdefPage;
    // The row count field sits at the layout's offset inside the definition page; 99 differs from
    // the 4 real rows, and that is only a note, so status stays 0.
    stale.put32(size_t(tdefPage) * 4096 + jet::layoutFor(jet::JetVersion::Jet4).tdefRowCount, 99);
    stale.write();
    auto noted = kavroJet({"check", stale.path()});
    EXPECT_EQ(0, noted.status) << noted.out;
    EXPECT_TRUE(
        contains(noted.out, "note: table 'Table1' has 4 rows, its definition says 99 (compact mends the count)"))
        << noted.out;

    jettest::TempCopy damaged("V2000_indexTestV2000.mdb");
    // 100 extra bytes leave the size no multiple of 4096 (for 40960 bytes, 41060), which is a
    // problem and gives status 1.
    damaged.bytes().resize(damaged.bytes().size() + 100);
    damaged.write();
    auto bad = kavroJet({"check", damaged.path()});
    EXPECT_EQ(1, bad.status);
    EXPECT_TRUE(contains(bad.out, "problem: ")) << bad.out;
    EXPECT_TRUE(contains(bad.out, "not a whole number of 4096-byte pages")) << bad.out;
    EXPECT_TRUE(contains(bad.out, " problems (")) << bad.out;
}

TEST(KavroJet, CreateMakesAFileOfEachAccessVersion) {
    // Each --format value and the version the new file must report; every created file must also
    // pass check.
    const std::map<std::string, jet::JetVersion> formats = {{"2000", jet::JetVersion::Jet4},
                                                            {"2007", jet::JetVersion::Ace12},
                                                            {"2010", jet::JetVersion::Ace14},
                                                            {"2016", jet::JetVersion::Ace16},
                                                            {"2019", jet::JetVersion::Ace17}};
    for (const auto& [format, version] : formats) {
        // TempCopy only supplies a path here; the file is removed so create starts with nothing at
        // that path.
        jettest::TempCopy made("new-" + format + ".accdb", {});
        std::filesystem::remove(made.path());
        auto created = kavroJet({"create", made.path(), "--format", format});
        ASSERT_EQ(0, created.status) << created.err;
        EXPECT_EQ(version, jet::Database::open(made.path())->version()) << format;
        auto check = kavroJet({"check", made.path()});
        EXPECT_EQ(0, check.status) << format << ": " << check.out;
    }
    // An unknown format is a usage error, status 2, and the message lists the accepted values.
    auto bad = kavroJet({"create", "/tmp/never.accdb", "--format", "2005"});
    EXPECT_EQ(2, bad.status);
    EXPECT_TRUE(contains(bad.err, "--format takes 2000 (Jet 4, the default), 2007, 2010, 2016 or 2019")) << bad.err;
}

TEST(KavroJet, TablesListsUserTablesAndOnRequestSystemTablesOrQueries) {
    auto user = kavroJet({"tables", jettest::fixture("V2000_queryTestV2000.mdb")});
    EXPECT_EQ(0, user.status);
    // Only user tables, one per line in this order.
    EXPECT_EQ("Table1\nTable2\nTable3\n", user.out);
    auto queries = kavroJet({"tables", jettest::fixture("V2000_queryTestV2000.mdb"), "--queries"});
    EXPECT_TRUE(contains(queries.out, "SelectQuery\n"));
    EXPECT_FALSE(contains(queries.out, "Table1"));
    // The option may come before FILE.
    auto system = kavroJet({"tables", "--system", jettest::fixture("V2000_queryTestV2000.mdb")});
    EXPECT_TRUE(contains(system.out, "Table1\n"));
    EXPECT_TRUE(contains(system.out, "MSysObjects\n"));
}

TEST(KavroJet, CsvExportIsRfc4180WithExactValues) {
    // "table1" finds Table1. Each line ends in CRLF, dates are ISO without a zone, currency has
    // four decimals and booleans are lowercase words.
    auto r = kavroJet({"export", jettest::fixture("V2000_testV2000.mdb"), "table1"});
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(
        "A,B,C,D,E,F,G,H,I\r\n"
        "abcdefg,hijklmnop,2,222,333333333,444.555,1974-09-21T00:00:00,3.5000,true\r\n"
        "a,b,0,0,0,0,1981-12-12T00:00:00,0.0000,false\r\n",
        r.out);
    auto nulls = kavroJet({"export", jettest::fixture("V2000_overflowTestV2000.mdb"), "Table1", "--format=csv"});
    // Nulls are empty fields, so the row ends in eight commas.
    EXPECT_TRUE(contains(nulls.out, "\r\nrow1col1,,,,,,,,\r\n")) << nulls.out;
    auto quoted = kavroJet({"export", jettest::fixture("V2003_testUnicodeCompV2003.mdb"), "Table", "--format", "csv"});
    // Either form is accepted, since this field holds neither a comma nor a double quote.
    EXPECT_TRUE(contains(quoted.out, "\r\n4,\"ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα\"\r\n") ||
                contains(quoted.out, "\r\n4,ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα\r\n"));
    EXPECT_TRUE(contains(quoted.out, "\"#$%&'()*+,-./")) << "a field with a comma and quotes is quoted";
}

TEST(KavroJet, JsonLinesSpellNullsBooleansDecimalsAndDates) {
    auto r = kavroJet({"export", jettest::fixture("V2000_fixedNumericTestV2000.mdb"), "test", "--format", "jsonl"});
    EXPECT_EQ("{\"col1\":\"some data\",\"col2\":1,\"col3\":0,\"col4\":0,\"col5\":4,\"col6\":-1,\"col7\":1}\n", r.out);
    auto t = kavroJet({"export", jettest::fixture("V1997_testV1997.mdb"), "Table1", "--format", "jsonl"});
    // In JSON, dates are strings, currency is a bare number with four decimals and booleans are
    // true or false.
    EXPECT_TRUE(contains(t.out,
                         "{\"A\":\"a\",\"B\":\"b\",\"C\":0,\"D\":0,\"E\":0,\"F\":0,\"G\":\"1981-12-12T00:00:00\",\"H\":"
                         "0.0000,\"I\":false}\n"))
        << t.out;
    auto o = kavroJet({"export", jettest::fixture("V2000_overflowTestV2000.mdb"), "Table1", "--format", "jsonl"});
    // A null column is written as JSON null.
    EXPECT_TRUE(contains(o.out, "{\"data1\":\"row1col1\",\"data3\":null,")) << o.out;
}

TEST(KavroJet, SchemaShowsColumnsIndexesAndForeignKeys) {
    auto r = kavroJet({"schema", jettest::fixture("V2000_indexTestV2000.mdb")});
    EXPECT_EQ(0, r.status) << r.err;
    // Lines the schema output must contain; their order is not checked.
    for (const char* line : {
             "CREATE TABLE [Table1] (\n    [id] LONG DEFAULT 0,\n",
             "    [data] TEXT(50) WITH COMPRESSION,\n",
             "CREATE UNIQUE INDEX [PrimaryKey] ON [Table1] ([id] ASC) WITH PRIMARY;\n",
             "CREATE INDEX [id] ON [Table1] ([id] ASC);\n",
             "ALTER TABLE [Table1] ADD CONSTRAINT [Table2Table1] FOREIGN KEY ([otherfk1]) REFERENCES [Table2] ([id]) "
             "ON DELETE CASCADE;\n",
             "CREATE INDEX [id] ON [Table3] ([id] ASC);\n",
         }) {
        EXPECT_TRUE(contains(r.out, line)) << line << "\n--- in ---\n" << r.out;
    }
    // Naming a table limits the output to that table.
    auto one = kavroJet({"schema", jettest::fixture("V2000_testV2000.mdb"), "Table1"});
    EXPECT_TRUE(contains(one.out, "    [H] CURRENCY DEFAULT 0,\n    [I] BIT\n);\n")) << one.out;
    // A text column that refuses zero-length text gets a trailing SQL comment saying so.
    EXPECT_TRUE(contains(one.out, "    [B] TEXT(100),  -- zero-length text not allowed\n")) << one.out;
    EXPECT_FALSE(contains(one.out, "Table2"));
}

// Calculated and extended-date columns of Access 2010 and 2019 files: the
// schema names each calculated column's expression, export prints the values
// Access shows, and check finds the files sound.
TEST(KavroJet, NewerColumnKindsInSchemaExportAndCheck) {
    const std::string calc = jettest::fixture("V2010_calcFieldTestV2010.accdb");
    auto schema = kavroJet({"schema", calc, "Table1"});
    // A calculated column's expression follows "-- calculated:".
    EXPECT_TRUE(contains(schema.out, "    [LastFirst] TEXT(243),  -- calculated: [LastName] & \", \" & [FirstName]\n"))
        << schema.out;
    EXPECT_TRUE(contains(schema.out, "    [MonthlySalary] CURRENCY,  -- calculated: [Salary]/12\n")) << schema.out;
    auto rows = kavroJet({"export", calc, "Table1", "--format", "jsonl"});
    // LastFirstLen is 12, the length of "Wayne, Bruce" (5 + 2 + 5).
    EXPECT_TRUE(contains(rows.out, "\"LastFirst\":\"Wayne, Bruce\",\"City\":\"Gotham\",\"LastFirstLen\":12,"))
        << rows.out;
    auto dates = kavroJet({"export", jettest::fixture("V2019_extDateTestV2019.accdb"), "Table1", "--format", "jsonl"});
    // The extended date keeps seven fractional digits of seconds.
    EXPECT_TRUE(contains(dates.out, "\"DateExt\":\"2021-06-14T22:45:12.3456789\"")) << dates.out;
    for (const std::string& file : {calc, jettest::fixture("V2019_extDateTestV2019.accdb")}) {
        auto check = kavroJet({"check", file});
        EXPECT_EQ(0, check.status) << check.out << check.err;
    }
}

// An export reads one committed state: a writer that commits while the
// export is stalled on its output waits for it, so the rows never mix.
TEST(KavroJet, ExportNeverShowsHalfATransaction) {
    const std::string dir = ::testing::TempDir() + "kavro-export-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/t.mdb";
    std::vector<jet::RowId> rows;
    {
        auto db = jet::createDatabase(file);
        jet::WriteTransaction tx(*db);
        tx.createTable({"T", {{"ID", jet::ColumnType::Long}, {"V", jet::ColumnType::Long}}, {}});
        // 20000 rows with V = 0; their row ids are kept for the updates below.
        for (int32_t i = 0; i < 20000; ++i) rows.push_back(tx.insertRow("T", {i, int32_t(0)}));
        tx.commit();
    }
    // The export fills the pipe and stalls until the reader wakes a second later.
    const std::string command =
        std::string("'") + KAVRO_JET_EXE + "' export '" + file + "' T | (sleep 1; cat) > '" + dir + "/out.csv'";
    std::thread exporter([&] { EXPECT_EQ(0, std::system(command.c_str())); });
    // 300 ms gives the export time to open the file and start its read before the writer opens it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        auto db = jet::Database::open(file, {jet::OpenMode::ReadWrite, std::nullopt});
        jet::WriteTransaction tx(*db);
        // One transaction sets V = 1 in every row.
        for (int32_t i = 0; i < 20000; ++i) tx.updateRow("T", rows[size_t(i)], {i, int32_t(1)});
        tx.commit();
    }
    exporter.join();
    std::ifstream in(dir + "/out.csv");
    std::string line;
    // Skips the header line.
    std::getline(in, line);
    std::set<std::string> values;
    size_t count = 0;
    while (std::getline(in, line)) {
        ++count;
        // The text after the first comma is V; the set keeps each distinct value.
        values.insert(line.substr(line.find(',') + 1));
    }
    EXPECT_EQ(20000u, count);
    // A single value means every row came from one committed state, whether all 0 or all 1.
    EXPECT_EQ(1u, values.size()) << "rows from before and after the commit";
    std::filesystem::remove_all(dir);
}
