// JetSqlParam: a value handed to a statement from outside its SQL text (a
// row to write, a parameter's value); it is bound, never spliced into a
// statement.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace jetsql {

using SqlParam = std::variant<std::monostate, int64_t, double, std::string, std::vector<uint8_t>>;

// Values of named parameters; names compare without regard to case.
using NamedParams = std::vector<std::pair<std::string, SqlParam>>;

}  // namespace jetsql
