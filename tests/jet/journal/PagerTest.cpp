// Commit, rollback and the failures a commit must survive unchanged: bad
// calls, the size limit, a full disk, a read-only file or folder, a busy lock.
#include "jet/journal/JournalError.h"
#include "jet/journal/JournalFile.h"
#include "jet/journal/Pager.h"
#include "tests/jet/journal/TempFolder.h"
#include "tests/jet/journal/Unprivileged.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace jet::journal;
using jet::journal::test::runUnprivileged;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kPage = 2048;

std::vector<uint8_t> page(char fill) {
    return test::filledPage(kPage, fill);
}

std::string slurp(const std::string& path) {
    return test::readWholeFile(path);
}

PagerOptions options(uint64_t maxFileSize = kJetMaxFileSize) {
    return PagerOptions{.pageSize = kPage, .maxFileSize = maxFileSize, .lockTimeout = 100ms};
}

// A file of pages filled with 'A', 'B', ... made through the pager itself.
void makeFile(const std::string& path, int pages) {
    Pager pager(path, PagerOptions{.pageSize = kPage, .mode = OpenMode::CreateNew});
    Transaction txn(pager);
    for (int i = 0; i < pages; ++i) pager.appendPage(page(static_cast<char>('A' + i)));
    txn.commit();
}

JournalErrc codeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const JournalError& e) {
        return e.code();
    }
    ADD_FAILURE() << "no JournalError";
    return JournalErrc::Io;
}

class PagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeFile(db, 4);
        before = slurp(db);
    }

    void expectUnchanged() {
        EXPECT_EQ(slurp(db), before);
        EXPECT_FALSE(fileExists(journalPathFor(db)));
    }

    test::TempFolder dir;
    std::string db = dir.file("data.mdb");
    std::string before;
};

TEST_F(PagerTest, CommitIsInvisibleToReadersUntilDone) {
    Pager writer(db, options());
    Pager reader(db, options());
    writer.begin();
    writer.writePage(1, page('x'));
    EXPECT_EQ(writer.appendPage(page('y')), 4u);
    EXPECT_EQ(writer.pageCount(), 5u);
    EXPECT_EQ(writer.readPage(1), page('x'));
    {
        ReadLock lock(reader);
        EXPECT_EQ(reader.pageCount(), 4u);
        EXPECT_EQ(reader.readPage(1), page('B'));
    }
    writer.commit();
    EXPECT_EQ(writer.lockMode(), LockMode::None);
    EXPECT_FALSE(fileExists(writer.journalPath()));

    ReadLock lock(reader);
    EXPECT_EQ(reader.pageCount(), 5u);
    EXPECT_EQ(reader.readPage(1), page('x'));
    EXPECT_EQ(reader.readPage(4), page('y'));
    EXPECT_EQ(reader.readPage(0), page('A'));
}

