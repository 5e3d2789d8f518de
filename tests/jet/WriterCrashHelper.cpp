// jet_writer_crash_helper: the child process of the writer's crash and
// reader-vs-writer tests.
//
//   write DB          commits workload transactions (see CommitWorkload.h)
//                     forever, printing each commit's number on its own
//                     line once commit() has returned
//   read DB MILLIS    scans the file in ReadScopes in a loop for MILLIS ms;
//                     prints "ok SCANS LAST" or "bad: WHAT" and exits 0 or 1
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "tests/support/jet/CommitWorkload.h"
#include "jet/Database.h"
#include "jet/JetError.h"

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

int writeLoop(const std::string& path) {
    auto db = jet::Database::open(path, {jet::OpenMode::ReadWrite, std::nullopt});
    int64_t n = jet::workload::lastCommit(*db);
    for (;;) {
        jet::workload::runCommit(*db, ++n);
        writeLine(std::to_string(n));
    }
}

int readLoop(const std::string& path, long millis) {
    auto db = jet::Database::open(path);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    uint64_t scans = 0;
    int64_t last = 0;
    while (std::chrono::steady_clock::now() < end) {
        std::string problem = jet::workload::verify(*db, last);
        if (!problem.empty()) {
            writeLine("bad: " + problem);
            return 1;
        }
        ++scans;
    }
    writeLine("ok " + std::to_string(scans) + " " + std::to_string(last));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::string mode = argc > 2 ? argv[1] : "";
        if (mode == "write") return writeLoop(argv[2]);
        if (mode == "read" && argc > 3) return readLoop(argv[2], std::atol(argv[3]));
    } catch (const std::exception& e) {
        writeLine(std::string("bad: ") + e.what());
        return 1;
    }
    writeLine("usage: jet_writer_crash_helper write DB | read DB MILLIS");
    return 2;
}
