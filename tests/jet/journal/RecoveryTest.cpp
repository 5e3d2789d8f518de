// Hot journals: a valid one is rolled back, an incomplete one discarded, a
// live writer's one left alone, on open and on every read lock; and the
// checksum that tells a complete journal record.
#include "jet/journal/Crc32.h"
#include "jet/journal/JournalError.h"
#include "jet/journal/JournalFile.h"
#include "jet/journal/Pager.h"
#include "jet/journal/PosixFile.h"
#include "tests/jet/journal/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <string>

using namespace jet::journal;
using namespace std::chrono_literals;

namespace {

// Page size used for the data file and for every journal these tests write; SetUp and
// crashMidCommit place pages at multiples of it.
constexpr uint32_t kPage = 4096;

std::vector<uint8_t> page(char fill) {
    return test::filledPage(kPage, fill);
}

std::string slurp(const std::string& path) {
    return test::readWholeFile(path);
}

// Each test gets a fresh folder holding a four-page data file, and `original` keeps its bytes so a
// test can check that recovery restored them exactly.
class RecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        PosixFile file(db, O_RDWR | O_CREAT);
        // Page n is filled with 'A' + n, so page 1 is all 'B' and page 2 all 'C'. Those are the
        // images crashMidCommit journals as the pages' contents before the crash.
        for (uint32_t n = 0; n < 4; ++n) file.writeAt(uint64_t(n) * kPage, page(char('A' + n)).data(), kPage);
        original = slurp(db);
    }

    // What a writer killed in the middle of writing pages leaves behind:
    // a valid journal of pages 1 and 2, those pages half-overwritten and the
    // file grown by two pages.
    void crashMidCommit() {
        // The second field, 4 * kPage, matches the file's size before the crash. Rolling back must
        // drop the two pages written past it.
        writeJournal(journal, 0644, JournalContents{kPage, 4 * kPage, {{1, page('B')}, {2, page('C')}}});
        PosixFile file(db, O_RDWR);
        // Page 1 is overwritten in full, page 2 only in its first half. Pages 4 and 5 are
        // appended, growing the file from four pages to six.
        file.writeAt(1 * kPage, page('x').data(), kPage);
        file.writeAt(2 * kPage, page('x').data(), kPage / 2);
        file.writeAt(4 * kPage, page('x').data(), kPage);
        file.writeAt(5 * kPage, page('x').data(), kPage);
    }

    // Declared before db and journal because members are built in declaration order and both paths
    // are made from this folder.
    test::TempFolder dir;
    std::string db = dir.file("data.mdb");
    std::string journal = journalPathFor(db);
    std::string original;
};

// A journal left by any build must still be recognised: its records carry
// the IEEE CRC-32, the same whether computed whole or piece by piece, from
// any alignment.
TEST(JournalChecksum, IsTheIeeeCrc32) {
    const char digits[] = "123456789";
    // The standard check value for the nine digits; a zero-length input must leave the starting
    // value 0 unchanged.
    EXPECT_EQ(crc32(0, digits, 9), 0xCBF43926u);
    EXPECT_EQ(crc32(0, digits, 0), 0u);
    std::string text;
    for (int i = 0; i < 40; ++i) text += digits;
    const uint32_t whole = crc32(0, text.data(), text.size());
    // Seeding with the CRC of the first 171 bytes and continuing over the rest must equal one pass
    // over all 360 bytes.
    EXPECT_EQ(whole, crc32(crc32(0, text.data(), 171), text.data() + 171, text.size() - 171));
    for (size_t split = 0; split <= 17; ++split) {
        uint32_t crc = 0;
        // Pieces of split + 1 bytes, from 1 to 18. std::min shortens the last piece, e.g. 360
        // bytes in pieces of 7 ends with a 3-byte piece.
        for (size_t at = 0; at < text.size(); at += split + 1)
            crc = crc32(crc, text.data() + at, std::min(split + 1, text.size() - at));
        EXPECT_EQ(crc, whole) << "in pieces of " << split + 1;
    }
}

TEST_F(RecoveryTest, OpenRollsBackValidJournal) {
    crashMidCommit();
    Pager pager(db, PagerOptions{.pageSize = kPage});
    // Opening the pager performs recovery itself, and recoveryOnOpen reports what it did.
    EXPECT_EQ(pager.recoveryOnOpen(), RecoveryOutcome::RolledBack);
    EXPECT_EQ(slurp(db), original);
    EXPECT_FALSE(fileExists(journal));
}

