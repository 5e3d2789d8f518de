// SessionRows: the rows a statement yields through a JetSqlSession, as text
// a test can compare. Test-only.
#pragma once

#include <string>
#include <vector>

#include "jetsql/JetSqlSession.h"

namespace jetsql {

using Rows = std::vector<std::string>;

// Each row's values joined by '|', NULL for null; text as SQLite gives it.
Rows rowsOf(JetSqlSession& session, const std::string& sql);

}  // namespace jetsql
