// CommitWorkload: numbered transactions through the Jet writer whose effect
// can be checked from the file alone.
//
// Transaction n inserts kRowsPerCommit rows into the table Log (Commit = n,
// Item = 0.., a text and a memo whose lengths depend on n and Item, some
// long enough for long-value chains), deletes the rows of commit n - kKept,
// and rewrites the one row of Meta (Last = n, a memo that grows and
// shrinks, so the row moves between pages). After commit n the file holds
// exactly the commits max(1, n - kKept + 1) .. n, each complete.
#pragma once

#include <cstdint>
#include <string>

namespace jet {

class Database;

namespace workload {

constexpr int kRowsPerCommit = 5;
constexpr int kKept = 5;

// Creates the file with the two tables and Meta's row (Last = 0).
void createFile(const std::string& path);

// The last commit the file holds (Meta.Last).
int64_t lastCommit(Database& db);

// Runs transaction n (lastCommit + 1) and commits it.
void runCommit(Database& db, int64_t n);

// "" when the file holds exactly the complete commits up to Meta.Last;
// else what is wrong. Sets `last` to Meta.Last.
std::string verify(Database& db, int64_t& last);

}  // namespace workload
}  // namespace jet
