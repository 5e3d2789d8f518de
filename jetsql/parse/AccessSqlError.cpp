/*
 * Builds an AccessSqlError from a byte offset into the statement. locate turns the offset into a
 * 1-based character position, line and column, and compose appends them to the detail as the
 * what() text. Line and column are added only when the whole statement, not just the part before
 * the offset, holds a newline.
 */
#include "jetsql/parse/AccessSqlError.h"

#include "jet/types/Utf8.h"

namespace jetsql {
namespace {

struct Where {
    std::size_t position = 1;
    std::size_t line = 1;
    std::size_t column = 1;
    bool multiline = false;
};

Where locate(std::string_view sql, std::size_t byteOffset) {
    Where w;
    for (std::size_t i = 0; i < sql.size();) {
        if (i >= byteOffset) break;
        const char32_t cp = jet::utf8::decode(sql, i);
        ++w.position;
        if (cp == U'\n') {
            ++w.line;
            w.column = 1;
        } else {
            ++w.column;
        }
    }
    w.multiline = sql.find('\n') != std::string_view::npos;
    return w;
}

std::string compose(const std::string& detail, const Where& w) {
    std::string text = detail + " (at position " + std::to_string(w.position);
    if (w.multiline) text += ", line " + std::to_string(w.line) + ", column " + std::to_string(w.column);
    return text + ")";
}

}  // namespace

AccessSqlError::AccessSqlError(const std::string& detail, std::size_t byteOffset, std::string_view sql)
    : std::runtime_error(compose(detail, locate(sql, byteOffset))), detail_(detail), byteOffset_(byteOffset) {
    const Where w = locate(sql, byteOffset);
    position_ = w.position;
    line_ = w.line;
    column_ = w.column;
}

}  // namespace jetsql
