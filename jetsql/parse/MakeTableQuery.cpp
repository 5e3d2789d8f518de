/*
 * Splits a make-table query, SELECT ... INTO table FROM ..., into the name of the table it makes,
 * any leading PARAMETERS text, and the SELECT without its INTO clause. The PARAMETERS clause is
 * split off first and only the statement after it is tokenized. The code finds an INTO at bracket
 * depth zero that comes before any top-level FROM or ';'. It reads the name after INTO and then
 * cuts INTO and that name out of the statement text using token offsets.
 */
#include "jetsql/parse/MakeTableQuery.h"

#include "jetsql/parse/AccessParameters.h"
#include "jetsql/parse/AccessSqlLexer.h"

namespace jetsql {

std::optional<MakeTableQuery> splitMakeTable(std::string_view sql) {
    const ParameterClause clause = splitParameterClause(sql);
    std::optional<TokenWalker> opened = TokenWalker::tryOpen(clause.statement);
    if (!opened) return std::nullopt;
    TokenWalker& w = *opened;
    std::size_t first = 0;
    while (w.at(first).isSymbol("(")) ++first;
    // Leading brackets are skipped so that a bracketed SELECT still counts; any other statement
    // gives nullopt, not an error.
    if (!w.at(first).is("SELECT")) return std::nullopt;
    // INTO at the top level, before the first FROM there.
    int depth = 0;
    std::size_t into = 0;
    for (std::size_t i = first; w.at(i).kind != TokenKind::End; ++i) {
        const Token& t = w.at(i);
        if (t.isSymbol("(")) ++depth;
        if (t.isSymbol(")")) --depth;
        if (depth != 0) continue;
        if (t.is("FROM") || t.isSymbol(";")) break;
        if (t.is("INTO")) {
            into = i;
            break;
        }
    }
    // Zero can mean "not found" because the scan starts at the SELECT token, so a real INTO always
    // has an index of at least one.
    if (into == 0) return std::nullopt;
    w.seek(into + 1);
    MakeTableQuery q;
    // The PARAMETERS text is the part of sql before the statement, measured by pointer difference,
    // so clause.statement has to view into sql.
    q.parameters = std::string(sql.substr(0, static_cast<std::size_t>(clause.statement.data() - sql.data())));
    if (w.cur().is("FROM")) w.failExpected("the name of the table to make after INTO");
    q.table = w.expectName("the name of the table to make after INTO").text;
    if (w.cur().isSymbol(".") || w.cur().isSymbol("!"))
        w.fail("a make-table query makes a table of this file: the name after INTO takes no qualifier");
    if (w.cur().is("IN"))
        w.fail("a make-table query into another database file (INTO ... IN '...') is not supported: "
               "the table can only be made in this file");
    const std::string_view text = clause.statement;
    // For example, "SELECT a INTO t FROM x" becomes "SELECT a " joined to "FROM x", giving "SELECT
    // a FROM x".
    q.select = std::string(text.substr(0, w.at(into).offset)) + std::string(text.substr(w.cur().offset));
    return q;
}

}  // namespace jetsql
