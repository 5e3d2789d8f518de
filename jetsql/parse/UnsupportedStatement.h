// UnsupportedStatement: the error for a statement this SQL layer does not
// run, naming the kind of statement and where it starts.
//
// The kind is read from the statement's first words: "CREATE VIEW",
// "DROP PROCEDURE", "ALTER DATABASE", "GRANT", "EXECUTE", ... A first word
// that starts no statement of Access SQL is named as such, with the kinds
// this layer runs. Both throw AccessSqlError with the position of the
// statement's first word.
#pragma once

#include <string>
#include <string_view>

namespace jetsql {

// The statement kind in capitals ("CREATE VIEW"), from the first words;
// empty when the first word starts no statement of Access SQL.
std::string statementKindName(std::string_view sql);

[[noreturn]] void refuseUnsupportedStatement(std::string_view sql);

}  // namespace jetsql
