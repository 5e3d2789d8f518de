// What the fake TDS server answers to one SQL batch: result sets, then either
// a server error or success with an optional row count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro::fake {

// Column types the fake can send: INTN(4), NVARCHAR(4000) and BITN.
enum class ColumnType { Int, NVarChar, Bit };

struct Column {
    std::string name;
    ColumnType type = ColumnType::NVarChar;
};

// A cell as text ("42", "Çağrı", "1"); nullopt is SQL NULL.
using Cell = std::optional<std::string>;

struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
};

// An ERROR token as SQL Server sends it.
struct ServerError {
    std::int32_t number = 50000;
    std::uint8_t state = 1;
    std::uint8_t severity = 16;  // "class" in the protocol
    std::string message;
};

struct Reply {
    std::vector<ResultSet> results;
    std::optional<ServerError> error;       // sent after the result sets
    std::optional<std::uint64_t> rowCount;  // DONE row count of a statement without results

    static Reply done(std::optional<std::uint64_t> rowCount = std::nullopt) {
        return Reply{{}, std::nullopt, rowCount};
    }
    static Reply failure(ServerError e) { return Reply{{}, std::move(e), std::nullopt}; }
    static Reply rows(ResultSet r) { return Reply{{std::move(r)}, std::nullopt, std::nullopt}; }
};

}  // namespace kavro::fake

namespace kavro::fake {

// A result set of one nvarchar column, one row per value.
inline ResultSet textColumn(std::string column, const std::vector<std::string>& values) {
    ResultSet r{{{std::move(column), ColumnType::NVarChar}}, {}};
    r.rows.reserve(values.size());
    for (const std::string& v : values) r.rows.push_back({v});
    return r;
}

}  // namespace kavro::fake
