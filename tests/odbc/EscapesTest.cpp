// The driver's text handling that needs no file: escape sequences,
// connection strings and search patterns.
#include <gtest/gtest.h>

#include "odbc/Catalog.h"
#include "odbc/ConnectionString.h"
#include "odbc/Diagnostics.h"
#include "odbc/Escapes.h"

namespace odbc {
namespace {

// Each case pairs ODBC escape input with the Access SQL expected back. Fractional seconds in
// `{ts}` are dropped, and `LOCATE`'s arguments come out reordered for `InStr`. Braces inside
// quoted strings or bracketed names stay untouched, and an unlisted function name such as `Nz`
// passes through.
TEST(Escapes, BecomeTheAccessSqlTheyStandFor) {
    const struct {
        const char* odbc;
        const char* access;
    } cases[] = {
        {"SELECT * FROM t WHERE d = {d '2024-01-31'}", "SELECT * FROM t WHERE d = #2024-01-31#"},
        {"{ts '2024-01-31 10:11:12.250'}", "#2024-01-31 10:11:12#"},
        {"{t '10:11:12'}", "#10:11:12#"},
        {"{fn LCASE(Name)}", "LCase(Name)"},
        {"{fn LOCATE('b', Name, 2)}", "InStr(2, Name, 'b')"},
        {"{fn CONVERT(Qty, SQL_VARCHAR)}", "CStr(Qty)"},
        {"{fn TIMESTAMPADD(SQL_TSI_MONTH, 1, Made)}", "DateAdd('m', 1, Made)"},
        {"{fn CURRENT_DATE}", "Date()"},
        {"{fn UCASE({fn LTRIM(x)})}", "UCase(LTRIM(x))"},
        {"SELECT * FROM {oj a LEFT OUTER JOIN b ON a.k = b.k}", "SELECT * FROM a LEFT OUTER JOIN b ON a.k = b.k"},
        {"{call [Monthly Totals](2024, 'x')}", "EXECUTE [Monthly Totals] 2024, 'x'"},
        {"{?= call Totals}", "EXECUTE [Totals]"},
        {"SELECT '{d not an escape}', [a{b}] FROM t", "SELECT '{d not an escape}', [a{b}] FROM t"},
        {"{fn Nz(x, 0)}", "Nz(x, 0)"},
    };
    // Streaming the input names the failing case in the report.
    for (const auto& c : cases) EXPECT_EQ(c.access, translateEscapes(c.odbc)) << c.odbc;
}

TEST(Escapes, ThatAreNotKnownOrNotClosedAreRefused) {
    // Each input must throw `OdbcError` with SQLSTATE 42000. The inputs cover a malformed date
    // literal, a wrong argument count, unclosed braces and quotes, interval and escape clauses,
    // and an unsupported `CONVERT` target.
    for (const char* bad : {"{d 2024-01-01}", "{fn MOD(1)}", "SELECT {fn UCASE(x)", "{interval '1' day}",
                            "x LIKE 'a%' {escape '\\'}", "{fn CONVERT(x, SQL_INTERVAL_DAY)}", "'unclosed"}) {
        try {
            translateEscapes(bad);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << bad;
        } catch (const OdbcError& e) {
            EXPECT_EQ("42000", e.state()) << bad;
        }
    }
}

TEST(ConnectionStrings, ReadAsOdbcWritesThem) {
    // Keys match case-insensitively, and an empty `";;"` segment is skipped. A braced value keeps
    // its `';'`, and `"}}"` inside braces reads as one `'}'`, so `{se;cr}}et}` gives `se;cr}et`.
    const ConnectionString c =
        ConnectionString::parse(" Driver = {Kavro Access Driver} ; DBQ=/data/a.mdb ;PWD={se;cr}}et};ReadOnly=1;;");
    EXPECT_EQ("Kavro Access Driver", c.get("DRIVER"));
    EXPECT_EQ("/data/a.mdb", c.get("dbq")) << "spaces around an unbraced value are dropped";
    EXPECT_EQ("se;cr}et", c.get("Pwd"));
    EXPECT_TRUE(isTrueWord(*c.get("READONLY")));
    EXPECT_FALSE(c.has("Exclusive"));
    EXPECT_THROW(ConnectionString::parse("DBQ={unclosed"), OdbcError);
    try {
        // A malformed segment must be refused without its message echoing the password value.
        ConnectionString::parse("DBQ=x;PWD=secret;junk");
        ADD_FAILURE();
    } catch (const OdbcError& e) {
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
    // For the round trip to work, `text()` must brace a value containing `';'` so that parsing it
    // again yields `x;y`.
    const ConnectionString back = ConnectionString::parse(ConnectionString::parse("A={x;y};B=z").text());
    EXPECT_EQ("x;y", back.get("a"));
}

TEST(SearchPatterns, MatchAsOdbcSays) {
    // `'%'` matches any run of characters and `'_'` exactly one; matching ignores case.
    EXPECT_TRUE(matchesPattern("%", "Orders"));
    EXPECT_TRUE(matchesPattern("ord%", "Orders"));
    EXPECT_TRUE(matchesPattern("O_ders", "Orders"));
    EXPECT_TRUE(matchesPattern("_irket", "Şirket")) << "'_' is one character, not one byte";
    // The pattern must cover the whole name, not a prefix.
    EXPECT_FALSE(matchesPattern("Ord", "Orders"));
    // A backslash makes the following `'_'` literal.
    EXPECT_TRUE(matchesPattern("fr\\_Sirket", "fr_Sirket"));
    EXPECT_FALSE(matchesPattern("fr\\_Sirket", "frXSirket"));
}

}  // namespace
}  // namespace odbc
