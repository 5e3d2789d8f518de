// Times one Access SQL statement the way `kavro-jet sql` runs it (open the
// file, run, read every row), inside one process, so that the cost of
// starting a process, which dwarfs an indexed lookup, is left out. Prints
// the median seconds of RUNS runs and the number of rows.
//   jetsql_time_statement FILE "STATEMENT" [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "jetsql/JetSqlSession.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE STATEMENT [RUNS]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 3 ? std::atoi(argv[3]) : 9;
    std::vector<double> seconds;
    long rows = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        jetsql::JetSqlSession session(argv[1]);
        auto query = session.query(argv[2]);
        rows = 0;
        while (query->next()) {
            for (int c = 0; c < query->columnCount(); ++c) (void)query->value(c);
            ++rows;
        }
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.6f %ld\n", seconds[seconds.size() / 2], rows);
    return 0;
}
