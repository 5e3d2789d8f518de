// MakeTableQuery: a make-table query, SELECT ... INTO table FROM ..., taken
// apart into the table it makes and the SELECT that gives its rows.
//
// A target in another file (INTO t IN 'file.mdb') is refused: the session
// writes only its own file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jetsql {

struct MakeTableQuery {
    std::string parameters;  // the PARAMETERS declarations before SELECT, with their ';', or ""
    std::string table;       // the table to make, as named
    std::string select;      // the statement without its INTO clause
};

// nullopt when the statement (after any PARAMETERS declarations) is no
// SELECT with an INTO clause. Throws AccessSqlError for an INTO it cannot
// run (no table name, a target in another file).
std::optional<MakeTableQuery> splitMakeTable(std::string_view sql);

}  // namespace jetsql
