// A writer process killed with SIGKILL at random moments, a hundred times:
// after each kill the file recovers to exactly the last committed
// transaction, with every commit the writer reported present. And readers in
// other processes, checking the file in a loop while a writer commits, never
// see half a transaction.
#include "jet/journal/Pager.h"
#include "tests/jet/journal/ChildProcess.h"
#include "tests/jet/journal/PageWorkload.h"
#include "tests/jet/journal/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sstream>
#include <sys/wait.h>
#include <thread>

using namespace jet::journal;
using namespace jet::journal::test;
using namespace std::chrono_literals;

namespace {

const std::string kHelper = KAVRO_CRASH_HELPER;

TEST(CrashTest, KilledWriterLeavesLastCommitOrTheOneAfter) {
    TempFolder dir;
    const std::string db = dir.file("crash.mdb");
    createWorkloadFile(db);

    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(1, 60);
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed));

    uint64_t committed = 0;  // proven present in the file
    int rolledBack = 0, discarded = 0;
    for (int round = 0; round < 100; ++round) {
        ChildProcess writer({kHelper, "write", db});
        // Half the kills count from the start (they may hit the writer's own
        // recovery), half from its first commit, so every other round is
        // sure to commit something however slow the machine.
        std::vector<std::string> lines;
        if (round % 2 == 1) {
            const auto first = writer.nextLine(20s);
            ASSERT_TRUE(first) << "round " << round << ": writer made no commit";
            lines.push_back(*first);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        writer.kill(SIGKILL);
        const int status = writer.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": writer ended by itself";
        for (auto& line : writer.takeLines()) lines.push_back(std::move(line));

        uint64_t reported = committed;
        for (const auto& line : lines) {
            ASSERT_EQ(std::stoull(line), reported + 1) << "round " << round << ": reports out of order";
            reported = std::stoull(line);
        }

        Pager pager(db, PagerOptions{.pageSize = kWorkloadPageSize});
        rolledBack += pager.recoveryOnOpen() == RecoveryOutcome::RolledBack;
        discarded += pager.recoveryOnOpen() == RecoveryOutcome::DiscardedIncomplete;
        ASSERT_FALSE(fileExists(pager.journalPath()));
        ReadLock lock(pager);
        const std::string problem = checkWorkloadFile(pager);
        ASSERT_EQ(problem, "") << "round " << round;
        const uint64_t last = lastCommitted(pager);
        // Every reported commit is there; at most one more, whose report
        // the kill cut off.
        ASSERT_GE(last, reported) << "round " << round << ": a reported commit is missing";
        ASSERT_LE(last, reported + 1) << "round " << round;
        committed = last;
    }
    RecordProperty("commits", std::to_string(committed));
    RecordProperty("rolledBack", std::to_string(rolledBack));
    RecordProperty("discarded", std::to_string(discarded));
    EXPECT_GT(committed, 50u);
    // Commits take most of the writer's time, so many kills land inside one.
    EXPECT_GT(rolledBack + discarded, 0);
}

TEST(CrashTest, ReadersNeverSeeHalfATransaction) {
    TempFolder dir;
    const std::string db = dir.file("readers.mdb");
    createWorkloadFile(db);

    ChildProcess writer({kHelper, "write", db});
    ASSERT_TRUE(writer.nextLine(10s)) << "writer did not start";
    ChildProcess readerA({kHelper, "read", db, "2500"});
    ChildProcess readerB({kHelper, "read", db, "2500"});
    for (ChildProcess* reader : {&readerA, &readerB}) {
        const auto result = reader->nextLine(30s);
        ASSERT_TRUE(result) << "reader gave no result";
        EXPECT_EQ(result->rfind("ok ", 0), 0u) << *result;
        const int status = reader->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // "ok SCANS LAST": it scanned and saw the writer make progress.
        std::istringstream fields(result->substr(3));
        uint64_t scans = 0, last = 0;
        fields >> scans >> last;
        EXPECT_GT(scans, 10u) << *result;
        EXPECT_GT(last, 1u) << *result;
    }
    writer.kill(SIGKILL);
    writer.wait();
    const auto reports = writer.takeLines();
    EXPECT_GT(reports.size(), 10u);
}

}  // namespace
