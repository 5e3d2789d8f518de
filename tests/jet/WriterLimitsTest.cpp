// The writer at the edges of what the file system allows: a full file and a
// read-only file or folder each give a clear error and leave the file as it
// was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/jet/JetFixtures.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/Writer.h"
#include "tests/jet/journal/TempFolder.h"
#include "tests/jet/journal/Unprivileged.h"

namespace jet {
namespace {

using journal::test::runUnprivileged;
using journal::test::TempFolder;

// Each test starts from a file holding one table, Items, with 20 committed rows of a 500-byte memo
// and a primary key on ID; before_ keeps the file's bytes so a test can assert that a failed write
// left them untouched.
class WriterLimits : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("limits.mdb");
        auto db = createDatabase(path_);
        WriteTransaction tx(*db);
        tx.createTable(
            {"Items",
             {{"ID", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 100}, {"Body", ColumnType::Memo}},
             {{"PrimaryKey", {{"ID", true}}, true, true}}});
        for (int i = 0; i < 20; ++i)
            tx.insertRow("Items", {Value(), std::string("item") + std::to_string(i), std::string(500, 'b')});
        tx.commit();
        // The snapshot is taken after the commit, so it is the state every failing operation must
        // leave behind.
        before_ = jettest::readFile(path_);
    }

    // Unchanged means byte-for-byte equal to the snapshot and no leftover journal file beside it.
    void expectUnchanged() {
        EXPECT_EQ(before_, jettest::readFile(path_)) << "the file changed";
        EXPECT_FALSE(std::filesystem::exists(path_ + "-journal"));
    }

    // A row with a 3000-byte memo, so a handful of these outgrow the four spare pages the
    // full-file test allows.
    static std::vector<Value> bigRow(int i) {
        return {Value(), std::string("big") + std::to_string(i), std::string(3000, 'z')};
    }

    TempFolder dir_;
    std::string path_;
    std::vector<uint8_t> before_;
};

TEST_F(WriterLimits, FullFileRefusesTheWriteThatDoesNotFit) {
    // The limit leaves room for four 4096-byte pages past the current size: a 40960-byte file gets
    // a limit of 57344, far less than 100 rows of 3000 bytes need.
    const uint64_t limit = before_.size() + 4 * 4096;
    // Both passes start from the same bytes: the first rolls back, which expectUnchanged checks,
    // so the second sees the original file again.
    for (bool commitWhatFits : {false, true}) {
        SCOPED_TRACE(commitWhatFits ? "commit what fits" : "roll back");
        auto db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt, limit});
        WriteTransaction tx(*db);
        int inserted = 0;
        try {
            for (; inserted < 100; ++inserted) tx.insertRow("Items", bigRow(inserted));
            FAIL() << "100 rows of 3000 bytes fitted into 4 pages";
        } catch (const JetError& e) {
            EXPECT_EQ(JetErrc::FileFull, e.code()) << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(path_ + ": the database is full")) << e.what();
        }
        // The refused row left no trace in the transaction.
        EXPECT_EQ(size_t(20 + inserted), [&] {
            size_t n = 0;
            for (TableCursor c = db->scan("Items"); c.next();) ++n;
            return n;
        }());
        if (!commitWhatFits) {
            tx.rollback();
            expectUnchanged();
            continue;
        }
        // Writing the index out may itself need a page past the limit:
        // then the commit fails and nothing changes.
        try {
            tx.commit();
            EXPECT_LE(std::filesystem::file_size(path_), limit);
            CheckReport report = checkDatabase(*db);
            EXPECT_TRUE(report.ok()) << (report.problems.empty() ? "" : report.problems.front());
        } catch (const JetError& e) {
            EXPECT_EQ(JetErrc::FileFull, e.code()) << e.what();
            expectUnchanged();
        }
    }
}

TEST_F(WriterLimits, ReadOnlyFileOpensOnlyForReading) {
    ::chmod(path_.c_str(), 0444);
    // The lambda's result is 0 when every step behaves; each other number names the step that did
    // not.
    const int rc = runUnprivileged([&] {
        try {
            Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
            return 1;
        } catch (const JetError& e) {
            if (e.code() != JetErrc::ReadOnly) return 2;
            if (std::string(e.what()).find(path_) == std::string::npos) return 3;
        }
        auto db = Database::open(path_);
        // Opening read-only must still see all 20 rows.
        if (db->table("Items")->rowCount != 20) return 4;
        try {
            WriteTransaction tx(*db);
            return 5;
        } catch (const JetError& e) {
            return e.code() == JetErrc::ReadOnly ? 0 : 6;
        }
    });
    EXPECT_EQ(0, rc);
    expectUnchanged();
}

// The file stays writable but its folder does not, so a commit that needs to create the journal
// beside the file must fail, leave the transaction inactive and keep the table at 20 rows.
TEST_F(WriterLimits, ReadOnlyFolderFailsTheCommitAndChangesNothing) {
    ::chmod(path_.c_str(), 0666);
    ::chmod(dir_.path().c_str(), 0555);
    const int rc = runUnprivileged([&] {
        auto db = Database::open(path_, {OpenMode::ReadWrite, std::nullopt});
        WriteTransaction tx(*db);
        tx.insertRow("Items", bigRow(1));
        try {
            tx.commit();
            return 1;
        } catch (const JetError& e) {
            if (std::string(e.what()).find(path_) == std::string::npos) return 2;
            if (tx.active()) return 3;
        }
        return db->table("Items")->rowCount == 20 ? 0 : 4;
    });
    ::chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(0, rc);
    expectUnchanged();
}

}  // namespace
}  // namespace jet
