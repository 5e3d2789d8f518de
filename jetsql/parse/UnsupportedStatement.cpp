#include "jetsql/parse/UnsupportedStatement.h"

#include <array>
#include <cctype>

#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

namespace {

// Words that start a statement of Access SQL or of the SQL dialects a
// caller may try; those marked as taking a second word are named with it.
struct StatementWord {
    std::string_view word;
    bool withObject;
};

constexpr std::array<StatementWord, 22> kStatementWords{{
    {"SELECT", false},  {"INSERT", false},    {"UPDATE", false},    {"DELETE", false},     {"CREATE", true},
    {"DROP", true},     {"ALTER", true},      {"ADD", true},        {"GRANT", false},      {"REVOKE", false},
    {"EXECUTE", false}, {"EXEC", false},      {"TRANSFORM", false}, {"PARAMETERS", false}, {"BEGIN", true},
    {"COMMIT", false},  {"ROLLBACK", false},  {"TRUNCATE", true},   {"MERGE", false},      {"WITH", false},
    {"DECLARE", false}, {"PROCEDURE", false},
}};

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::size_t firstWord(const std::vector<Token>& tokens) {
    std::size_t i = 0;
    while (i + 1 < tokens.size() && tokens[i].isSymbol("(")) ++i;
    return i;
}

}  // namespace

std::string statementKindName(std::string_view sql) {
    std::vector<Token> tokens;
    try {
        tokens = tokenizeAccessSql(sql);
    } catch (const AccessSqlError&) {
        return {};
    }
    const std::size_t i = firstWord(tokens);
    const Token& first = tokens[i];
    if (first.kind != TokenKind::Word) return {};
    for (const StatementWord& w : kStatementWords) {
        if (!first.is(w.word)) continue;
        std::string kind = upper(w.word);
        const Token& second = tokens[std::min(i + 1, tokens.size() - 1)];
        if (w.withObject && second.kind == TokenKind::Word) {
            kind += " " + upper(second.text);
            // CREATE UNIQUE INDEX is a CREATE INDEX.
            const Token& third = tokens[std::min(i + 2, tokens.size() - 1)];
            if (second.is("UNIQUE") && third.kind == TokenKind::Word) kind += " " + upper(third.text);
        }
        return kind;
    }
    return {};
}

void refuseUnsupportedStatement(std::string_view sql) {
    std::vector<Token> tokens = tokenizeAccessSql(sql);
    const Token& first = tokens[firstWord(tokens)];
    const std::string kind = statementKindName(sql);
    if (first.kind == TokenKind::End) throw AccessSqlError("the statement is empty", first.offset, sql);
    if (kind.empty())
        throw AccessSqlError("'" + first.text +
                                 "' starts no Access SQL statement; this layer runs SELECT, INSERT, UPDATE, DELETE, "
                                 "CREATE/DROP TABLE, CREATE/DROP INDEX and ALTER TABLE",
                             first.offset, sql);
    throw AccessSqlError(kind + " statements are not supported", first.offset, sql);
}

}  // namespace jetsql
