// The writer killed with SIGKILL at random moments, a hundred times: after
// each kill the file opens (rolling the journal back), passes the integrity
// check, reads in mdbtools, and holds every reported commit and nothing of a
// commit that did not finish; the same, fewer times, on an RC4-encoded file
// (the journal keeps its pages encoded, as the file holds them). And a
// reader process scanning in a loop while a writer commits never sees half a
// transaction.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support/jet/CommitWorkload.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/write/ChangePassword.h"
#include "tests/jet/journal/ChildProcess.h"
#include "tests/jet/journal/TempFolder.h"

namespace jet {
namespace {

using journal::test::ChildProcess;
using journal::test::TempFolder;
using namespace std::chrono_literals;

const std::string kHelper = KAVRO_WRITER_CRASH_HELPER;

// Lines mdb-json prints for a table, or -1 when it fails.
int mdbJsonLines(const std::string& file, const std::string& table) {
    std::string command = "mdb-json '" + file + "' " + table + " 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    int lines = 0;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        for (size_t i = 0; i < n; ++i) lines += buf[i] == '\n';
    return ::pclose(p) == 0 ? lines : -1;
}

// `rounds` times: the writer started on `path` and killed; then the file
// must hold every reported commit and no half one. mdbtools, which cannot
// read an RC4-encoded file, reads a plain one after each round.
void killWriterRounds(const std::string& path, int rounds, bool plain) {
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(1, 80);
    SCOPED_TRACE("seed " + std::to_string(seed));

    int64_t committed = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ChildProcess writer({kHelper, "write", path});
        // Half the kills count from the start (they may land in the
        // writer's own recovery), half from its first commit.
        std::vector<std::string> lines;
        if (round % 2 == 1) {
            auto first = writer.nextLine(20s);
            ASSERT_TRUE(first) << "the writer made no commit";
            lines.push_back(*first);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        writer.kill(SIGKILL);
        int status = writer.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << (lines.empty() ? "" : lines.back());
        for (auto& line : writer.takeLines()) lines.push_back(std::move(line));
        int64_t reported = committed;
        for (const std::string& line : lines) {
            ASSERT_EQ(std::to_string(reported + 1), line) << "reports out of order";
            ++reported;
        }

        auto db = Database::open(path, {OpenMode::ReadWrite, std::nullopt});
        ASSERT_FALSE(std::filesystem::exists(path + "-journal"));
        int64_t last = 0;
        std::string problem = workload::verify(*db, last);
        ASSERT_EQ("", problem);
        ASSERT_GE(last, reported) << "a reported commit is missing";
        ASSERT_LE(last, reported + 1);
        CheckReport report = checkDatabase(*db);
        for (const std::string& p : report.problems) ADD_FAILURE() << p;
        ASSERT_TRUE(report.ok());
        db.reset();
        committed = last;
        if (!plain) continue;
        ASSERT_EQ(1, mdbJsonLines(path, "Meta"));
        int64_t first = std::max<int64_t>(1, last - workload::kKept + 1);
        ASSERT_EQ(int((last - first + 1) * workload::kRowsPerCommit), mdbJsonLines(path, "Log"));
    }
    testing::Test::RecordProperty("commits", std::to_string(committed));
    EXPECT_GE(committed, rounds / 2);  // every other round waits for a commit
}

TEST(WriterCrash, KilledWriterLeavesEveryReportedCommitAndNoHalfOne) {
    TempFolder dir;
    const std::string path = dir.file("crash.mdb");
    workload::createFile(path);
    killWriterRounds(path, 100, true);
}

TEST(WriterCrash, KilledWriterOfAnRc4EncodedFileLeavesItWhole) {
    TempFolder dir;
    const std::string path = dir.file("crash-encoded.mdb");
    workload::createFile(path);
    encodeJetFile(path);
    killWriterRounds(path, 30, false);
    auto db = Database::open(path);
    ASSERT_NE(nullptr, db->file().cipher());
}

TEST(WriterCrash, ReadersNeverSeeHalfATransaction) {
    TempFolder dir;
    const std::string path = dir.file("readers.mdb");
    workload::createFile(path);

    ChildProcess writer({kHelper, "write", path});
    ASSERT_TRUE(writer.nextLine(20s)) << "the writer did not start";
    ChildProcess readerA({kHelper, "read", path, "2500"});
    ChildProcess readerB({kHelper, "read", path, "2500"});
    for (ChildProcess* reader : {&readerA, &readerB}) {
        auto result = reader->nextLine(60s);
        ASSERT_TRUE(result) << "a reader gave no result";
        EXPECT_EQ(0u, result->rfind("ok ", 0)) << *result;
        int status = reader->wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // "ok SCANS LAST": it scanned many times and saw the writer's commits.
        std::istringstream fields(result->substr(3));
        uint64_t scans = 0;
        int64_t last = 0;
        fields >> scans >> last;
        EXPECT_GT(scans, 10u) << *result;
        EXPECT_GT(last, 1) << *result;
    }
    writer.kill(SIGKILL);
    writer.wait();
    EXPECT_GT(writer.takeLines().size(), 10u);
}

}  // namespace
}  // namespace jet
