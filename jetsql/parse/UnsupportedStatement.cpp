#include "jetsql/parse/UnsupportedStatement.h"

#include <array>
#include <cctype>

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

// Steps over the brackets a statement may stand in.
void skipOpeningBrackets(TokenWalker& w) {
    while (w.acceptSymbol("(")) {
    }
}

}  // namespace

std::string statementKindName(std::string_view sql) {
    std::optional<TokenWalker> walker = TokenWalker::tryOpen(sql);
    if (!walker) return {};
    TokenWalker& w = *walker;
    skipOpeningBrackets(w);
    const Token& first = w.cur();
    if (first.kind != TokenKind::Word) return {};
    for (const StatementWord& word : kStatementWords) {
        if (!first.is(word.word)) continue;
        std::string kind = upper(word.word);
        const Token& second = w.peek();
        if (word.withObject && second.kind == TokenKind::Word) {
            kind += " " + upper(second.text);
            // CREATE UNIQUE INDEX is a CREATE INDEX.
            const Token& third = w.peek(2);
            if (second.is("UNIQUE") && third.kind == TokenKind::Word) kind += " " + upper(third.text);
        }
        return kind;
    }
    return {};
}

void refuseUnsupportedStatement(std::string_view sql) {
    TokenWalker w(sql);
    skipOpeningBrackets(w);
    const std::string kind = statementKindName(sql);
    if (w.atEnd()) w.fail("the statement is empty");
    if (kind.empty())
        w.fail("'" + w.cur().text +
               "' starts no Access SQL statement; this layer runs SELECT, INSERT, UPDATE, DELETE, "
               "CREATE/DROP TABLE, CREATE/DROP INDEX and ALTER TABLE");
    w.fail(kind + " statements are not supported");
}

}  // namespace jetsql
