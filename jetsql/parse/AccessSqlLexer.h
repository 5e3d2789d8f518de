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
//
// TokenWalker steps through one statement's tokens for the parsers of this
// layer and words their syntax errors one way:
//   expected <what> but found <token> (at position N)
//   unexpected <token> <where> (at position N)
// where <token> is 'word', [name], a string, #date# or "the end of the
// statement", and the position is that of the token (AccessSqlError).
#pragma once

#include <cstddef>
#include <optional>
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
    // A bare word or a [quoted] name.
    bool isName() const { return kind == TokenKind::Word || kind == TokenKind::QuotedName; }
};

// Throws AccessSqlError for an unterminated string, name or date,
// and for a character that has no place in Access SQL.
std::vector<Token> tokenizeAccessSql(std::string_view sql);

bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Where `name` first stands in `sql` as a bare or bracketed name (without
// regard to case); npos when it does not, or when `sql` cannot be split.
std::size_t firstNameOffset(std::string_view sql, std::string_view name);

// A cursor over the tokens of one statement. It never moves past End:
// advancing there, peeking or reading at an index beyond it gives End.
class TokenWalker {
public:
    // Splits `sql` (tokenizeAccessSql); `sql` must outlive the walker.
    explicit TokenWalker(std::string_view sql);
    TokenWalker(std::string_view sql, std::vector<Token> tokens);
    // A walker over `sql`, or none when it cannot be split.
    static std::optional<TokenWalker> tryOpen(std::string_view sql);

    std::string_view sql() const { return sql_; }
    const std::vector<Token>& tokens() const { return tokens_; }

    const Token& cur() const { return tokens_[pos_]; }
    const Token& peek(std::size_t ahead = 1) const { return at(pos_ + ahead); }
    const Token& at(std::size_t index) const { return tokens_[index < tokens_.size() ? index : tokens_.size() - 1]; }
    // The index of the current token, and a move to another one.
    std::size_t position() const { return pos_; }
    void seek(std::size_t index) { pos_ = index < tokens_.size() ? index : tokens_.size() - 1; }
    void advance() {
        if (pos_ + 1 < tokens_.size()) ++pos_;
    }
    bool atEnd() const { return cur().kind == TokenKind::End; }

    // Steps over the current token when it is `keyword` (a word) or `symbol`.
    bool accept(std::string_view keyword);
    bool acceptSymbol(std::string_view symbol);
    // The same, failing when it is not: "expected KEYWORD but found ...",
    // "expected ')' but found ...".
    void expect(std::string_view keyword);
    void expectSymbol(std::string_view symbol);
    // A name (word or [name]), read and stepped over: "expected <what> but found ...".
    const Token& expectName(std::string_view what);
    // An optional ';', then the end: "unexpected ... after the statement".
    void finish();

    // 'word', [name], a string, #date#, or the end of the statement.
    static std::string describe(const Token& t);

    // All throw AccessSqlError at the token's position.
    [[noreturn]] void fail(const std::string& what, const Token& at) const;
    [[noreturn]] void fail(const std::string& what) const { fail(what, cur()); }
    // "expected <what> but found <at>"
    [[noreturn]] void failExpected(std::string_view what, const Token& at) const;
    [[noreturn]] void failExpected(std::string_view what) const { failExpected(what, cur()); }
    // "unexpected <at> <where>", or "unexpected <at>" when where is empty.
    [[noreturn]] void failUnexpected(const Token& at, std::string_view where = {}) const;

private:
    std::string_view sql_;
    std::vector<Token> tokens_;
    std::size_t pos_ = 0;
};

}  // namespace jetsql
