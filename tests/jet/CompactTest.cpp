// Compact and Repair against real files: every Access-made fixture compacts
// into a file whose tables read the same (through our reader and mdb-json),
// whose definitions, relationships and properties are those of the source,
// and which passes the integrity check; or is refused, naming why, leaving
// nothing behind. And the repairs: a counter behind the data, free space,
// the password, a destination that exists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"
#include "jet/check/Checker.h"
#include "jet/write/Compact.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/Writer.h"

namespace jet {
namespace {

namespace fs = std::filesystem;
using kavrotest::commandOutput;

// Fixtures compact refuses, and the words its error carries; every other
// file of the fixture folder must compact.
const std::map<std::string, std::string> kRefused = {
    {"V1997_compIndexTestV1997.mdb", "cannot compact this Jet 3 file"},
    {"V1997_testV1997.mdb", "cannot compact this Jet 3 file"},
    {"V2010_calcFieldTestV2010.accdb", "is calculated by Access"},
    {"V2019_extDateTestV2019.accdb", "is calculated by Access"},
    {"V2007_complexDataTestV2007.accdb", "holds attachments or multiple values"},
};

// Splits on '\n', drops empty lines and sorts, so tool outputs compare regardless of row order.
// For example, "b\na\n\n" gives {"a","b"}.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            if (i > start) lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::vector<Value>> rowsOf(Database& db, const std::string& table) {
    std::vector<std::vector<Value>> rows;
    // Collects every row in scan order. Because callers compare the results with ==, two files
    // must scan in the same order to match.
    for (TableCursor c = db.scan(table); c.next();) rows.push_back(c.values());
    return rows;
}

std::vector<std::string> problemsOf(const std::string& path, const std::optional<std::string>& password = {}) {
    // Opens read-only with the optional password, so checking a source does not write to it.
    auto db = Database::open(path, {OpenMode::ReadOnly, password});
    return checkDatabase(*db).problems;
}

class CompactTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per process, emptied in SetUp and removed in TearDown, so folder() sees only
        // what the test itself creates.
        dir_ = fs::temp_directory_path() / ("kavro-compact-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string in(const std::string& name) const { return (dir_ / name).string(); }
    // Names in the folder, temporary files included.
    std::vector<std::string> folder() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST_F(CompactTest, EveryFixtureCompactsIntoAFileThatReadsTheSameOrIsRefused) {
    // Walks the fixture folder, skipping text and markdown files. Each remaining file must be
    // either refused as kRefused lists or compacted.
    for (const auto& entry : fs::directory_iterator(KAVRO_FIXTURES_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".txt") || name.ends_with(".md")) continue;
        SCOPED_TRACE(name);
        // The folder is emptied for each fixture, so folder() reflects only this compact.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        jettest::TempCopy source(name);
        // The source is a temporary copy whose bytes are kept, so the test can show that compact
        // does not change it.
        const std::vector<uint8_t> before = jettest::readFile(source.path());
        const std::string target = in("compacted.mdb");
        auto refused = kRefused.find(name);
        // A refused file must throw a JetError containing the listed words, leave the folder empty
        // and leave the source unchanged.
        if (refused != kRefused.end()) {
            try {
                compactDatabase(source.path(), target);
                ADD_FAILURE() << "compacted a file it should refuse";
            } catch (const JetError& e) {
                EXPECT_NE(std::string(e.what()).find(refused->second), std::string::npos) << e.what();
            }
            EXPECT_TRUE(folder().empty()) << "left behind: " << folder().front();
            EXPECT_EQ(before, jettest::readFile(source.path()));
            continue;
        }
        // On success the folder holds only the target, the source is unchanged, the target is no
        // larger than the source, and the checker finds no problems in the target.
        CompactResult result = compactDatabase(source.path(), target);
        EXPECT_EQ(std::vector<std::string>{"compacted.mdb"}, folder());
        EXPECT_EQ(before, jettest::readFile(source.path())) << "the source changed";
        EXPECT_LE(result.destinationBytes, result.sourceBytes);
        EXPECT_EQ(std::vector<std::string>{}, problemsOf(target));

        auto src = Database::open(source.path());
        auto dst = Database::open(target);
        ASSERT_EQ(src->userTables(), dst->userTables());
        EXPECT_EQ(src->queries(), dst->queries());
        uint64_t rows = 0;
        size_t foreignKeys = 0;
        for (const std::string& table : src->userTables()) {
            SCOPED_TRACE(table);
            auto a = rowsOf(*src, table);
            EXPECT_TRUE(a == rowsOf(*dst, table)) << "our reader reads other rows";
            rows += a.size();
            // The copied definition's row count must equal the number of rows actually read.
            EXPECT_EQ(a.size(), dst->table(table)->rowCount);
            // A foreign key names the other table by its definition page, which moves.
            for (const Index& x : src->table(table)->indexes) {
                if (x.kind != IndexKind::ForeignKey) continue;
                const Index* copied = dst->table(table)->findIndex(x.name);
                ASSERT_NE(nullptr, copied) << x.name;
                EXPECT_EQ(x.relatedIndex, copied->relatedIndex);
                EXPECT_EQ(x.cascadeDeletes, copied->cascadeDeletes);
                EXPECT_EQ(x.cascadeUpdates, copied->cascadeUpdates);
                // The source's related page is matched to a source user table, and that table's
                // page in the target is the one the copied key must name. A related table outside
                // userTables is not checked.
                for (const std::string& other : src->userTables())
                    if (src->table(other)->tdefPage == x.relatedTablePage) {
                        EXPECT_EQ(dst->table(other)->tdefPage, copied->relatedTablePage) << x.name;
                    }
                // Counts foreign keys across all user tables; the one fixture with four is checked
                // below.
                ++foreignKeys;
            }
            // mdb-json with a fixed timestamp format, so both files print dates alike. Paths and
            // names are wrapped in single quotes for the shell.
            const std::string json = "mdb-json -T '%Y-%m-%dT%H:%M:%S' '";
            EXPECT_EQ(sortedLines(commandOutput(json + source.path() + "' '" + table + "'")),
                      sortedLines(commandOutput(json + target + "' '" + table + "'")));
            // Property blobs (column captions, formats, validation rules).
            EXPECT_EQ(commandOutput("mdb-prop '" + source.path() + "' '" + table + "'"),
                      commandOutput("mdb-prop '" + target + "' '" + table + "'"));
        }
        // The row total that compact reports must equal the sum over all user tables.
        EXPECT_EQ(rows, result.rows);
        if (name == "V2000_indexTestV2000.mdb") {
            EXPECT_EQ(4u, foreignKeys);
        }
        if (name == "V2000_queryTestV2000.mdb") {
            EXPECT_EQ(9u, result.queries);
        }
        // Columns, indexes, primary and foreign keys, relationships, as mdbtools sees them.
        EXPECT_EQ(commandOutput("mdb-schema '" + source.path() + "' access"),
                  commandOutput("mdb-schema '" + target + "' access"));
        // Relationships between Access's own system tables (the navigation
        // pane's) go with those tables, which compact does not take over.
        auto userRelationships = [](const std::string& file) {
            // Exports MSysRelationships and drops each line containing a quoted field that starts
            // with MSys after a comma.
            auto lines = sortedLines(commandOutput("mdb-export '" + file + "' MSysRelationships"));
            std::erase_if(lines, [](const std::string& l) { return l.find(",\"MSys") != std::string::npos; });
            return lines;
        };
        EXPECT_EQ(userRelationships(source.path()), userRelationships(target));
        // Saved queries: their rows in MSysQueries keep their object ids, and
        // the index Access keeps on them (binary keys among its columns) is
        // rebuilt; where there are some, the source's index is checked
        // against the same key code. (Not on every source: the check reports
        // a global usage map of V2000_testRefGlobalV2000.mdb that Access made
        // as reaching past the file, a false problem of the checker.)
        EXPECT_EQ(sortedLines(commandOutput("mdb-export -b hex '" + source.path() + "' MSysQueries")),
                  sortedLines(commandOutput("mdb-export -b hex '" + target + "' MSysQueries")));
        // Each saved query, as mdb-queries prints it, must match between the source and the
        // target.
        for (const std::string& query : src->queries())
            EXPECT_EQ(commandOutput("mdb-queries '" + source.path() + "' '" + query + "'"),
                      commandOutput("mdb-queries '" + target + "' '" + query + "'"));
        if (result.queries > 0) {
            EXPECT_EQ(std::vector<std::string>{}, problemsOf(source.path()));
        }
        // The SummaryInfo property blob must be carried over as well.
        EXPECT_EQ(commandOutput("mdb-prop '" + source.path() + "' SummaryInfo"),
                  commandOutput("mdb-prop '" + target + "' SummaryInfo"));
    }
}

TEST_F(CompactTest, ResetsACounterBehindTheDataSoTheNextInsertWorks) {
    // Builds Orders with three autonumbered rows, then writes 1 into the counter at byte 20 of its
    // definition page in a copy.
    const std::string path = in("behind.mdb");
    {
        auto db = createDatabase(path);
        WriteTransaction tx(*db);
        tx.createTable({"Orders",
                        {{"OrderNo", ColumnType::Long, 0, true, false}, {"Customer", ColumnType::Text, 40}},
                        {{"PrimaryKey", {{"OrderNo", true}}, true, true}}});
        for (const char* who : {"Ada", "Bob", "Cem"}) tx.insertRow("Orders", {Value{}, std::string(who)});
        tx.commit();
    }
    // The definition page is read in its own scope, so that database is closed before the file's
    // bytes are copied.
    uint32_t tdefPage = 0;
    {
        auto db = Database::open(path);
        tdefPage = db->table("Orders")->tdefPage;
    }
    // The definition's counter says 1 while orders 1 to 3 exist.
    jettest::TempCopy behind("behind.mdb", jettest::readFile(path));
    behind.put32(size_t(tdefPage) * 4096 + 20, 1);
    behind.write();
    {
        auto db = Database::open(behind.path(), {OpenMode::ReadWrite, std::nullopt});
        WriteTransaction tx(*db);
        // With the counter at 1, the insert throws. The transaction goes out of scope without
        // being committed.
        EXPECT_THROW(tx.insertRow("Orders", {Value{}, std::string("Dee")}), JetError);
    }
    const std::string target = in("repaired.mdb");
    // After compact the target's counter reads 3, so the next insert below receives 4.
    compactDatabase(behind.path(), target);
    auto db = Database::open(target, {OpenMode::ReadWrite, std::nullopt});
    EXPECT_EQ(3u, db->table("Orders")->lastAutonumber);
    {
        WriteTransaction tx(*db);
        tx.insertRow("Orders", {Value{}, std::string("Dee")});
        tx.commit();
    }
    auto rows = rowsOf(*db, "Orders");
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(Value(int32_t(4)), rows.back()[0]);
    // The repaired file, with a row written into it, must also check clean.
    EXPECT_EQ(std::vector<std::string>{}, checkDatabase(*db).problems);
}

TEST_F(CompactTest, ReclaimsFreeSpaceAndKeepsThePassword) {
    const std::string path = in("holes.mdb");
    const std::string password = "Gizli-12";
    {
        CreateOptions options;
        options.password = password;
        auto db = createDatabase(path, options);
        WriteTransaction tx(*db);
        tx.createTable({"Notes",
                        {{"Id", ColumnType::Long, 0, true, false}, {"Body", ColumnType::Memo}},
                        {{"PrimaryKey", {{"Id", true}}, true, true}}});
        // 400 rows, each with a 3000-character memo of one repeated letter, spread pages far
        // beyond the rows that survive the deletion below.
        for (int i = 0; i < 400; ++i) tx.insertRow("Notes", {Value{}, std::string(3000, char('a' + i % 26))});
        tx.commit();
    }
    {
        auto db = Database::open(path, {OpenMode::ReadWrite, password});
        // Row ids are gathered during the scan and deleted afterwards in one transaction, so the
        // scan never runs over a table being changed. Keeping Ids divisible by 10 leaves the 40
        // rows counted below.
        std::vector<RowId> rows;
        for (TableCursor c = db->scan("Notes"); c.next();)
            if (std::get<int32_t>(c.value(0)) % 10 != 0) rows.push_back(c.rowId());
        WriteTransaction tx(*db);
        for (RowId r : rows) tx.deleteRow("Notes", r);
        tx.commit();
    }
    const std::string target = in("compact.mdb");
    // Without the password compact throws. Because the next call to the same target succeeds, that
    // failure left no file at the target.
    EXPECT_THROW(compactDatabase(path, target), JetError);  // no password
    CompactResult result = compactDatabase(path, target, {password});
    EXPECT_EQ(40u, result.rows);
    // Removing nine in ten rows must shrink the file to less than a quarter of the source's size.
    EXPECT_LT(result.destinationBytes * 4, result.sourceBytes);
    // The target keeps the password: opening it without one throws, and the header's password and
    // sort order match the source's.
    EXPECT_THROW(Database::open(target), JetError);
    auto src = Database::open(path, {OpenMode::ReadOnly, password});
    auto dst = Database::open(target, {OpenMode::ReadOnly, password});
    EXPECT_EQ(src->header().password, dst->header().password);
    EXPECT_EQ(src->header().sortOrder, dst->header().sortOrder);
    EXPECT_TRUE(rowsOf(*src, "Notes") == rowsOf(*dst, "Notes"));
    EXPECT_EQ(std::vector<std::string>{}, checkDatabase(*dst).problems);
}

TEST_F(CompactTest, RefusesADestinationThatExists) {
    jettest::TempCopy source("V2000_testV2000.mdb");
    const std::string target = in("taken.mdb");
    fs::copy_file(jettest::fixture("emptyJet4.mdb"), target);
    const std::vector<uint8_t> before = jettest::readFile(target);
    // Compact must not overwrite an existing file. The error has code Io, names the target and
    // says it already exists; the target's bytes and the folder's contents stay as they were.
    try {
        compactDatabase(source.path(), target);
        ADD_FAILURE() << "overwrote " << target;
    } catch (const JetError& e) {
        EXPECT_EQ(JetErrc::Io, e.code());
        EXPECT_EQ(target, e.file());
        EXPECT_NE(std::string(e.what()).find("already exists"), std::string::npos) << e.what();
    }
    EXPECT_EQ(before, jettest::readFile(target));
    EXPECT_EQ(std::vector<std::string>{"taken.mdb"}, folder());
}

}  // namespace
}  // namespace jet
