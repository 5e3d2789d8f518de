// The writing half against our reader and mdbtools: tables created, rows
// inserted, updated and deleted, indexes kept, refusals that change nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <filesystem>
#include <memory>
#include <string>

#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/IndexReader.h"
#include "jet/JetError.h"
#include "jet/write/Writer.h"
#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"
#include "jet/Bytes.h"
#include "jet/write/TdefWriter.h"
#include "jet/UsageMap.h"

namespace jet {
namespace {

using kavrotest::commandOutput;

class WriterTest : public ::testing::Test {
protected:
    // Each process gets its own directory from its pid, so test binaries running side by side do
    // not share files. The database path is removed first so createDatabase never meets a file
    // left by an earlier run.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("kavro-writer-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "w.mdb").string();
        std::filesystem::remove(path_);
    }
    // Every file a test leaves behind passes the integrity check.
    void TearDown() override {
        // Only tests that leave a file get checked. The file is opened read-only with password_,
        // so the file of the password test can be opened too.
        if (std::filesystem::exists(path_)) {
            auto db = Database::open(path_, {OpenMode::ReadOnly, password_});
            CheckReport report = checkDatabase(*db);
            for (const std::string& p : report.problems) ADD_FAILURE() << path_ << ": " << p;
        }
        // Removing the whole directory also removes any side files written next to the database.
        std::filesystem::remove_all(dir_);
    }

    // Seven columns in this order. Every row handed to insertRow or updateRow for People below
    // lists its values in the same order. PrimaryKey is built over ID, and AgeIdx over Age and
    // then Active.
    static TableSpec peopleSpec() {
        return {
            "People",
            {{"ID", ColumnType::Long, 0, true, false},
             {"Name", ColumnType::Text, 20},
             {"Age", ColumnType::Integer},
             {"Active", ColumnType::Boolean},
             {"Born", ColumnType::DateTime},
             {"Balance", ColumnType::Currency},
             {"Notes", ColumnType::Memo}},
            {{"PrimaryKey", {{"ID", true}}, true, true}, {"AgeIdx", {{"Age", false}, {"Active", true}}, false, false}}};
    }

