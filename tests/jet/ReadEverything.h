// Test helper: opens a database and reads every table and every index.
#pragma once

#include <string>

namespace jettest {

// Returns the number of rows read; throws what the engine throws.
size_t readEverything(const std::string& path);

}  // namespace jettest
