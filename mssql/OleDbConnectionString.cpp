#include "mssql/OleDbConnectionString.h"

#include "mssql/SqlServerError.h"
#include "mssql/TextUtil.h"

#include <algorithm>

namespace kavro::mssql {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

[[noreturn]] void bad(const std::string& what) { throw SqlServerError({}, "Bad connection string: " + what); }

}  // namespace

OleDbConnectionString OleDbConnectionString::parse(std::string_view text) {
  OleDbConnectionString result;
  std::size_t i = 0;
  while (i < text.size()) {
    // Key: up to a single '='; "==" is a literal '='.
    std::string key;
    bool sawEquals = false;
    for (; i < text.size() && text[i] != ';'; ++i) {
      if (text[i] == '=') {
        if (i + 1 < text.size() && text[i + 1] == '=') {
          key += '=';
          ++i;
          continue;
        }
        sawEquals = true;
        ++i;
        break;
      }
      key += text[i];
    }
    std::string trimmedKey(trimBlanks(key));
    if (!sawEquals) {
      // The text may be the tail of a value holding ';' (a password), so it is not shown.
      if (!trimmedKey.empty())
        bad(result.pairs_.empty() ? std::string("its first pair has no '='")
                                  : "a pair after '" + result.pairs_.back().first + "' has no '='");
      ++i;  // empty pair
      continue;
    }
    // Value: quoted or up to the next ';'.
    while (i < text.size() && blank(text[i])) ++i;
    std::string value;
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
      const char quote = text[i++];
      for (;;) {
        if (i >= text.size()) bad("the value of '" + trimmedKey + "' has no closing quote");
        if (text[i] == quote) {
          if (i + 1 < text.size() && text[i + 1] == quote) {
            value += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < text.size() && blank(text[i])) ++i;
      if (i < text.size() && text[i] != ';') bad("text follows the quoted value of '" + trimmedKey + "'");
    } else {
      std::size_t end = text.find(';', i);
      if (end == std::string_view::npos) end = text.size();
      value = std::string(trimBlanks(text.substr(i, end - i)));
      i = end;
    }
    ++i;  // the ';'
    if (trimmedKey.empty()) bad("a value has no key");
    auto same = [&](const auto& p) { return equalsIgnoringCase(p.first, trimmedKey); };
    result.pairs_.erase(std::remove_if(result.pairs_.begin(), result.pairs_.end(), same), result.pairs_.end());
    result.pairs_.emplace_back(std::move(trimmedKey), std::move(value));
  }
  return result;
}

std::optional<std::string> OleDbConnectionString::value(std::initializer_list<std::string_view> keys) const {
  for (std::string_view key : keys) {
    for (const auto& [k, v] : pairs_) {
      if (equalsIgnoringCase(k, key)) return v;
    }
  }
  return std::nullopt;
}

}  // namespace kavro::mssql
