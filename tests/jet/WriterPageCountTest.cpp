// What a small transaction costs in pages, counted by the pager: on a large
// table it reads a number of pages bounded by the depth of its indexes, and
// writes exactly the pages whose bytes change. And the tables a Database
// keeps from one commit to the next follow commits made by other handles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/jet/JetFixtures.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace jet {
namespace {

constexpr int64_t kRows = 200000;
constexpr uint64_t kMostReads = 64;

std::string codeOf(int64_t i) {
    return "Item " + std::to_string((i * 7919) % 1000003);
}

std::vector<Value> rowOf(int64_t i) {
    return {Value(), codeOf(i), int32_t(i % 1000), Currency{i * 125}};
}

TableSpec movementsSpec() {
    return {"Movements",
            {{"ID", ColumnType::Long, 0, true},
             {"Code", ColumnType::Text, 30},
             {"Qty", ColumnType::Long},
             {"Amount", ColumnType::Currency}},
            {{"PrimaryKey", {{"ID", true}}, true, true}, {"CodeIdx", {{"Code", true}}, false, false}}};
}

class WriterPageCountTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::filesystem::temp_directory_path() / ("kavro-pagecount-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "large.mdb").string();
        createMovements(path_, kRows);
    }
    // A new file whose Movements table holds rows 0 to rows-1, written in one transaction.
    static std::unique_ptr<Database> createMovements(const std::string& path, int64_t rows) {
        auto db = createDatabase(path);
        WriteTransaction tx(*db);
        tx.createTable(movementsSpec());
        for (int64_t i = 0; i < rows; ++i) tx.insertRow("Movements", rowOf(i));
        tx.commit();
        return db;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

    static std::unique_ptr<Database> openForWriting(const std::string& path) {
        return Database::open(path, {OpenMode::ReadWrite, std::nullopt});
    }
    static RowId rowIdOf(Database& db, int64_t n) {
        Database::ReadScope scope(db);
        TableCursor c = db.scan("Movements");
        for (int64_t i = 0; i <= n; ++i) EXPECT_TRUE(c.next());
        return c.rowId();
    }
    // Pages whose bytes differ between two images of the file (appended ones included).
    static uint64_t pagesChanged(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after) {
        const size_t pageSize = 4096;
        uint64_t changed = 0;
        for (size_t at = 0; at < after.size(); at += pageSize)
            if (at >= before.size() ||
                !std::equal(after.begin() + long(at), after.begin() + long(at + pageSize), before.begin() + long(at)))
                ++changed;
        return changed;
    }

    // The checker finds no fault, and every index and data page in use is
    // one its map lists: maps patched bit by bit must list what a map
    // written whole would.
    static void expectSoundWithExactMaps(const std::string& path) {
        auto check = Database::open(path);
        const CheckReport report = checkDatabase(*check);
        for (const std::string& p : report.problems) ADD_FAILURE() << p;
        for (const std::string& n : report.notes) EXPECT_EQ(n.find("no index uses"), std::string::npos) << n;
        for (const std::string& n : report.notes) EXPECT_EQ(n.find("emptied data pages"), std::string::npos) << n;
    }

    static inline std::filesystem::path dir_;
    static inline std::string path_;
};

TEST_F(WriterPageCountTest, SmallTransactionsReadByIndexDepthAndWriteWhatChanges) {
    auto db = openForWriting(path_);
    const RowId first = rowIdOf(*db, 0), middle = rowIdOf(*db, kRows / 2);
    struct Case {
        const char* what;
        std::function<void(WriteTransaction&, int)> work;
    };
    const std::vector<Case> cases{
        {"insert and update",
         [&](WriteTransaction& tx, int k) {
             tx.insertRow("Movements", rowOf(kRows + k));
             tx.updateRow("Movements", first,
                          {Value(), std::string("Moved ") + std::to_string(k), int32_t(k), Currency{int64_t(k)}});
         }},
        {"update in the middle of both indexes",
         [&](WriteTransaction& tx, int k) {
             tx.updateRow("Movements", middle,
                          {Value(), codeOf(kRows / 2) + "x" + std::to_string(k), int32_t(k), Currency{int64_t(k)}});
         }},
        {"insert and delete",
         [&](WriteTransaction& tx, int k) {
             RowId added = tx.insertRow("Movements", rowOf(kRows + 100 + k));
             tx.deleteRow("Movements", added);
             tx.insertRow("Movements", rowOf(kRows + 200 + k));
         }},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (round == 0 ? ", first after opening" : ", again"));
            if (round == 0) {
                // Cold: a freshly opened file, nothing of the table cached.
                db.reset();
                db = openForWriting(path_);
            }
            const std::vector<uint8_t> before = jettest::readFile(path_);
            db->file().resetCounts();
            WriteTransaction tx(*db);
            c.work(tx, round);
            tx.commit();
            const PageCounts counts = db->file().counts();
            const std::vector<uint8_t> after = jettest::readFile(path_);
            const uint64_t changed = pagesChanged(before, after);
            EXPECT_LE(counts.totalReads(), kMostReads) << counts.describe();
            EXPECT_GT(changed, 0u);
            EXPECT_EQ(counts.totalWrites() - counts.written(PageKind::Journal), changed) << counts.describe();
            EXPECT_LE(counts.written(PageKind::Journal), changed) << counts.describe();
        }
    }
    db.reset();
    expectSoundWithExactMaps(path_);
}