    std::filesystem::path dir_;
    std::string path_;
    // Empty unless a test sets it. TearDown passes it when it reopens the file.
    std::optional<std::string> password_;
};

// Rows come back in cursor order. The tests index the result as if that were insertion order.
std::vector<std::vector<Value>> allRows(Database& db, const std::string& table) {
    std::vector<std::vector<Value>> rows;
    TableCursor c = db.scan(table);
    while (c.next()) rows.push_back(c.values());
    return rows;
}

TEST_F(WriterTest, CreatedTableRoundTripsThroughOurReaderAndMdbtools) {
    // Each ID is given as null, and the checks below expect 1 and 3 for the first and third rows,
    // so numbers are assigned as rows go in. The memos are 5 bytes, 5000 bytes and 3000 bytes.
    auto db = createDatabase(path_);
    {
        WriteTransaction tx(*db);
        tx.createTable(peopleSpec());
        std::string longNote(5000, 'x');
        tx.insertRow("People", {std::monostate{}, std::string("Ayşe"), int16_t(30), true, DateTime{45000.5},
                                Currency{123456}, std::string("short")});
        tx.insertRow("People", {std::monostate{}, std::string("Mehmet"), int16_t(41), false, std::monostate{},
                                std::monostate{}, longNote});
        tx.insertRow("People", {std::monostate{}, std::string("Zeynep"), std::monostate{}, true, std::monostate{},
                                Currency{-5000}, std::string(3000, 'y')});
        tx.commit();
    }
    // The writer is closed before the reopen, so everything below reads what reached the file.
    db.reset();
    auto back = Database::open(path_);
    auto rows = allRows(*back, "People");
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(Value(int32_t(1)), rows[0][0]);
    EXPECT_EQ(Value(std::string("Ayşe")), rows[0][1]);
    EXPECT_EQ(Value(std::string(5000, 'x')), rows[1][6]);
    EXPECT_EQ(Value(int32_t(3)), rows[2][0]);
    EXPECT_EQ(3u, back->table("People")->rowCount);
    // Three inserts advance both the row count and the last autonumber to 3.
    EXPECT_EQ(3u, back->table("People")->lastAutonumber);

    // stderr is merged into the output, so an mdb-json error shows up in the failure message
    // instead of an empty string.
    std::string json = commandOutput("mdb-json '" + path_ + "' People 2>&1");
    EXPECT_NE(std::string::npos, json.find("\"ID\":1,\"Name\":\"Ayşe\",\"Age\":30,\"Active\":1")) << json;
    EXPECT_NE(std::string::npos, json.find(std::string(5000, 'x'))) << json.substr(0, 300);
    EXPECT_NE(std::string::npos, json.find("\"Name\":\"Zeynep\"")) << json.substr(0, 300);
    std::string schema = commandOutput("mdb-schema '" + path_ + "' 2>&1");
    // mdb-schema has to report the declared length of 20 for the Text column.
    EXPECT_NE(std::string::npos, schema.find("[Name]\t\t\tText (20)")) << schema;
}

TEST_F(WriterTest, IndexesFollowInsertsUpdatesAndDeletes) {
    auto db = createDatabase(path_);
    std::vector<RowId> ids;
    {
        WriteTransaction tx(*db);
        tx.createTable(peopleSpec());
        // Ages cycle through 0..49 and Active alternates, so AgeIdx gets many duplicate key
        // prefixes.
        for (int i = 0; i < 600; ++i)
            ids.push_back(
                tx.insertRow("People", {std::monostate{}, std::string("n") + std::to_string(i), int16_t(i % 50),
                                        i % 2 == 0, std::monostate{}, std::monostate{}, std::monostate{}}));
        tx.commit();
    }
    {
        WriteTransaction tx(*db);
        // Deleting i = 0, 3, ..., 597 removes 200 rows. Updating i = 1, 4, ..., 598 rewrites 200
        // more. That leaves 400 rows. Each update changes Age and Active, so AgeIdx entries have
        // to move, not only be rewritten in place.
        for (int i = 0; i < 600; i += 3) tx.deleteRow("People", ids[size_t(i)]);
        for (int i = 1; i < 600; i += 3)
            tx.updateRow("People", ids[size_t(i)],
                         {std::monostate{}, std::string(20, 'g'), int16_t(7), true, DateTime{1.0}, Currency{1},
                          std::string(200, 'm')});
        tx.commit();
    }
    auto def = db->table("People");
    EXPECT_EQ(400u, def->rowCount);
    // For every index the entries must point at live rows and come in non-decreasing key order,
    // and there must be exactly 400 of them. A stale entry for a deleted row, or a leftover old
    // entry for an updated row, breaks one of these checks.
    for (const Index& x : def->indexes) {
        IndexReader reader(db->file(), db->layout(), *def, x);
        size_t n = 0;
        std::vector<uint8_t> previous;
        while (reader.next()) {
            ++n;
            auto row = db->readRow("People", reader.entry().row);
            ASSERT_TRUE(row.has_value()) << x.name << " entry " << n << " row " << reader.entry().row.page << ":"
                                         << int(reader.entry().row.row);
            // std::vector compares bytes lexicographically. The first entry is compared with an
            // empty vector, so it always passes.
            EXPECT_LE(previous, reader.entry().key);
            previous = reader.entry().key;
        }
        EXPECT_EQ(400u, n) << x.name;
    }
    std::string json = commandOutput("mdb-json '" + path_ + "' People 2>&1 | wc -l");
    // mdb-json prints one line per row, so wc -l must count 400.
    EXPECT_EQ("400\n", json);
}

TEST_F(WriterTest, RefusedWritesChangeNothing) {
    auto db = createDatabase(path_);
    {
        WriteTransaction tx(*db);
        tx.createTable(peopleSpec());
        // The ID is given explicitly as 5, so the first case below can collide with it on
        // PrimaryKey.
        tx.insertRow("People", {int32_t(5), std::string("a"), int16_t(1), true, std::monostate{}, std::monostate{},
                                std::monostate{}});
        tx.commit();
    }
    // Each case is a full People row together with the error code it must raise. 21 characters
    // exceed Text (20). An int32 in the Text column is the wrong type. 70000 in the Integer column
    // is above the int16 maximum of 32767.
    struct Case {
        const char* what;
        std::vector<Value> values;
        JetErrc code;
    } cases[] = {
        {"duplicate key",
         {int32_t(5), std::string("b"), int16_t(2), true, std::monostate{}, std::monostate{}, std::monostate{}},
         JetErrc::Constraint},
        {"text too long",
         {std::monostate{}, std::string(21, 'z'), int16_t(2), true, std::monostate{}, std::monostate{},
          std::monostate{}},
         JetErrc::Constraint},
        {"wrong type",
         {std::monostate{}, int32_t(3), int16_t(2), true, std::monostate{}, std::monostate{}, std::monostate{}},
         JetErrc::TypeMismatch},
        {"out of range",
         {std::monostate{}, std::string("c"), int32_t(70000), true, std::monostate{}, std::monostate{},
          std::monostate{}},
         JetErrc::Constraint},
    };
    // Every refusal happens inside its own transaction, which is then committed. The final count
    // of 1 shows a refused insert left nothing behind to commit.
    for (const Case& c : cases) {
        WriteTransaction tx(*db);
        try {
            tx.insertRow("People", c.values);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const JetError& e) {
            EXPECT_EQ(c.code, e.code()) << c.what << ": " << e.what();
            // The message has to name the table the write was aimed at.
            EXPECT_NE(std::string::npos, std::string(e.what()).find("People")) << e.what();
        }
        tx.commit();
    }
    EXPECT_EQ(1u, allRows(*db, "People").size());
    // After these commits no -journal file may remain beside the database.
    EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
}

TEST_F(WriterTest, RollbackAndDropTable) {
    auto db = createDatabase(path_);
    {
        WriteTransaction tx(*db);
        // This transaction is never committed. Leaving the scope destroys it, and the check after
        // the block expects the created table to be gone.
        tx.createTable(peopleSpec());
        tx.insertRow("People", {std::monostate{}, std::string("a"), int16_t(1), true, std::monostate{},
                                std::monostate{}, std::monostate{}});
        EXPECT_EQ(1u, allRows(*db, "People").size());  // own writes are visible before commit
    }
    EXPECT_TRUE(db->userTables().empty());
    {
        WriteTransaction tx(*db);
        tx.createTable(peopleSpec());
        tx.commit();
    }
    {
        WriteTransaction tx(*db);
        // The table was created as People and is dropped here by a lower-case name. The empty
        // table list afterwards shows the name lookup ignores case.
        tx.dropTable("people");
        tx.commit();
    }
    EXPECT_TRUE(db->userTables().empty());
    // mdb-tables -1 prints one name per line, so an empty string means no user tables are listed.
    EXPECT_EQ("", commandOutput("mdb-tables -1 '" + path_ + "'"));
}

TEST_F(WriterTest, ReadOnlyOpenRefusesToWrite) {
    // Set before the file exists, so TearDown can open the file with the same password.
    password_ = "s3cret";
    createDatabase(path_, {password_, 0x0409});
    auto db = Database::open(path_, {OpenMode::ReadOnly, std::string("s3cret")});
    try {
        // Opening the transaction itself must throw ReadOnly; no write is attempted.
        WriteTransaction tx(*db);
        ADD_FAILURE() << "a read-only database accepted a transaction";
    } catch (const JetError& e) {
        EXPECT_EQ(JetErrc::ReadOnly, e.code());
    }
    // A wrong password must fail at open.
    EXPECT_THROW(Database::open(path_, {OpenMode::ReadOnly, std::string("wrong")}), JetError);
}

}  // namespace
}  // namespace jet

