// InsertTarget: the table an Access INSERT writes to and the columns it
// names, so that the columns it leaves out take their DefaultValue
// (SQLite hands a virtual table a null for them, as for a written null).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jetsql {

struct InsertTarget {
    std::string table;
    // The column list; nullopt when the statement names none (it sets every column).
    std::optional<std::vector<std::string>> columns;
};

// nullopt for text that is not INSERT INTO name ... as far as it reads;
// never throws.
std::optional<InsertTarget> insertTargetOf(std::string_view accessSql);

}  // namespace jetsql
