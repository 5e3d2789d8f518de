// PageWorkload: a deterministic stream of transactions over a file of pages
// whose every byte can be predicted, so a checker can tell a consistent file
// (all pages of each transaction or none) from a torn one.
//
// Transaction `seq` (1, 2, ...) rewrites page 0 (which records seq and the
// page count), rewrites a few pages chosen from seq, and every fourth one
// appends a page. Each page written by transaction seq holds seq and a
// pattern derived from (page, seq) over all its bytes.
#pragma once

#include "jet/journal/Pager.h"

#include <cstdint>
#include <string>

namespace jet::journal::test {

inline constexpr uint32_t kWorkloadPageSize = 4096;
inline constexpr uint32_t kWorkloadBasePages = 24;

// Creates the file with the pages of "transaction 0".
void createWorkloadFile(const std::string& path);

// The last transaction recorded in the file. Needs a lock on `pager`.
uint64_t lastCommitted(const Pager& pager);

// Runs transaction `seq` on `pager` (which must hold no transaction).
void runWorkloadTransaction(Pager& pager, uint64_t seq);

// Checks every page against the state after transaction lastCommitted().
// Needs a lock on `pager`. Returns "" when consistent, else what is wrong.
std::string checkWorkloadFile(const Pager& pager);

}  // namespace jet::journal::test
