// The rewriter on its own: Access SQL in, SQLite SQL out, errors with positions.
#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlRewriter.h"

#include <gtest/gtest.h>

namespace jetsql {
namespace {

// One translation case: Access SQL in, and the exact SQLite text expected out. The comparison is
// whole-string equality, so the spacing, added parentheses and quoting in the expected text are
// all part of the contract.
struct Case {
    const char* access;
    const char* sqlite;
};

// Table-driven: each input goes through rewriteAccessSql and is compared in full with its expected
// output. No database is involved, so these pin the textual translation only.
TEST(AccessSqlRewriter, TranslatesAccessConstructs) {
    // As the expected texts show, COLLATE JETTEXT is added to comparisons, IN, BETWEEN, GROUP BY
    // and ORDER BY terms unless the other side is a number or Boolean literal (for example "a > 1"
    // and "ORDER BY 2"). LIKE never gets it. Arithmetic and & become jet_* function calls rather
    // than SQLite operators. True, Yes and On become -1; False, No and Off become 0.
    const Case cases[] = {
        // names, strings, booleans, comparisons
        {"Select * from baglantiAyar ", R"(SELECT * FROM "baglantiAyar")"},
        {"SELECT [Şirket Adı], t.[a\"b] FROM [Tbl 1] AS t", R"(SELECT "Şirket Adı", "t"."a""b" FROM "Tbl 1" AS "t")"},
        {"SELECT \"it's\", 'say \"\"hi\"\"', \"a\"\"b\"", R"(SELECT 'it''s', 'say ""hi""', 'a"b')"},
        {"SELECT a FROM t WHERE Silindi=False and Varsayilan=True",
         R"(SELECT "a" FROM "t" WHERE (("Silindi" = 0) AND ("Varsayilan" = -1)))"},
        {"SELECT a FROM t WHERE a <> 'x'", R"(SELECT "a" FROM "t" WHERE ("a" <> 'x' COLLATE JETTEXT))"},
        // Yes, No, On and Off are Access's other Boolean constants; bracketed they are columns
        {"SELECT a FROM t WHERE Discontinued=No OR Flag = Yes AND [Yes] <> Off",
         R"(SELECT "a" FROM "t" WHERE (("Discontinued" = 0) OR (("Flag" = -1) AND ("Yes" <> 0))))"},
        {"SELECT IIf(a, On, Off) AS x FROM t INNER JOIN u ON (t.k = u.k) WHERE [On] = On",
         R"(SELECT (CASE WHEN "a" THEN -1 ELSE 0 END) AS "x" FROM "t" INNER JOIN "u" ON (("t"."k" = "u"."k" COLLATE JETTEXT)) WHERE ("On" = -1))"},
        // words inside strings and names are left alone
        {"SELECT 'True & False', [True], '-- x /* y */' FROM t",
         R"(SELECT 'True & False', "True", '-- x /* y */' FROM "t")"},
        // Access SQL has no comments: -- is minus minus, never written as two '-' for SQLite
        {"UPDATE Hesap SET Silindi = True, Bakiye = Bakiye--5 WHERE HesapID = 3",
         R"(UPDATE "Hesap" SET "Silindi" = -1, "Bakiye" = jet_minus("Bakiye", (- 5)) WHERE ("HesapID" = 3))"},
        {"SELECT 5--3 AS x, - -a, -(-b)", R"(SELECT jet_minus(5, (- 3)) AS "x", (- (- "a")), (- ((- "b"))))"},
        // TOP and DISTINCTROW
        {"SELECT TOP 5 a FROM t ORDER BY a DESC", R"(SELECT "a" FROM "t" ORDER BY "a" COLLATE JETTEXT DESC LIMIT 5)"},
        {"SELECT DISTINCTROW a FROM t", R"(SELECT "a" FROM "t")"},
        // DISTINCTROW: one row for each row of the tables drawn from, when they are some of those read
        {"SELECT DISTINCTROW c.Name FROM Customers AS c INNER JOIN Orders o ON c.ID = o.CID ORDER BY c.Name",
         R"(SELECT "c"."Name" FROM "Customers" AS "c" INNER JOIN "Orders" "o" ON ("c"."ID" = "o"."CID" COLLATE JETTEXT) GROUP BY "c".rowid ORDER BY "c"."Name" COLLATE JETTEXT)"},
        {"SELECT DISTINCTROW [C].*, P.x * 2 FROM ((C INNER JOIN P ON C.k = P.k) INNER JOIN D ON P.j = D.j), E",
         R"(SELECT "C".*, jet_times("P"."x", 2) FROM (("C" INNER JOIN "P" ON ("C"."k" = "P"."k" COLLATE JETTEXT)) INNER JOIN "D" ON ("P"."j" = "D"."j" COLLATE JETTEXT)), "E" GROUP BY "C".rowid, "P".rowid)"},
        {"SELECT DISTINCTROW c.a, o.b FROM c INNER JOIN o ON c.k = o.k",
         R"(SELECT "c"."a", "o"."b" FROM "c" INNER JOIN "o" ON ("c"."k" = "o"."k" COLLATE JETTEXT))"},
        {"SELECT DISTINCTROW c.a FROM c, o GROUP BY c.a",
         R"(SELECT "c"."a" FROM "c", "o" GROUP BY "c"."a" COLLATE JETTEXT)"},
        {"SELECT DISTINCTROW a FROM c, o", R"(SELECT "a" FROM "c", "o")"},
        {"SELECT DISTINCTROW Count(c.a) FROM c, o", R"(SELECT count("c"."a") FROM "c", "o")"},
        {"SELECT DISTINCT TOP 1 a FROM t", R"(SELECT DISTINCT "a" FROM "t" LIMIT 1)"},
        {"SELECT a FROM t WHERE b IN (SELECT TOP 2 b FROM u ORDER BY 1)",
         R"(SELECT "a" FROM "t" WHERE ("b" COLLATE JETTEXT IN (SELECT "b" FROM "u" ORDER BY 1 LIMIT 2)))"},
        // operators keep Access precedence
        {"SELECT a + 1 & b", R"(SELECT jet_concat(jet_plus("a", 1), "b"))"},
        {"SELECT a & b & c", R"(SELECT jet_concat("a", "b", "c"))"},
        {"SELECT a Mod b * c", R"(SELECT jet_mod("a", jet_times("b", "c")))"},
        {"SELECT a \\ b / c", R"(SELECT jet_intdiv("a", jet_div("b", "c")))"},
        {"SELECT -2^2, 2^-1", R"(SELECT (- jet_pow(2, 2)), jet_pow(2, (- 1)))"},
        {"SELECT a Xor b Or c", R"(SELECT jet_xor("a", (- ("b" OR "c"))))"},
        {"SELECT Not a = b And c", R"(SELECT (- ((NOT ("a" = "b" COLLATE JETTEXT)) AND "c")))"},
        // A truth value used as a value is Access's -1; conditions keep their form.
        {"SELECT (a > 1) = True FROM t WHERE (b > 2) AND c = 3",
         R"(SELECT (- ((- (("a" > 1))) = -1)) FROM "t" WHERE ((("b" > 2)) AND ("c" = 3)))"},
        {"UPDATE t SET f = (a = b), g = IIf(a > 1, 1, 2)",
         R"(UPDATE "t" SET "f" = (- (("a" = "b" COLLATE JETTEXT))), "g" = (CASE WHEN ("a" > 1) THEN 1 ELSE 2 END))"},
        {"SELECT a FROM t WHERE b Is Not Null And c Is Null",
         R"(SELECT "a" FROM "t" WHERE (("b" IS NOT NULL) AND ("c" IS NULL)))"},
        {"SELECT a FROM t WHERE b Not Between 1 And 2+3",
         R"(SELECT "a" FROM "t" WHERE ("b" COLLATE JETTEXT NOT BETWEEN 1 AND jet_plus(2, 3)))"},
        {"SELECT a FROM t WHERE b Not In ('x', \"y\") And c Not Like 'A*'",
         R"(SELECT "a" FROM "t" WHERE (("b" COLLATE JETTEXT NOT IN ('x', 'y')) AND ("c" NOT LIKE 'A*')))"},
        // dates become Jet serial numbers, typed as dates
        {"SELECT #12/31/2024#, #2024-03-05 14.07.09#, #1/2/2024 2:30 PM#",
         "SELECT jet_cdate(45657.0), jet_cdate(45356.58829861111), jet_cdate(45293.604166666664)"},
        // functions
        {"SELECT IIF (sum(Tutar) IS NOT NULL , sum(Tutar) , 0.0)",
         R"(SELECT (CASE WHEN (jet_sum("Tutar") IS NOT NULL) THEN jet_sum("Tutar") ELSE 0.0 END))"},
        {"SELECT Nz(a), Nz(a, 0), Count(*), Left$(a, 2), NOW()",
         R"(SELECT jet_nz("a"), COALESCE("a", 0), count(*), jet_left("a", 2), jet_now())"},
        {"SELECT Switch(a>1, 'x', True, 'y'), Choose(2, 'p', 'q')",
         R"(SELECT (CASE WHEN ("a" > 1) THEN 'x' WHEN -1 THEN 'y' END), (CASE jet_round(2) WHEN 1 THEN 'p' WHEN 2 THEN 'q' END))"},
        {"SELECT Left(a,1) FROM t LEFT JOIN u ON t.id = u.id RIGHT JOIN v ON u.k = v.k",
         R"(SELECT jet_left("a", 1) FROM "v" LEFT JOIN ("t" LEFT JOIN "u" ON ("t"."id" = "u"."id" COLLATE JETTEXT)) ON ("u"."k" = "v"."k" COLLATE JETTEXT))"},
        // RIGHT JOIN as a LEFT JOIN with its sides swapped, * keeping the columns' order
        {"SELECT * FROM a RIGHT JOIN b AS [x y] ON a.k = [x y].k WHERE a.n > 1",
         R"(SELECT "a".*, "x y".* FROM "b" AS "x y" LEFT JOIN "a" ON ("a"."k" = "x y"."k" COLLATE JETTEXT) WHERE ("a"."n" > 1))"},
        {"SELECT TOP 2 *, Right(s, 1) FROM (a INNER JOIN b ON a.k = b.k) RIGHT OUTER JOIN c ON Left(b.s, 1) = c.s",
         R"(SELECT "a".*, "b".*, "c".*, jet_right("s", 1) FROM "c" LEFT JOIN ("a" INNER JOIN "b" ON ("a"."k" = "b"."k" COLLATE JETTEXT)) ON (jet_left("b"."s", 1) = "c"."s" COLLATE JETTEXT) LIMIT 2)"},
        {"SELECT a.* FROM a WHERE a.k IN (SELECT c.k FROM b RIGHT JOIN c ON b.k = c.k)",
         R"(SELECT "a".* FROM "a" WHERE ("a"."k" COLLATE JETTEXT IN (SELECT "c"."k" FROM "c" LEFT JOIN "b" ON ("b"."k" = "c"."k" COLLATE JETTEXT))))"},
        // joins in parentheses, as Access writes them
        {"SELECT * FROM (a INNER JOIN b ON a.x=b.x) INNER JOIN c ON b.y=c.y",
         R"(SELECT * FROM ("a" INNER JOIN "b" ON ("a"."x" = "b"."x" COLLATE JETTEXT)) INNER JOIN "c" ON ("b"."y" = "c"."y" COLLATE JETTEXT))"},
        // data changes
        {"INSERT INTO t (a, [b c]) VALUES (1, 'x')", R"(INSERT INTO "t" ("a", "b c") VALUES (1, 'x'))"},
        {"INSERT INTO t(a) SELECT a FROM u", R"(INSERT INTO "t" ("a") SELECT "a" FROM "u")"},
        {"UPDATE t SET t.a = a & 'x', b = True WHERE c = 1",
         R"(UPDATE "t" SET "a" = jet_concat("a", 'x'), "b" = -1 WHERE ("c" = 1))"},
        {"DELETE * FROM t WHERE a = 1", R"(DELETE FROM "t" WHERE ("a" = 1))"},
        {"DELETE t.* FROM t", R"(DELETE FROM "t")"},
        {"DELETE FROM t;", R"(DELETE FROM "t")"},
        {"SELECT a FROM t; \n", R"(SELECT "a" FROM "t")"},
        {"SELECT a, Count(*) FROM t GROUP BY a HAVING Count(*) > 1 ORDER BY 2, a",
         R"(SELECT "a", count(*) FROM "t" GROUP BY "a" COLLATE JETTEXT HAVING (count(*) > 1) ORDER BY 2, "a" COLLATE JETTEXT)"},
        {"SELECT a FROM t WHERE Exists (SELECT * FROM u WHERE u.a = t.a)",
         R"(SELECT "a" FROM "t" WHERE EXISTS (SELECT * FROM "u" WHERE ("u"."a" = "t"."a" COLLATE JETTEXT)))"},
    };
    // SCOPED_TRACE labels every failure with its Access input. A failing case then names itself,
    // and the loop still runs the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        EXPECT_EQ(rewriteAccessSql(c.access), c.sqlite);
    }
}

// The expected error for one input. message need only occur somewhere in what(). position is a
// 1-based character offset: "SELECT 'abc" gives 8, the opening quote. "SELECT a = " (11
// characters) gives 12, one past the end, when the input runs out.
struct ErrorCase {
    const char* access;
    const char* message;
    std::size_t position;
};

// Each input must make rewriteAccessSql throw AccessSqlError. The position points at the offending
// token, for example 15 for PERCENT in "SELECT TOP 10 PERCENT". In "SELECT 1; SELECT 2" it is 11,
// where the second statement starts.
TEST(AccessSqlRewriter, RefusesWhatItCannotTranslateAndNamesThePosition) {
    const ErrorCase cases[] = {
        {"SELECT 1; SELECT 2", "only one statement", 11},
        {"SELECT 'abc", "unterminated string", 8},
        {"SELECT [abc", "unterminated [name]", 8},
        {"SELECT #2024-01-01", "unterminated #date#", 8},
        {"SELECT #13/45/2024#", "not a valid date", 8},
        {"SELECT TOP 10 PERCENT a FROM t", "TOP n PERCENT", 15},
        {"SELECT TOP x a FROM t", "TOP needs a whole number", 12},
        {"SELECT TOP 1 a FROM t UNION SELECT b FROM u", "TOP in a UNION", 8},
        {"SELECT a INTO b FROM t", "SELECT ... INTO", 10},
        {"UPDATE a INNER JOIN b ON a.x = b.x SET a.y = 1", "UPDATE over a join", 10},
        {"DELETE a.* FROM a INNER JOIN b ON a.x = b.x", "DELETE over a join", 25},
        {"SELECT Foo(1)", "unknown function 'Foo'", 8},
        {"SELECT Left(a)", "Left takes 2 argument(s), not 1", 8},
        {"SELECT IIf(a, b)", "IIf takes 3 argument(s), not 2", 8},
        {"SELECT a Eqv b", "Eqv is not supported", 10},
        {"SELECT (a", "expected ')' but found the end of the statement", 10},
        {"SELECT a)", "')' without a matching '('", 9},
        {"SELECT a FROM t WHERE", "expected an expression", 22},
        {"SELECT a = ", "expected an expression", 12},
        {"SELECT a != b", "operator '!=' is not Access SQL", 10},
        {"TRANSFORM Sum(a) SELECT b FROM t PIVOT c", "crosstab", 1},
        {"SELECT a\nFROM t\nWHERE b = 'x", "unterminated string", 27},
    };
    // ADD_FAILURE records a failure without returning, so the remaining cases still run. An
    // exception of any other type escapes the catch and ends the whole test.
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.access);
        try {
            rewriteAccessSql(c.access);
            ADD_FAILURE() << "no error";
        } catch (const AccessSqlError& e) {
            // A substring match lets what() carry extra context, such as the line and column,
            // around the core message.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_EQ(e.position(), c.position) << e.what();
        }
    }
}

