// Test helper: opens a database and reads every table and every index, or
// counts the entries of one index.
#pragma once

#include <string>

namespace jet {
class Database;
}

namespace jettest {

// Returns the number of rows read; throws what the engine throws.
size_t readEverything(const std::string& path);

// The entries the index `index` of `table` holds, read from its pages.
size_t indexEntries(jet::Database& db, const std::string& table, const std::string& index);

}  // namespace jettest