// What runs at the end of a commit sees the new pages while every other
// pager is still locked out; it runs once, and also for an empty commit.
TEST_F(PagerTest, TheCommitHookRunsWhileTheCommitHoldsTheLock) {
    Pager writer(db, options());
    Pager other(db, options());
    int runs = 0;
    writer.begin();
    writer.writePage(1, page('x'));
    writer.commit([&] {
        ++runs;
        EXPECT_EQ(slurp(db).substr(kPage, 1), "x");
        EXPECT_EQ(codeOf([&] { other.beginRead(); }), JournalErrc::Locked);
    });
    EXPECT_EQ(runs, 1);
    other.beginRead();
    other.endRead();
    writer.begin();
    writer.commit([&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST_F(PagerTest, RollbackAndDestructionDropChanges) {
    {
        Pager pager(db, options());
        pager.begin();
        pager.writePage(0, page('z'));
        pager.appendPage(page('z'));
        pager.rollback();
        EXPECT_FALSE(pager.inTransaction());
        EXPECT_EQ(pager.lockMode(), LockMode::None);
        Transaction abandoned(pager);
        pager.writePage(2, page('z'));
    }
    expectUnchanged();
}

TEST_F(PagerTest, WriteUnderReadLockKeepsReadLockAfterCommit) {
    Pager pager(db, options());
    ReadLock lock(pager);
    pager.begin();
    pager.writePage(3, page('q'));
    pager.commit();
    EXPECT_EQ(pager.lockMode(), LockMode::Shared);
    EXPECT_EQ(pager.readPage(3), page('q'));
}

TEST_F(PagerTest, BadCallsAreRefused) {
    Pager pager(db, options());
    EXPECT_EQ(codeOf([&] { pager.readPage(0); }), JournalErrc::BadUse);
    EXPECT_EQ(codeOf([&] { pager.writePage(0, page('a')); }), JournalErrc::BadUse);
    EXPECT_EQ(codeOf([&] { pager.commit(); }), JournalErrc::BadUse);
    pager.begin();
    EXPECT_EQ(codeOf([&] { pager.begin(); }), JournalErrc::BadUse);
    EXPECT_EQ(codeOf([&] { pager.writePage(1, std::vector<uint8_t>(kPage - 1)); }), JournalErrc::BadPage);
    EXPECT_EQ(codeOf([&] { pager.writePage(5, page('a')); }), JournalErrc::BadPage);  // leaves a gap
    EXPECT_EQ(codeOf([&] { pager.readPage(4); }), JournalErrc::BadPage);
    pager.rollback();
    EXPECT_EQ(codeOf([&] { Pager bad(db, PagerOptions{.pageSize = 1000}); }), JournalErrc::BadUse);
    EXPECT_EQ(codeOf([&] { Pager again(db, PagerOptions{.pageSize = kPage, .mode = OpenMode::CreateNew}); }),
              JournalErrc::Io);
    EXPECT_EQ(codeOf([&] { Pager missing(dir.file("none.mdb"), options()); }), JournalErrc::Io);
    expectUnchanged();
}

TEST_F(PagerTest, CommitPastSizeLimitChangesNothing) {
    Pager pager(db, options(5 * kPage));
    pager.begin();
    pager.writePage(0, page('n'));
    pager.appendPage(page('n'));
    pager.appendPage(page('n'));
    try {
        pager.commit();
        FAIL() << "commit past the limit succeeded";
    } catch (const JournalError& e) {
        EXPECT_EQ(e.code(), JournalErrc::FileTooLarge);
        EXPECT_NE(std::string(e.what()).find("past its limit of 10240 bytes"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(pager.inTransaction());
    expectUnchanged();

    // Up to the limit is fine.
    pager.begin();
    pager.appendPage(page('n'));
    pager.commit();
    EXPECT_EQ(slurp(db).size(), 5u * kPage);
}

TEST_F(PagerTest, AnotherWriterTimesOutWithClearError) {
    Pager first(db, options());
    Pager second(db, options());
    first.begin();
    try {
        second.begin();
        FAIL();
    } catch (const JournalError& e) {
        EXPECT_EQ(e.code(), JournalErrc::Locked);
        EXPECT_NE(std::string(e.what()).find("is locked by another writer"), std::string::npos) << e.what();
    }
    first.rollback();
    second.begin();
}

// Sets a file-size limit on this process for the scope, so writes past it
// fail with EFBIG the way a full disk fails them.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(PagerTest, DiskFullWhileWritingPagesRestoresTheFile) {
    Pager pager(db, options());
    pager.begin();
    for (uint32_t n = 0; n < 4; ++n) pager.writePage(n, page('w'));
    for (int i = 0; i < 4; ++i) pager.appendPage(page('w'));
    {
        // Room for the journal (4 pages) and for overwriting, not for growing.
        FileSizeLimit limit(6 * kPage);
        try {
            pager.commit();
            FAIL() << "commit succeeded on a full disk";
        } catch (const JournalError& e) {
            EXPECT_EQ(e.code(), JournalErrc::Io);
            EXPECT_NE(std::string(e.what()).find("rolled back, the file is unchanged"), std::string::npos) << e.what();
        }
    }
    expectUnchanged();
}

TEST_F(PagerTest, DiskFullWhileWritingJournalChangesNothing) {
    Pager pager(db, options());
    pager.begin();
    for (uint32_t n = 0; n < 4; ++n) pager.writePage(n, page('w'));
    {
        FileSizeLimit limit(2 * kPage);
        try {
            pager.commit();
            FAIL() << "commit succeeded without room for its journal";
        } catch (const JournalError& e) {
            EXPECT_NE(std::string(e.what()).find("nothing was written"), std::string::npos) << e.what();
        }
    }
    expectUnchanged();
}

TEST_F(PagerTest, ReadOnlyFileIsRefusedAndStillReadable) {
    ::chmod(db.c_str(), 0444);
    const int rc = runUnprivileged([&] {
        try {
            Pager pager(db, options());
            return 1;
        } catch (const JournalError& e) {
            if (e.code() != JournalErrc::ReadOnly) return 2;
            if (std::string(e.what()).find("cannot be opened for writing") == std::string::npos) return 3;
        }
        Pager reader(db, PagerOptions{.pageSize = kPage, .mode = OpenMode::ReadOnly});
        ReadLock lock(reader);
        if (reader.readPage(2) != page('C')) return 4;
        try {
            reader.begin();
            return 5;
        } catch (const JournalError& e) {
            return e.code() == JournalErrc::ReadOnly ? 0 : 6;
        }
    });
    EXPECT_EQ(rc, 0);
    expectUnchanged();
}

TEST_F(PagerTest, ReadOnlyFolderFailsCommitAndChangesNothing) {
    ::chmod(db.c_str(), 0666);
    ::chmod(dir.path().c_str(), 0555);
    const int rc = runUnprivileged([&] {
        Pager pager(db, options());
        pager.begin();
        pager.writePage(1, page('r'));
        try {
            pager.commit();
            return 1;
        } catch (const JournalError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return e.code() == JournalErrc::ReadOnly ? 0 : 2;
        }
    });
    ::chmod(dir.path().c_str(), 0777);
    EXPECT_EQ(rc, 0);
    expectUnchanged();
}

}  // namespace
