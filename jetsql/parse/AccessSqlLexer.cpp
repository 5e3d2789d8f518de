/*
 * Splits a statement into tokens in one pass and provides TokenWalker's helpers. Lexer::run skips
 * blanks and lets next pick a reader by the first character: quote, bracket, backquote, '#',
 * digit, word start or symbol. It ends the list with an End token at the text's size, and every
 * failure throws AccessSqlError at the failing token's starting byte. TokenWalker takes those
 * tokens, or given ones to which it adds End if it is missing. Its accept and expect methods step
 * over matching tokens or throw with the wording that describe gives.
 */
#include "jetsql/parse/AccessSqlLexer.h"

#include "jetsql/parse/AccessSqlError.h"

#include <cctype>

namespace jetsql {

// Compares byte by byte with ASCII folding. The unsigned char casts keep bytes of 0x80 and above
// out of tolower's undefined negative range, so non-ASCII bytes must match exactly.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool Token::is(std::string_view keyword) const {
    return kind == TokenKind::Word && equalsIgnoreCase(text, keyword);
}

namespace {

// Any byte of 0x80 or more counts as a letter, so a UTF-8 name runs on as one word without being
// decoded.
bool isWordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool isWordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c >= 0x80;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

class Lexer {
public:
    explicit Lexer(std::string_view sql) : sql_(sql) {}

    // Empty or all-blank text gives just the End token.
    std::vector<Token> run() {
        std::vector<Token> tokens;
        while (true) {
            skipBlanks();
            if (i_ >= sql_.size()) break;
            tokens.push_back(next());
        }
        tokens.push_back(Token{TokenKind::End, {}, sql_.size()});
        return tokens;
    }

private:
    [[noreturn]] void fail(const std::string& what, std::size_t at) const { throw AccessSqlError(what, at, sql_); }

    // A '\0' past the end fails every digit, word and symbol test, so lookahead needs no bounds
    // checks of its own.
    char peek(std::size_t ahead = 0) const { return i_ + ahead < sql_.size() ? sql_[i_ + ahead] : '\0'; }

    // Access SQL has no comments: "a--5" is a minus minus 5.
    void skipBlanks() {
        while (i_ < sql_.size()) {
            const char c = sql_[i_];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v') return;
            ++i_;
        }
    }

    Token next() {
        const std::size_t start = i_;
        const char c = sql_[i_];
        if (c == '"' || c == '\'') return quoted(TokenKind::String, c, c, "unterminated string");
        if (c == '[') return quoted(TokenKind::QuotedName, '[', ']', "unterminated [name]");
        if (c == '`') return quoted(TokenKind::QuotedName, '`', '`', "unterminated `name`");
        if (c == '#') return date();
        // A '.' starts a number only before a digit (".5"). Otherwise it falls through to the
        // single-character symbols.
        if (isDigit(c) || (c == '.' && isDigit(peek(1)))) return number();
        if (isWordStart(static_cast<unsigned char>(c))) {
            while (i_ < sql_.size() && isWordChar(static_cast<unsigned char>(sql_[i_]))) ++i_;
            if (peek() == '$') ++i_;
            return Token{TokenKind::Word, std::string(sql_.substr(start, i_ - start)), start};
        }
        // Two-character operators are tried before single ones, so "<=" is not read as '<' then
        // '='. The four foreign spellings are refused at their start instead of being split into
        // symbols.
        static constexpr std::string_view kTwo[] = {"<>", "<=", ">=", "!=", "=<", "=>", "||"};
        for (std::string_view two : kTwo) {
            if (sql_.substr(i_, 2) == two) {
                if (two == "!=" || two == "=<" || two == "=>" || two == "||")
                    fail("operator '" + std::string(two) + "' is not Access SQL", start);
                i_ += 2;
                return Token{TokenKind::Symbol, std::string(two), start};
            }
        }
        static constexpr std::string_view kOne = "(),.;!=<>+-*/\\&^?";
        if (kOne.find(c) != std::string_view::npos) {
            ++i_;
            return Token{TokenKind::Symbol, std::string(1, c), start};
        }
        fail(std::string("unexpected character '") + c + "'", start);
    }