TEST(AccessSqlRewriter, ErrorsNameLineAndColumnOfMultiLineStatements) {
    try {
        rewriteAccessSql("SELECT a\nFROM t\nWHERE b = 'x");
        FAIL();
    } catch (const AccessSqlError& e) {
        EXPECT_EQ(e.line(), 3u);
        EXPECT_EQ(e.column(), 11u);
        EXPECT_NE(std::string(e.what()).find("line 3, column 11"), std::string::npos);
    }
}

// Ş and ç take two bytes each in UTF-8 but count as one character each. Counting characters, Bogus
// starts at 15; counting bytes would give 17.
TEST(AccessSqlRewriter, PositionsCountCharactersNotBytes) {
    try {
        rewriteAccessSql("SELECT 'Şç' & Bogus(1)");
        FAIL();
    } catch (const AccessSqlError& e) {
        EXPECT_EQ(e.position(), 15u);
    }
}

// A bracketed name that matches a listed slot is written as ?N, N being the slot's 1-based index.
// The match ignores case, so [enter a VALUE] binds slot 1. slots.used records which slots the
// statement referenced.
TEST(AccessSqlRewriter, WritesListedParametersAsBoundSlots) {
    ParameterSlots slots;
    slots.add("Enter a value");
    slots.add("unused");
    const std::string sql =
        rewriteAccessStatement("SELECT a FROM t WHERE b = [enter a VALUE] AND t.unused = 1", &slots).sql;
    EXPECT_NE(std::string::npos, sql.find("?1")) << sql;
    // Only a bare bracketed name is looked up as a parameter. t.unused therefore stays a column
    // and slot 2 is left unused.
    EXPECT_NE(std::string::npos, sql.find("\"t\".\"unused\"")) << sql;  // a qualified name stays a column
    EXPECT_EQ((std::vector<bool>{true, false}), slots.used);
    // Form and report references are parameters, named as written; Forms!X alone and Forms.X.Y are names.
    const std::string forms =
        rewriteAccessStatement(
            "SELECT Forms!X, Forms.X.Y FROM t WHERE a = [Forms]![Orders]![Order ID] OR b = Reports!R!C.Value", &slots)
            .sql;
    // The same slots object is reused, so the form and report references are appended after the
    // two listed names. They become ?3 and ?4 in the order they appear.
    EXPECT_EQ(
        R"(SELECT "Forms"."X", "Forms"."X"."Y" FROM "t" WHERE (("a" = ?3 COLLATE JETTEXT) OR ("b" = ?4 COLLATE JETTEXT)))",
        forms);
    // New slots keep the reference exactly as written, brackets and "!" included, and are not
    // normalised.
    EXPECT_EQ((std::vector<std::string>{"Enter a value", "unused", "[Forms]![Orders]![Order ID]", "Reports!R!C.Value"}),
              slots.names);
    // Access writes the fields of a saved delete query; they delete whole rows.
    EXPECT_EQ(rewriteAccessSql("DELETE FROM t WHERE a > 1"), rewriteAccessSql("DELETE t.a, t.b FROM t WHERE a > 1"));
}