namespace jet {
namespace {

// Pages whose bytes differ between two images of a file.
size_t pagesChanged(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // The page count comes from the larger image at 4096 bytes a page. A page present in only one
    // image counts as changed. For example, 10 pages against 12 pages counts pages 10 and 11, plus
    // any earlier page whose bytes differ. A partial page at the end is ignored by the integer
    // division.
    size_t changed = 0, pages = std::max(a.size(), b.size()) / 4096;
    for (size_t p = 0; p < pages; ++p) {
        size_t at = p * 4096;
        if (at + 4096 > a.size() || at + 4096 > b.size() || std::memcmp(&a[at], &b[at], 4096) != 0) ++changed;
    }
    return changed;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file into memory as raw bytes.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(WriterTest, LargeTablesPatchTheirIndexesCommitByCommit) {
    // Later the test expects a duplicate Code to be refused, so the Code index has to reject
    // repeats. Qty takes repeated values.
    TableSpec definition{"Stock",
                         {{"ID", ColumnType::Long, 0, true}, {"Code", ColumnType::Long}, {"Qty", ColumnType::Integer}},
                         {{"PrimaryKey", {{"ID", true}}, true, true},
                          {"Code", {{"Code", true}}, true, false},
                          {"Qty", {{"Qty", false}}, false, false}}};
    // This map models the table: it is updated in step with every insert, delete and move, and the
    // row count and line counts are checked against it at the end.
    std::map<int32_t, RowId> byCode;  // live rows by their unique code
    {
        auto db = createDatabase(path_);
        WriteTransaction tx(*db);
        tx.createTable(definition);
        // Even codes 0..5998 give 3000 rows and leave every odd code free.
        for (int32_t code = 0; code < 6000; code += 2)
            byCode[code] = tx.insertRow("Stock", {Value(), code, int16_t(code % 97)});
        tx.commit();
    }
    // Reopening read-write makes the later commits start from what is on disk.
    auto db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});

