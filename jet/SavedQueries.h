// SavedQueries: the stored form of a database's saved queries.
//
// A saved query is a catalog entry of type 5 (its Flags tell the kind of
// query) whose definition is a set of rows of MSysQueries sharing the
// entry's Id as ObjectId. Each row is one attribute of the query (kind of
// query, parameter, table, column, join, WHERE, GROUP BY, HAVING, ORDER BY,
// ...), kept here as stored and in table order, which is the order Access
// wrote them. Turning them into SQL text is the SQL layer's job.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jet {

class Database;

inline constexpr const char* kQueriesTable = "MSysQueries";

struct QueryAttributeRow {
    uint8_t attribute = 0;
    std::optional<std::string> expression;
    std::optional<std::string> name1;
    std::optional<std::string> name2;
    std::optional<int16_t> flag;
    std::optional<int32_t> extra;  // LvExtra: the size of a Text parameter
};

struct SavedQueryDef {
    std::string name;
    int32_t id = 0;
    uint32_t objectFlags = 0;  // MSysObjects.Flags
    std::vector<QueryAttributeRow> rows;
};

// Every saved query in catalog order; a file without MSysQueries has none.
// The caller holds the database's read scope. Throws JetError.
std::vector<SavedQueryDef> readSavedQueries(Database& db);
// One saved query by name, without regard to case.
std::optional<SavedQueryDef> findSavedQuery(Database& db, std::string_view name);

}  // namespace jet
