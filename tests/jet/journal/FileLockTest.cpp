// Lock modes between handles of one process (OFD locks behave between
// handles as between processes) and across a real process boundary.
#include "jet/journal/FileLock.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/PosixFile.h"
#include "tests/jet/journal/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace jet::journal;
using namespace std::chrono_literals;

namespace {

struct Handle {
    PosixFile file;
    FileLock lock;
    Handle(const std::string& path, std::chrono::milliseconds timeout = 50ms)
        : file(path, O_RDWR | O_CREAT), lock(file.fd(), path, timeout) {}
};

class FileLockTest : public ::testing::Test {
protected:
    test::TempFolder dir;
    std::string db = dir.file("db.mdb");
};

// Whether handle B can take `second` while handle A holds `first`.
TEST_F(FileLockTest, CompatibilityOfModes) {
    struct Case {
        LockMode first, second;
        bool compatible;
    };
    const Case cases[] = {
        {LockMode::Shared, LockMode::Shared, true},       {LockMode::Shared, LockMode::Reserved, true},
        {LockMode::Reserved, LockMode::Shared, true},     {LockMode::Reserved, LockMode::Reserved, false},
        {LockMode::Shared, LockMode::Exclusive, false},   {LockMode::Exclusive, LockMode::Shared, false},
        {LockMode::Exclusive, LockMode::Reserved, false},
    };
    for (const auto& c : cases) {
        Handle a(db), b(db);
        a.lock.lock(c.first);
        EXPECT_EQ(b.lock.tryLock(c.second), c.compatible)
            << lockModeName(c.first) << " then " << lockModeName(c.second);
        EXPECT_EQ(b.lock.mode(), c.compatible ? c.second : LockMode::None);
    }
}

TEST_F(FileLockTest, WaitEndsWithClearErrorAfterTimeout) {
    Handle writer(db), other(db, 150ms);
    writer.lock.lock(LockMode::Reserved);
    const auto start = std::chrono::steady_clock::now();
    try {
        other.lock.lock(LockMode::Reserved);
        FAIL() << "second writer got the lock";
    } catch (const JournalError& e) {
        EXPECT_EQ(e.code(), JournalErrc::Locked);
        EXPECT_NE(std::string(e.what()).find("database file " + db + " is locked by another writer"), std::string::npos)
            << e.what();
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 2s);
    EXPECT_EQ(other.lock.mode(), LockMode::None);
}

TEST_F(FileLockTest, ExclusiveWaitsForReadersAndKeepsNewOnesOut) {
    Handle reader(db), writer(db, 5s), late(db, 5s);
    reader.lock.lock(LockMode::Shared);
    writer.lock.lock(LockMode::Reserved);

    std::thread committer([&] { writer.lock.lock(LockMode::Exclusive); });
    std::this_thread::sleep_for(100ms);
    // The writer now holds the pending byte: a new reader must wait.
    EXPECT_FALSE(late.lock.tryLock(LockMode::Shared));
    reader.lock.unlock();
    committer.join();
    EXPECT_EQ(writer.lock.mode(), LockMode::Exclusive);
    EXPECT_FALSE(late.lock.tryLock(LockMode::Shared));

    writer.lock.unlock(LockMode::Reserved);
    EXPECT_TRUE(late.lock.tryLock(LockMode::Shared));
}

TEST_F(FileLockTest, ExclusiveTimesOutWhileReaderStays) {
    Handle reader(db), writer(db, 100ms), late(db);
    reader.lock.lock(LockMode::Shared);
    writer.lock.lock(LockMode::Reserved);
    try {
        writer.lock.lock(LockMode::Exclusive);
        FAIL();
    } catch (const JournalError& e) {
        EXPECT_EQ(e.code(), JournalErrc::Locked);
        EXPECT_NE(std::string(e.what()).find("in use by readers"), std::string::npos) << e.what();
    }
    // It fell back to Reserved and let go of the pending byte.
    EXPECT_EQ(writer.lock.mode(), LockMode::Reserved);
    EXPECT_TRUE(late.lock.tryLock(LockMode::Shared));
}

TEST_F(FileLockTest, ReaderCannotWaitToBecomeWriter) {
    Handle writer(db), reader(db, 5s);
    writer.lock.lock(LockMode::Reserved);
    reader.lock.lock(LockMode::Shared);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(reader.lock.lock(LockMode::Reserved), JournalError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(reader.lock.mode(), LockMode::Shared);
}

TEST_F(FileLockTest, WriterActiveElsewhereSeesOtherWritersOnly) {
    Handle a(db), b(db);
    EXPECT_FALSE(b.lock.writerActiveElsewhere());
    a.lock.lock(LockMode::Reserved);
    EXPECT_TRUE(b.lock.writerActiveElsewhere());
    a.lock.unlock(LockMode::Shared);
    EXPECT_FALSE(b.lock.writerActiveElsewhere());
}

TEST_F(FileLockTest, LocksOfAKilledProcessAreGone) {
    { Handle create(db); }
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Handle child(db);
        child.lock.lock(LockMode::Exclusive);
        char c = 1;
        if (::write(ready[1], &c, 1) != 1) _exit(1);
        ::pause();
        _exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    Handle parent(db);
    EXPECT_FALSE(parent.lock.tryLock(LockMode::Shared));
    EXPECT_TRUE(parent.lock.writerActiveElsewhere());
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_TRUE(parent.lock.tryLock(LockMode::Exclusive));
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
