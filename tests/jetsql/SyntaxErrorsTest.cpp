// Syntax errors read alike whichever parser of the SQL layer finds them:
// "expected X but found Y" or "unexpected Y after the statement", Y naming
// the token as written, with its position.
#include "jetsql/parse/AccessDdl.h"
#include "jetsql/parse/AccessParameters.h"
#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/parse/SavedQueryParser.h"

#include <gtest/gtest.h>

#include <functional>

namespace jetsql {
namespace {

TEST(SyntaxErrors, EveryParserWordsThemOneWay) {
    const struct {
        std::function<void()> parse;
        const char* message;
    } cases[] = {
        {[] { parseCreateTable("CREATE TABLE t (a LONG"); },
         "expected ')' but found the end of the statement (at position 23)"},
        {[] { rewriteAccessSql("SELECT (a"); }, "expected ')' but found the end of the statement (at position 10)"},
        {[] { parseCreateQuery("CREATE VIEW v AS SELECT a FROM (t"); },
         "expected ')' but found the end of the statement (at position 34)"},
        {[] { parseCreateIndex("CREATE INDEX i ON t [a]"); }, "expected '(' but found [a] (at position 21)"},
        {[] { parseDropTable("DROP TABLE 'x'"); }, "expected a table name but found a string (at position 12)"},
        {[] { rewriteAccessSql("SELECT a FROM t WHERE a IS #1/1/2000#"); },
         "expected Null after Is but found #1/1/2000# (at position 28)"},
        {[] { splitParameterClause("PARAMETERS p Text SELECT p"); },
         "expected ',' or ';' in the PARAMETERS declarations but found 'SELECT' (at position 19)"},
        {[] { parseExecute("EXECUTE q 1 2"); }, "expected ',' between parameter values but found '2' (at position 13)"},
        {[] { parseDropTable("DROP TABLE t x"); }, "unexpected 'x' after the statement (at position 14)"},
        {[] { parseDropQuery("DROP VIEW v; x"); }, "unexpected 'x' after the statement (at position 14)"},
        {[] { parseExecute("EXEC q;;"); }, "unexpected ';' after the statement (at position 8)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            c.parse();
            ADD_FAILURE() << "no error";
        } catch (const AccessSqlError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace jetsql
