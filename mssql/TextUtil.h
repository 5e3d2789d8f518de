// Small text helpers shared by the readers of connection strings, Data
// Source values and SQL Server Browser answers. ASCII rules only: letter case
// and blanks of keys and names, decimal port numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro::mssql {

// Without leading and trailing blanks (space, tab, CR, LF).
std::string_view trimBlanks(std::string_view s);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view s, std::string_view prefix);
// A whole decimal number, or nullopt for anything else (signs, blanks, letters).
std::optional<long> parseWholeNumber(std::string_view s);
// A TCP or UDP port from 1 to 65535.
std::optional<std::uint16_t> parsePort(std::string_view s);

}  // namespace kavro::mssql
