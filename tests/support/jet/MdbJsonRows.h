// MdbJsonRows: the rows of a Jet table as mdbtools' mdb-json prints them, the
// independent reading the index key tests compare against. Test-only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace jet::keys::test {

// A JSON scalar of one row; nested objects (binary values) become Other.
struct Other {
    bool operator==(const Other&) const = default;
};
using JsonScalar = std::variant<std::monostate, bool, int64_t, double, std::string, Other>;
using JsonRow = std::map<std::string, JsonScalar>;

// Runs `mdb-json FILE TABLE`; throws std::runtime_error when it fails.
std::vector<JsonRow> mdbJsonRows(const std::string& file, const std::string& table);

// Parses one line of mdb-json output (a flat JSON object).
JsonRow parseJsonRow(const std::string& line);

}  // namespace jet::keys::test
