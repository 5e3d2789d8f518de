// AccessSqlLexer: splits one Access SQL text into tokens.
//
// Recognises words (with an optional VBA '$' suffix: Left$), [bracketed] and
// `backquoted` names, strings in double or single quotes (the quote doubled
// inside), numbers, #date# literals, operators and punctuation. Access SQL
// has no comments: "--" is two minus signs and "/*" a division sign and a
// star. Every token carries the byte offset where it starts, so errors can
// name the position.
//
// Invariant: the last token is always End; no token is produced from inside
// a string or a name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace jetsql {

enum class TokenKind {
    Word,        // a bare word: keyword, name or function
    QuotedName,  // [name] or `name`; text holds the name itself
    String,      // text holds the value, quotes undone
    Number,      // text as written
    Date,        // text holds what stands between the # signs
    Symbol,      // operators and punctuation: ( ) , . ; ! = <> < <= > >= + - * / \ & ^ ?
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    std::size_t offset = 0;

    // True for a Word equal to keyword without regard to (ASCII) case.
    bool is(std::string_view keyword) const;
    bool isSymbol(std::string_view symbol) const { return kind == TokenKind::Symbol && text == symbol; }
};

// Throws AccessSqlError for an unterminated string, name or date,
// and for a character that has no place in Access SQL.
std::vector<Token> tokenizeAccessSql(std::string_view sql);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Where `name` first stands in `sql` as a bare or bracketed name (without
// regard to case); npos when it does not, or when `sql` cannot be split.
std::size_t firstNameOffset(std::string_view sql, std::string_view name);

}  // namespace jetsql