    // One row in the middle: only a handful of pages change, not the
    // hundreds the indexes of 3000 rows take.
    std::vector<uint8_t> before = fileBytes(path_);
    {
        WriteTransaction tx(*db);
        // 3001 is odd, so it is free, and it sorts among existing keys in the middle of every
        // index.
        byCode[3001] = tx.insertRow("Stock", {Value(), int32_t(3001), int16_t(5)});
        tx.commit();
    }
    EXPECT_LE(pagesChanged(before, fileBytes(path_)), 12u);

    // The fixed seed makes the sequence of operations the same on every run. Codes 0..7999 that
    // are free are inserted. A live code is deleted or moved with equal chance. A move goes to
    // code + 8000 + 0..999, so it leaves the original range.
    std::mt19937 rng(7);
    for (int commit = 0; commit < 40; ++commit) {
        WriteTransaction tx(*db);
        for (int op = 0; op < 25; ++op) {
            int32_t code = int32_t(rng() % 8000);
            auto it = byCode.find(code);
            if (it == byCode.end()) {
                byCode[code] = tx.insertRow("Stock", {Value(), code, int16_t(code % 89)});
            } else if (rng() % 2) {
                tx.deleteRow("Stock", it->second);
                byCode.erase(it);
            } else {
                int32_t moved = code + 8000 + int32_t(rng() % 1000);
                // If the target code is already live the move is skipped. The map and the table
                // stay in step either way.
                if (byCode.count(moved)) continue;
                tx.updateRow("Stock", it->second, {Value(), moved, int16_t(moved % 7)});
                byCode[moved] = it->second;
                byCode.erase(code);
            }
        }
        // Whole stretches of keys go, so leaves empty out.
        if (commit == 20)
            for (auto it = byCode.begin(); it != byCode.end() && it->first < 1500;) {
                tx.deleteRow("Stock", it->second);
                // erase returns the next iterator, so the loop walks on while removing every code
                // below 1500.
                it = byCode.erase(it);
            }
        // A key taken on disk, and one taken earlier in this transaction, are refused.
        int32_t taken = byCode.rbegin()->first;
        EXPECT_THROW(tx.insertRow("Stock", {Value(), taken, int16_t(1)}), JetError);
        // A key freed in this transaction may be used again at once.
        auto freed = byCode.begin();
        // The smallest code is deleted and reinserted in the same transaction. Its second insert
        // is then refused. The commit afterwards shows a refused insert leaves the transaction
        // usable.
        tx.deleteRow("Stock", freed->second);
        int32_t code = freed->first;
        byCode.erase(freed);
        byCode[code] = tx.insertRow("Stock", {Value(), code, int16_t(3)});
        EXPECT_THROW(tx.insertRow("Stock", {Value(), code, int16_t(4)}), JetError);
        tx.commit();
    }
    // After 40 commits the integrity check, the stored row count and mdb-json must all agree with
    // the model.
    CheckReport report = checkDatabase(*db);
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
    EXPECT_EQ(byCode.size(), db->table("Stock")->rowCount);
    std::string lines = commandOutput("mdb-json '" + path_ + "' Stock 2>&1 | wc -l");
    EXPECT_EQ(std::to_string(byCode.size()) + "\n", lines);
}

}  // namespace
}  // namespace jet