TEST_F(RecoveryTest, IncompleteJournalIsDiscardedAndFileUntouched) {
    writeJournal(journal, 0644, JournalContents{kPage, 4 * kPage, {{1, page('q')}, {2, page('q')}}});
    const std::string valid = slurp(journal);
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string flipped = valid;
    // Byte 136 (32 + 4 + 100), which the test takes to lie inside the first page image, so the
    // header stays intact.
    flipped[32 + 4 + 100] ^= 1;
    std::string badHeader = valid;
    // Byte 17 lies inside the first 32 bytes, which the "header only" case treats as the header.
    badHeader[17] ^= 1;
    const Damage damages[] = {
        {"empty", ""},
        {"header only", valid.substr(0, 32)},
        {"cut inside the last record", valid.substr(0, valid.size() - 10)},
        {"a flipped bit in a page image", flipped},
        {"a flipped bit in the header", badHeader},
        {"not a journal", std::string(valid.size(), 'j')},
    };
    for (const auto& d : damages) {
        // Truncates and rewrites the journal on each pass; the "empty" case leaves a zero-length
        // file.
        std::ofstream(journal, std::ios::binary) << d.bytes;
        EXPECT_EQ(recover(db), RecoveryOutcome::DiscardedIncomplete) << d.what;
        EXPECT_EQ(slurp(db), original) << d.what;
        EXPECT_FALSE(fileExists(journal)) << d.what;
    }
    // Every pass deleted the journal, so nothing is left to recover.
    EXPECT_EQ(recover(db), RecoveryOutcome::NoJournal);
}

TEST_F(RecoveryTest, ReaderRollsBackJournalOfWriterThatDiedAfterOpen) {
    // Opened before the crash, so recovery on open finds no journal. Taking the read lock must
    // find it and roll it back.
    Pager reader(db, PagerOptions{.pageSize = kPage});
    crashMidCommit();
    ReadLock lock(reader);
    // Four pages, not six: the pages appended by the crashed writer were dropped.
    EXPECT_EQ(reader.pageCount(), 4u);
    EXPECT_EQ(reader.readPage(1), page('B'));
    // After rolling back, the handle is left holding only the shared lock the reader asked for.
    EXPECT_EQ(reader.lockMode(), LockMode::Shared);
    EXPECT_EQ(slurp(db), original);
}

TEST_F(RecoveryTest, WriterRollsBackBeforeStarting) {
    Pager writer(db, PagerOptions{.pageSize = kPage});
    crashMidCommit();
    // begin() rolls the hot journal back before the new transaction starts.
    writer.begin();
    EXPECT_EQ(writer.pageCount(), 4u);
    writer.rollback();
    EXPECT_EQ(slurp(db), original);
}

TEST_F(RecoveryTest, LiveWritersJournalIsLeftAlone) {
    Pager writer(db, PagerOptions{.pageSize = kPage});
    // The writer's lock stops others from treating the journal that follows as the remains of a
    // dead process.
    writer.begin();
    // The writer is between writing its journal and taking the exclusive lock.
    writeJournal(journal, 0644, JournalContents{kPage, 4 * kPage, {{1, page('B')}}});
    // The 50 ms timeout keeps the lock attempts below from waiting long on the live writer.
    Pager reader(db, PagerOptions{.pageSize = kPage, .lockTimeout = 50ms});
    {
        ReadLock lock(reader);
        // Page 1 was 'B' before the journal was written, so this reads the file as it stands, not
        // a rollback.
        EXPECT_EQ(reader.readPage(1), page('B'));
    }
    EXPECT_TRUE(fileExists(journal));
    try {
        // Explicit recovery must also wait only 50 ms and then fail with Locked instead of
        // touching the journal.
        recover(db, 50ms);
        FAIL() << "recovered under a live writer";
    } catch (const JournalError& e) {
        EXPECT_EQ(e.code(), JournalErrc::Locked);
    }
    EXPECT_TRUE(fileExists(journal));
}

TEST_F(RecoveryTest, ReadOnlyHandleRefusesHotJournal) {
    crashMidCommit();
    // The half-written state is kept so the test can show that the read-only handle changed
    // nothing.
    const std::string crashed = slurp(db);
    Pager reader(db, PagerOptions{.pageSize = kPage, .mode = OpenMode::ReadOnly});
    try {
        reader.beginRead();
        FAIL() << "read a half-written file";
    } catch (const JournalError& e) {
        EXPECT_EQ(e.code(), JournalErrc::ReadOnly);
        EXPECT_NE(std::string(e.what()).find("interrupted commit"), std::string::npos) << e.what();
    }
    // The failed beginRead must not leave any lock held.
    EXPECT_EQ(reader.lockMode(), LockMode::None);
    EXPECT_EQ(slurp(db), crashed);
}

TEST_F(RecoveryTest, CreatingBesideOrphanJournalIsRefused) {
    const std::string fresh = dir.file("fresh.mdb");
    // A journal beside a file that does not exist yet, recording an original size of 0 and no
    // pages.
    writeJournal(journalPathFor(fresh), 0644, JournalContents{kPage, 0, {}});
    EXPECT_THROW(Pager(fresh, PagerOptions{.pageSize = kPage, .mode = OpenMode::CreateNew}), JournalError);
    // The refused create must not leave an empty data file behind.
    EXPECT_FALSE(fileExists(fresh));
}

}  // namespace