// The cases show how statements are classified. Leading whitespace is skipped and keywords match
// in any case. Parenthesised UNIONs count as Select, and CREATE VIEW and CREATE PROC both count as
// CreateQuery. A PARAMETERS prefix is looked through only when a semicolon ends it. A leading
// comment, an unterminated string, an empty string or a bare "CREATE UNIQUE" yields Other rather
// than an error.
TEST(AccessSqlRewriter, ClassifiesStatements) {
    const std::pair<const char*, StatementKind> cases[] = {
        {"  select * from t", StatementKind::Select},
        {"(SELECT 1) UNION (SELECT 2)", StatementKind::Select},
        {"Insert Into t Values (1)", StatementKind::Insert},
        {"update t set a=1", StatementKind::Update},
        {"DELETE * FROM t", StatementKind::Delete},
        {"CREATE TABLE t (a LONG)", StatementKind::CreateTable},
        {"Drop Table t", StatementKind::DropTable},
        {"CREATE INDEX i ON t (a)", StatementKind::CreateIndex},
        {"create unique index i on t (a)", StatementKind::CreateIndex},
        {"DROP INDEX i ON t", StatementKind::DropIndex},
        {"ALTER TABLE t ADD COLUMN c LONG", StatementKind::AlterTable},
        {"CREATE UNIQUE", StatementKind::Other},
        {"EXECUTE q 1, 'a'", StatementKind::Execute},
        {"exec [my query]", StatementKind::Execute},
        {"PARAMETERS a Long, [b c] Text(5); DELETE FROM t WHERE x = a", StatementKind::Delete},
        {"PARAMETERS a Long SELECT 1", StatementKind::Other},
        {"CREATE VIEW v AS SELECT 1", StatementKind::CreateQuery},
        {"Create Proc p AS DELETE FROM t", StatementKind::CreateQuery},
        {"DROP PROCEDURE p", StatementKind::DropQuery},
        {" \n SELECT 1", StatementKind::Select},
        {"/* note */ SELECT 1", StatementKind::Other},
        {"'unterminated", StatementKind::Other},
        {"", StatementKind::Other},
    };
    // Structured bindings unpack each pair. Streaming sql into the failure message names the input
    // that was misclassified.
    for (const auto& [sql, kind] : cases) EXPECT_EQ(classifyAccessSql(sql), kind) << sql;
}

}  // namespace
}  // namespace jetsql