namespace jet {
namespace {

TEST_F(WriterTest, RewrittenAndDeletedLongValuesGiveTheirSpaceBack) {
    auto db = createDatabase(path_);
    RowId small, chained, doomed;
    {
        WriteTransaction tx(*db);
        // No indexes, so only row and long-value pages are involved. 3000 and 20000 bytes are
        // written in the first round, and the 20000-byte value is named chained.
        tx.createTable({"Notes", {{"ID", ColumnType::Long, 0, true}, {"Body", ColumnType::Memo}}, {}});
        small = tx.insertRow("Notes", {Value(), std::string(3000, 'a')});
        chained = tx.insertRow("Notes", {Value(), std::string(20000, 'b')});
        doomed = tx.insertRow("Notes", {Value(), std::string(9000, 'c')});
        tx.commit();
    }
    const auto start = std::filesystem::file_size(path_);
    // Each round rewrites both values with a new fill character and a length that cycles. Round 30
    // also deletes the 9000-byte value, so its pages should be freed as well.
    for (int round = 0; round < 60; ++round) {
        WriteTransaction tx(*db);
        char fill = char('d' + round % 20);
        tx.updateRow("Notes", small, {Value(), std::string(2500 + 10 * (round % 7), fill)});
        tx.updateRow("Notes", chained, {Value(), std::string(19000 + 100 * (round % 5), fill)});
        if (round == 30) tx.deleteRow("Notes", doomed);
        tx.commit();
    }
    // Sixty rewrites of 22 KB would take some 330 pages if nothing came back.
    EXPECT_LT(std::filesystem::file_size(path_), start + 40 * 4096);
    auto rows = allRows(*db, "Notes");
    ASSERT_EQ(2u, rows.size());
    // The last round is 59. The fill is 'd' + 19 = 'w', the small length is 2500 + 10*3 = 2530,
    // and the long length is 19000 + 100*4 = 19400.
    char last = char('d' + 59 % 20);
    EXPECT_EQ(Value(std::string(2500 + 10 * (59 % 7), last)), rows[0][1]);
    EXPECT_EQ(Value(std::string(19000 + 100 * (59 % 5), last)), rows[1][1]);
    std::string json = commandOutput("mdb-json '" + path_ + "' Notes 2>&1");
    // mdb-json must also read the final 19400-byte value intact.
    EXPECT_NE(std::string::npos, json.find(std::string(19000 + 100 * (59 % 5), last))) << json.substr(0, 200);
}

}  // namespace
}  // namespace jet

namespace jet {
namespace {

TEST_F(WriterTest, DeletedRowsLeaveRoomForNewOnes) {
    auto db = createDatabase(path_);
    std::vector<RowId> ids;
    {
        WriteTransaction tx(*db);
        tx.createTable({"Log",
                        {{"ID", ColumnType::Long, 0, true}, {"Line", ColumnType::Text, 200}},
                        {{"PrimaryKey", {{"ID", true}}, true, true}}});
        // 2000 rows of 150 characters give the baseline size held in full.
        for (int i = 0; i < 2000; ++i) ids.push_back(tx.insertRow("Log", {Value(), std::string(150, 'a')}));
        tx.commit();
    }
    const auto full = std::filesystem::file_size(path_);
    // Each round deletes every live row in one commit, then inserts 2000 new rows with fill 'b'
    // through 'e' in the next. So the space freed by one commit is there for the next one.
    for (int round = 0; round < 4; ++round) {
        {
            WriteTransaction tx(*db);
            for (RowId id : ids) tx.deleteRow("Log", id);
            tx.commit();
        }
        ids.clear();
        WriteTransaction tx(*db);
        for (int i = 0; i < 2000; ++i)
            ids.push_back(tx.insertRow("Log", {Value(), std::string(150, char('b' + round))}));
        tx.commit();
    }
    // Four more generations of 2000 rows fit (nearly) where the first was.
    EXPECT_LT(std::filesystem::file_size(path_), full + full / 4);
    // Only the last generation is left.
    EXPECT_EQ(2000u, allRows(*db, "Log").size());
}

}  // namespace
}  // namespace jet

