// kavro_journal_crash_helper: the child process of the crash and
// reader-vs-writer tests.
//
//   write DB          commits workload transactions forever, printing each
//                     committed sequence number on its own line once
//                     commit() has returned
//   read DB MILLIS    checks the file under a read lock in a loop for
//                     MILLIS ms; prints "ok SCANS LAST" or "bad: WHAT" and
//                     exits 0 or 1
#include "tests/jet/journal/PageWorkload.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace jet::journal;
using namespace jet::journal::test;

namespace {

void writeLine(const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n <= 0) _exit(3);
        done += static_cast<size_t>(n);
    }
}

int writeLoop(const std::string& db) {
    Pager pager(db, PagerOptions{.pageSize = kWorkloadPageSize});
    uint64_t seq;
    {
        ReadLock lock(pager);
        seq = lastCommitted(pager);
    }
    for (;;) {
        ++seq;
        runWorkloadTransaction(pager, seq);
        writeLine(std::to_string(seq));
    }
}

int readLoop(const std::string& db, long millis) {
    Pager pager(db, PagerOptions{.pageSize = kWorkloadPageSize, .lockTimeout = std::chrono::milliseconds(20000)});
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    uint64_t scans = 0, last = 0;
    while (std::chrono::steady_clock::now() < end) {
        ReadLock lock(pager);
        const std::string problem = checkWorkloadFile(pager);
        if (!problem.empty()) {
            writeLine("bad: " + problem);
            return 1;
        }
        last = lastCommitted(pager);
        ++scans;
    }
    writeLine("ok " + std::to_string(scans) + " " + std::to_string(last));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "write") == 0) return writeLoop(argv[2]);
        if (argc == 4 && std::strcmp(argv[1], "read") == 0) return readLoop(argv[2], std::stol(argv[3]));
        std::fprintf(stderr, "usage: %s write DB | read DB MILLIS\n", argv[0]);
        return 2;
    } catch (const std::exception& e) {
        writeLine(std::string("bad: ") + e.what());
        return 1;
    }
}
