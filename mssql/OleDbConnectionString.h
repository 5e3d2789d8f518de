// A small reader of OLE DB connection strings for the SQL Server layer:
// key=value pairs separated by ';', keys without regard to letter case and
// blanks around keys and unquoted values ignored; a value may be quoted with
// '"' or '\'' (the quote doubled inside stands for itself, ';' and '=' are
// plain there); "==" in a key stands for '='; empty pairs are skipped and a
// later pair wins over an earlier one with the same key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavro::mssql {

class OleDbConnectionString {
 public:
  // Raises SqlServerError (without a server name) for an unterminated quote,
  // text after a closing quote or a pair without '='. Messages name the key,
  // never a value.
  static OleDbConnectionString parse(std::string_view text);

  // The value of the first of `keys` that is present (any letter case).
  std::optional<std::string> value(std::initializer_list<std::string_view> keys) const;

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

}  // namespace kavro::mssql