namespace jet {
namespace {

TEST_F(WriterTest, DroppedTablesGiveTheirPagesBack) {
    auto db = createDatabase(path_);
    // Each call creates one table with a primary key and fills it with 3000 rows of 150
    // characters, all in one transaction.
    auto fill = [&](const std::string& name) {
        WriteTransaction tx(*db);
        tx.createTable({name,
                        {{"ID", ColumnType::Long, 0, true}, {"Line", ColumnType::Text, 200}},
                        {{"PrimaryKey", {{"ID", true}}, true, true}}});
        for (int i = 0; i < 3000; ++i) tx.insertRow(name, {Value(), std::string(150, 'x')});
        tx.commit();
    };
    fill("Eski");
    const auto full = std::filesystem::file_size(path_);
    {
        WriteTransaction tx(*db);
        tx.dropTable("Eski");
        tx.commit();
    }
    // The next transaction finds the freed pages through the global usage map.
    db.reset();
    db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
    fill("Yeni");
    // Reusing the freed pages keeps growth under a tenth of the size after the first fill.
    EXPECT_LT(std::filesystem::file_size(path_), full + full / 10);
    EXPECT_EQ(3000u, allRows(*db, "Yeni").size());
    // The catalog must list only the new table. Both its listing and its 3000 rows must show in
    // mdb-json.
    EXPECT_EQ("Yeni\n", commandOutput("mdb-tables -1 '" + path_ + "'"));
    EXPECT_EQ("3000\n", commandOutput("mdb-json '" + path_ + "' Yeni 2>&1 | wc -l"));
}

// Long-value pages of a dropped table are taken again, while a page it
// shared with a table that stays keeps that table's values.
TEST_F(WriterTest, DroppedTablesGiveTheirLongValuePagesBack) {
    auto db = createDatabase(path_);
    // Builds text from numbers derived from i and k, so every row differs and no value is a run of
    // one character. The loop stops once the length is reached, so the text can overshoot by up to
    // one number and its ';'. Negative i gives different text for the kept table.
    auto memo = [](int i, size_t length) {
        std::string text;
        for (size_t k = 0; text.size() < length; ++k) text += std::to_string(i * 7919 + int(k) * 104729) + ";";
        return text;
    };
    // With withKept, a Kalan row goes in after every tenth row: i = 0, 10, ..., 290, which is 30
    // rows. Its memos are written in the same transaction as the other table's, so pages may be
    // shared between the two tables.
    auto fill = [&](const std::string& name, bool withKept) {
        WriteTransaction tx(*db);
        tx.createTable({name, {{"ID", ColumnType::Long, 0, true}, {"Body", ColumnType::Memo}}, {}});
        if (withKept) tx.createTable({"Kalan", {{"ID", ColumnType::Long, 0, true}, {"Body", ColumnType::Memo}}, {}});
        for (int i = 0; i < 300; ++i) {
            tx.insertRow(name, {Value(), memo(i, 1500 + size_t(i % 5) * 900)});
            if (withKept && i % 10 == 0) tx.insertRow("Kalan", {Value(), memo(-i, 600)});
        }
        tx.commit();
    };
    fill("Notlar", true);
    // Snapshot taken before the drop. The kept table must still match it after the drop and after
    // the space is reused.
    const auto kept = allRows(*db, "Kalan");
    const auto full = std::filesystem::file_size(path_);
    {
        WriteTransaction tx(*db);
        tx.dropTable("Notlar");
        tx.commit();
    }
    EXPECT_EQ(kept, allRows(*db, "Kalan"));
    db.reset();
    db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
    fill("Yeni", false);
    // The second fill has to fit mostly into the pages the dropped table left.
    EXPECT_LT(std::filesystem::file_size(path_), full + full / 10);
    EXPECT_EQ(kept, allRows(*db, "Kalan"));
    EXPECT_EQ(300u, allRows(*db, "Yeni").size());
    // 30 Kalan rows, one mdb-json line each.
    EXPECT_EQ("30\n", commandOutput("mdb-json '" + path_ + "' Kalan | wc -l"));
}

TEST_F(WriterTest, AnAutonumberStaysWithItsRow) {
    auto db = createDatabase(path_);
    RowId first;
    {
        WriteTransaction tx(*db);
        tx.createTable({"T",
                        {{"ID", ColumnType::Long, 0, true}, {"V", ColumnType::Long}},
                        {{"PrimaryKey", {{"ID", true}}, true, true}}});
        first = tx.insertRow("T", {Value(), int32_t(1)});
        tx.insertRow("T", {Value(), int32_t(2)});
        tx.commit();
    }
    {
        WriteTransaction tx(*db);
        try {
            // Giving the row a different number than its own must fail with Constraint, and the
            // message has to name the column in quotes.
            tx.updateRow("T", first, {int32_t(3), int32_t(10)});
            ADD_FAILURE() << "a changed autonumber was accepted";
        } catch (const JetError& e) {
            EXPECT_EQ(JetErrc::Constraint, e.code());
            EXPECT_NE(std::string::npos, std::string(e.what()).find("'ID'")) << e.what();
        }
        tx.updateRow("T", first, {int32_t(1), int32_t(11)});  // the same number
        tx.updateRow("T", first, {Value(), int32_t(12)});     // null keeps it
        // The expected rows below give this row ID 3. So the refused attempt to set 3 used up no
        // number.
        tx.insertRow("T", {Value(), int32_t(3)});
        tx.commit();
    }
    // Row 1 keeps ID 1 with its last value 12. Row 2 is untouched.
    const std::vector<std::vector<Value>> want{
        {int32_t(1), int32_t(12)}, {int32_t(2), int32_t(2)}, {int32_t(3), int32_t(3)}};
    EXPECT_EQ(want, allRows(*db, "T"));
    EXPECT_EQ("3\n", commandOutput("mdb-json '" + path_ + "' T | wc -l"));
}

// Where the real-index entries of a one-page Jet 4 definition start.
size_t realIndexEntriesAt(const uint8_t* def) {
    // Two counts are read from the definition. A fixed-size block is skipped for each real index
    // and for each column, then each column name, stored as a 16-bit length followed by that many
    // bytes. For example, names of 4 and 6 bytes move the offset by 6 and 8.
    const size_t columns = get16(def + 45), reals = get32(def + 51);
    size_t at = 63 + 12 * reals + 25 * columns;
    for (size_t i = 0; i < columns; ++i) at += 2 + get16(def + at);
    return at;
}

TEST_F(WriterTest, IndexesThatIgnoreNullsLeaveOutOnlyRowsWhoseKeyIsAllNull) {
    // Tables made here, then their index marked IgnoreNulls as Access marks it.
    auto db = createDatabase(path_);
    // Both tables get the same columns and index. One has few rows and one has many.
    const std::map<std::string, int> sizes{{"Small", 12}, {"Large", 1200}};  // laid out whole, patched
    std::map<std::string, std::vector<RowId>> ids;
    {
        WriteTransaction tx(*db);
        for (const auto& [name, rows] : sizes) {
            tx.createTable({name,
                            {{"ID", ColumnType::Long, 0, true}, {"V", ColumnType::Long}, {"W", ColumnType::Text, 10}},
                            {{"VW", {{"V", true}, {"W", true}}, false, false}}});
            for (int i = 0; i < rows; ++i)
                ids[name].push_back(
                    tx.insertRow(name, {Value(), int32_t(i), std::string("w") + std::to_string(i % 7)}));
        }
        tx.commit();
    }
    std::map<std::string, uint32_t> tdefPages;
    // The definition pages are taken before the database closes, because the edits below go to the
    // raw file.
    for (const auto& [name, rows] : sizes) tdefPages[name] = db->catalog().findTable(name)->tdefPage();
    db.reset();
    {
        // For each table, a flag bit is set in two bytes of the first real-index entry. The whole
        // image is then written back. The assertion after reopening checks the reader now reports
        // ignoreNulls.
        std::vector<uint8_t> bytes = jettest::readFile(path_);
        for (const auto& [name, page] : tdefPages) {
            uint8_t* def = bytes.data() + size_t(page) * 4096;
            uint8_t* entry = def + realIndexEntriesAt(def);
            entry[42] |= 0x02;
            entry[46] |= 0x02;
        }
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
    }
    db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
    for (const auto& [name, rows] : sizes) {
        // Stops if the edit did not take effect, because the counts below assume it did.
        ASSERT_TRUE(db->table(name)->realIndexes[0].ignoreNulls()) << name;
        {
            WriteTransaction tx(*db);
            // Both inserts have one null column and one value, so neither key is all null and both
            // get index entries.
            tx.insertRow(name, {Value(), Value(), std::string("a")});                   // null V
            tx.insertRow(name, {Value(), int32_t(-1), Value()});                        // null W
            tx.updateRow(name, ids[name][0], {Value(), Value(), std::string("b")});     // to a null key
            tx.updateRow(name, ids[name][1], {Value(), int32_t(5), std::string("c")});  // keyed still
            tx.deleteRow(name, ids[name][2]);
            tx.commit();
        }
        {
            WriteTransaction tx(*db);
            tx.updateRow(name, ids[name][0], {Value(), int32_t(7), std::string("d")});  // from a null key
            // After these commits there are rows + 2 rows: two inserts, one delete and one more
            // insert. Only this last row has an all-null key.
            tx.insertRow(name, {Value(), Value(), Value()});                            // an all-null key
            tx.commit();
        }
        auto def = db->table(name);
        // Walks the VW index of the reopened table and counts its entries.
        IndexReader reader(db->file(), db->layout(), *def, def->indexes[0]);
        size_t entries = 0;
        while (reader.next()) ++entries;
        EXPECT_EQ(size_t(rows + 1), entries) << name;  // every row but the one whose key is all null
        // mdb-json still lists every row, including the one with no index entry.
        EXPECT_EQ(std::to_string(rows + 2) + "\n", commandOutput("mdb-json '" + path_ + "' " + name + " | wc -l"));
    }
    // Both tables must pass the integrity check after the edits to their definition pages.
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
}

TEST_F(WriterTest, TablesWrittenTogetherShareNoLongValuePage) {
    auto db = createDatabase(path_);
    // The two tables each have a Memo column and an Ole column.
    const std::vector<std::string> tables{"Notlar", "Belgeler"};
    {
        WriteTransaction tx(*db);
        for (const std::string& name : tables)
            tx.createTable(
                {name, {{"ID", ColumnType::Long, 0, true}, {"Body", ColumnType::Memo}, {"Blob", ColumnType::Ole}}, {}});
        // Rows alternate between the two tables within one transaction, so their long values are
        // written interleaved. Text lengths grow from 300 by 37 per row.
        for (int i = 0; i < 40; ++i)
            for (const std::string& name : tables) {
                std::string text;
                while (text.size() < 300 + size_t(i) * 37) text += std::to_string(i * 7919 + int(text.size())) + name;
                tx.insertRow(name, {Value(), text, Bytes(text.begin(), text.end())});
            }
        tx.commit();
    }
    std::map<uint32_t, std::string> owners;
    // The scope is held while raw pages and usage maps are read below.
    Database::ReadScope scope(*db);
    for (const std::string& name : tables) {
        auto def = db->table(name);
        Page page = db->file().page(def->tdefPage);
        // The message treats a zero u32 at offset 4 as marking a definition that fits on one page.
        ASSERT_EQ(0u, page.u32(4)) << "a one-page definition";
        const std::vector<uint8_t> bytes(page.data(), page.data() + page.size());
        size_t listed = 0;
        // Every page listed in any long-value usage map is recorded under the first table that
        // lists it. If a second table lists the same page, the test fails.
        for (const LongValueMaps& m : readLongValueMaps(bytes, *def))
            for (uint32_t p : readUsageMap(db->file(), db->layout(), RowId::fromPointer(m.usedPages), name)) {
                ++listed;
                auto [it, fresh] = owners.emplace(p, name);
                EXPECT_TRUE(fresh || it->second == name)
                    << "page " << p << " holds values of " << it->second << " and " << name;
            }
        // More than two pages must be listed, so an empty or nearly empty map cannot pass the
        // sharing check.
        EXPECT_GT(listed, 2u) << name;
    }
}

}  // namespace
}  // namespace jet