    Token quoted(TokenKind kind, char open, char close, const char* unterminated) {
        const std::size_t start = i_;
        ++i_;
        std::string value;
        while (true) {
            if (i_ >= sql_.size()) fail(unterminated, start);
            const char c = sql_[i_];
            if (c == close) {
                // Only strings undo a doubled closing quote ('it''s' gives it's). In a name, the
                // first closing character ends it.
                if (kind == TokenKind::String && peek(1) == close) {
                    value.push_back(close);
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            if (kind == TokenKind::QuotedName && open == '[' && c == '[') fail("'[' inside a [name]", i_);
            value.push_back(c);
            ++i_;
        }
        // An empty string is allowed but an empty name is not. Unterminated text fails at the
        // opening character, not at the end of the text.
        if (kind == TokenKind::QuotedName && value.empty()) fail("empty name", start);
        return Token{kind, std::move(value), start};
    }

    Token date() {
        const std::size_t start = i_;
        // The text between the '#' signs is kept unchecked and cannot contain '#'. Its meaning is
        // left to whatever reads Date tokens.
        const std::size_t end = sql_.find('#', i_ + 1);
        if (end == std::string_view::npos) fail("unterminated #date#", start);
        i_ = end + 1;
        return Token{TokenKind::Date, std::string(sql_.substr(start + 1, end - start - 1)), start};
    }

    Token number() {
        const std::size_t start = i_;
        while (isDigit(peek())) ++i_;
        if (peek() == '.') {
            ++i_;
            while (isDigit(peek())) ++i_;
        }
        // An exponent is taken only when digits follow 'e', with an optional sign between them, so
        // in "1e" the 'e' is left for the check below.
        if ((peek() == 'e' || peek() == 'E') &&
            (isDigit(peek(1)) || ((peek(1) == '+' || peek(1) == '-') && isDigit(peek(2))))) {
            i_ += 2;
            while (isDigit(peek())) ++i_;
        }
        // A letter or '_' right after the digits, as in "12abc" or "1e", makes the number
        // malformed instead of giving a number followed by a word.
        if (isWordChar(static_cast<unsigned char>(peek()))) fail("malformed number", start);
        return Token{TokenKind::Number, std::string(sql_.substr(start, i_ - start)), start};
    }

    std::string_view sql_;
    std::size_t i_ = 0;
};

}  // namespace

std::vector<Token> tokenizeAccessSql(std::string_view sql) {
    return Lexer(sql).run();
}

// Because it works on tokens, a match inside a string literal is skipped. A bracketed name matches
// by its inner text and returns the offset of its '['.
std::size_t firstNameOffset(std::string_view sql, std::string_view name) {
    const std::optional<TokenWalker> w = TokenWalker::tryOpen(sql);
    if (!w) return std::string_view::npos;
    for (const Token& t : w->tokens())
        if (t.isName() && equalsIgnoreCase(t.text, name)) return t.offset;
    return std::string_view::npos;
}

TokenWalker::TokenWalker(std::string_view sql) : TokenWalker(sql, tokenizeAccessSql(sql)) {}

// End is added when missing, so cur, at and seek, which clamp to the last token, always land on
// End.
TokenWalker::TokenWalker(std::string_view sql, std::vector<Token> tokens) : sql_(sql), tokens_(std::move(tokens)) {
    if (tokens_.empty() || tokens_.back().kind != TokenKind::End)
        tokens_.push_back(Token{TokenKind::End, {}, sql_.size()});
}

// Only an AccessSqlError from tokenizing is turned into no walker; other exceptions pass through.
std::optional<TokenWalker> TokenWalker::tryOpen(std::string_view sql) {
    try {
        return TokenWalker(sql);
    } catch (const AccessSqlError&) {
        return std::nullopt;
    }
}

bool TokenWalker::accept(std::string_view keyword) {
    if (!cur().is(keyword)) return false;
    advance();
    return true;
}

bool TokenWalker::acceptSymbol(std::string_view symbol) {
    if (!cur().isSymbol(symbol)) return false;
    advance();
    return true;
}

void TokenWalker::expect(std::string_view keyword) {
    if (!accept(keyword)) failExpected(keyword);
}

void TokenWalker::expectSymbol(std::string_view symbol) {
    if (!acceptSymbol(symbol)) failExpected("'" + std::string(symbol) + "'");
}

// The returned reference points into tokens_, which changes only in the constructor, so it stays
// valid while the walker lives.
const Token& TokenWalker::expectName(std::string_view what) {
    const Token& t = cur();
    if (!t.isName()) failExpected(what);
    advance();
    return t;
}

// Only one ';' is stepped over, so "SELECT 1;;" fails on the second one.
void TokenWalker::finish() {
    acceptSymbol(";");
    if (!atEnd()) failUnexpected(cur(), "after the statement");
}

// A string's contents are never quoted back, only "a string". Words, numbers and symbols appear in
// single quotes.
std::string TokenWalker::describe(const Token& t) {
    switch (t.kind) {
        case TokenKind::End:
            return "the end of the statement";
        case TokenKind::String:
            return "a string";
        case TokenKind::Date:
            return "#" + t.text + "#";
        case TokenKind::QuotedName:
            return "[" + t.text + "]";
        default:
            return "'" + t.text + "'";
    }
}

void TokenWalker::fail(const std::string& what, const Token& at) const {
    throw AccessSqlError(what, at.offset, sql_);
}

void TokenWalker::failExpected(std::string_view what, const Token& at) const {
    fail("expected " + std::string(what) + " but found " + describe(at), at);
}

void TokenWalker::failUnexpected(const Token& at, std::string_view where) const {
    fail("unexpected " + describe(at) + (where.empty() ? "" : " " + std::string(where)), at);
}

}  // namespace jetsql
