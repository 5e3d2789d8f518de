// AccessSqlError: the failure of translating or parsing one Access SQL
// statement. It names what is wrong and where: the character position
// (1-based, in characters of the statement) and, for statements of several
// lines, the line and column.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jetsql {

class AccessSqlError : public std::runtime_error {
public:
    AccessSqlError(const std::string& detail, std::size_t byteOffset, std::string_view sql);

    const std::string& detail() const noexcept { return detail_; }
    std::size_t byteOffset() const noexcept { return byteOffset_; }
    std::size_t position() const noexcept { return position_; }  // 1-based character
    std::size_t line() const noexcept { return line_; }          // 1-based
    std::size_t column() const noexcept { return column_; }      // 1-based character

private:
    std::string detail_;
    std::size_t byteOffset_;
    std::size_t position_;
    std::size_t line_;
    std::size_t column_;
};

}  // namespace jetsql
