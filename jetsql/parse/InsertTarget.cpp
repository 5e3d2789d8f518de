#include "jetsql/parse/InsertTarget.h"

#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

// Reads the target table of INSERT INTO, and its column list when that holds only names, from the
// statement's tokens; any other shape gives nullopt.
std::optional<InsertTarget> insertTargetOf(std::string_view accessSql) {
    std::optional<TokenWalker> walker = TokenWalker::tryOpen(accessSql);
    if (!walker) return std::nullopt;
    TokenWalker& w = *walker;
    if (!w.accept("INSERT") || !w.accept("INTO") || !w.cur().isName()) return std::nullopt;
    InsertTarget target{w.cur().text, std::nullopt};
    w.advance();
    // Without '(' the target has no column list, and columns stays nullopt.
    if (!w.acceptSymbol("(")) return target;
    std::vector<std::string> columns;
    for (; !w.atEnd(); w.advance()) {
        if (w.cur().isSymbol(")")) {
            target.columns = std::move(columns);
            return target;
        }
        // Only names and commas are accepted, and a list never closed also gives nullopt.
        if (w.cur().isName())
            columns.push_back(w.cur().text);
        else if (!w.cur().isSymbol(","))
            return std::nullopt;  // not a plain column list: an expression or a subquery
    }
    return std::nullopt;
}

}  // namespace jetsql