TEST_F(WriterPageCountTest, TableThatGrowsLargeOnOneHandleIsPatchedFromThen) {
    // Read while small, a table's indexes are laid out whole at each
    // commit; once the handle's own commits make it large, a small
    // transaction must patch them as it would after opening the file.
    const std::string path = (dir_ / "grown.mdb").string();
    auto db = createMovements(path, 10);
    {
        WriteTransaction tx(*db);
        for (int64_t i = 10; i < 20000; ++i) tx.insertRow("Movements", rowOf(i));
        tx.commit();
    }
    db->file().resetCounts();
    {
        WriteTransaction tx(*db);
        tx.insertRow("Movements", rowOf(kRows));
        tx.commit();
    }
    const PageCounts counts = db->file().counts();
    EXPECT_LE(counts.written(PageKind::Index), 6u) << counts.describe();
    db.reset();
    expectSoundWithExactMaps(path);
}

TEST_F(WriterPageCountTest, KeptTablesFollowCommitsOfAnotherHandle) {
    const std::string path = (dir_ / "shared.mdb").string();
    createMovements(path, 3000);
    auto a = openForWriting(path), b = openForWriting(path);
    // Each handle commits in turn, each time after the other: a handle that
    // wrote from what it kept of its own last commit would lose the other's
    // rows, pages or index entries.
    for (int k = 0; k < 6; ++k) {
        Database& db = k % 2 ? *b : *a;
        WriteTransaction tx(db);
        for (int i = 0; i < 150; ++i) tx.insertRow("Movements", rowOf(10000 + k * 1000 + i));
        tx.commit();
    }
    // Deleting a run of rows empties whole leaves of both indexes: the
    // patched trees drop them and link their neighbours to each other.
    std::vector<RowId> run;
    {
        Database::ReadScope scope(*b);
        TableCursor c = b->scan("Movements");
        while (run.size() < 1500 && c.next()) run.push_back(c.rowId());
    }
    {
        WriteTransaction tx(*b);
        for (RowId row : run) tx.deleteRow("Movements", row);
        tx.commit();
    }
    {
        WriteTransaction tx(*a);
        for (int i = 0; i < 150; ++i) tx.insertRow("Movements", rowOf(20000 + i));
        tx.commit();
    }
    a.reset();
    b.reset();
    expectSoundWithExactMaps(path);
    auto check = Database::open(path);
    Database::ReadScope scope(*check);
    TableCursor c = check->scan("Movements");
    int64_t rows = 0;
    while (c.next()) ++rows;
    EXPECT_EQ(rows, 3000 + 6 * 150 - 1500 + 150);
}

}  // namespace
}  // namespace jet
