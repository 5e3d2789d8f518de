// Checker: the integrity check of a Jet file, from page structure to indexes.
//
// checkDatabase() reads everything under one ReadScope and reports, rather
// than throws, what does not hold:
//   - the file is a whole number of pages, and every page has a known type;
//   - every page belongs to at most one owner (a definition, a table's data,
//     an index), and the global usage map marks none of them free;
//   - each table's usage map lists exactly the data pages that name the
//     table as their owner; index and long-value maps list pages of the
//     right kind;
//   - every row, moved row and long value decodes;
//   - every index holds exactly one entry per row (an index that ignores
//     nulls none for a row whose key columns are all null): its row pointer,
//     and its key bytes as this engine computes them where it knows the key
//     kind (text under the General sort orders included), in strictly
//     ascending order, and unique indexes hold no key twice;
//   - the catalog holds its fixed rows (the containers and the system
//     tables), each table row names a definition page, and no definition
//     whose table still has rows lacks a catalog row.
// Things that are harmless but worth knowing (pages left by dropped tables,
// definitions Access left of deleted tables, a row count or autonumber
// counter Access left behind the data, which a compact mends) are notes,
// not problems. A structure too damaged to read is one problem
// for its table, and the check goes on with the next table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet {

class Database;

struct CheckReport {
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    uint32_t pages = 0;
    size_t tables = 0;
    uint64_t rows = 0;
    size_t indexes = 0;

    bool ok() const { return problems.empty(); }
};

CheckReport checkDatabase(Database& db);

}  // namespace jet
