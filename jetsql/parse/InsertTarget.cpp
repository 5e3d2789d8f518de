#include "jetsql/parse/InsertTarget.h"

#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

namespace {

bool isName(const Token& t) {
    return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName;
}

}  // namespace

std::optional<InsertTarget> insertTargetOf(std::string_view accessSql) {
    std::vector<Token> tokens;
    try {
        tokens = tokenizeAccessSql(accessSql);
    } catch (const AccessSqlError&) {
        return std::nullopt;
    }
    if (tokens.size() < 3 || !tokens[0].is("INSERT") || !tokens[1].is("INTO") || !isName(tokens[2]))
        return std::nullopt;
    InsertTarget target{tokens[2].text, std::nullopt};
    if (tokens.size() < 4 || !tokens[3].isSymbol("(")) return target;
    std::vector<std::string> columns;
    for (size_t i = 4; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol(")")) {
            target.columns = std::move(columns);
            return target;
        }
        if (isName(tokens[i]))
            columns.push_back(tokens[i].text);
        else if (!tokens[i].isSymbol(","))
            return std::nullopt;  // not a plain column list: an expression or a subquery
    }
    return std::nullopt;
}

}  // namespace jetsql
