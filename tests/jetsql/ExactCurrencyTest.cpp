// Currency is exact end to end, as in Jet: totals of amounts whose sum as
// Doubles drifts come out to the cent, through GROUP BY, saved queries
// nested in each other and Avg; products with numbers keep four decimals;
// comparisons see the exact values; results read back as Currency.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/jetsql/NewFileTest.h"
#include "jet/Value.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {
namespace {

// Amounts in units (ten-thousandths) by category, chosen so that adding them
// as Doubles drifts away from the exact total (0.1 + 0.2 and the like).
struct Line {
    // Ten-thousandths of the currency unit.
    std::string category;
    int64_t units;
    // Runs from 1 to 7.
    int quantity;
};

// Makes 48 lines, dealt out to the four categories in turn, so each category gets 12. For example,
// i = 1 gives 10 + 7919 + 7 = 7936 cents, which is 79360 units, with quantity 2.
std::vector<Line> salesLines() {
    static const char* const kCategories[] = {"Beverages", "Condiments", "Confections", "Seafood"};
    std::vector<Line> lines;
    for (int i = 0; i < 48; ++i) {
        // 0.10, 0.20, ..., with cents that binary fractions cannot hold.
        const int64_t cents = 10 + (i * 7919) % 9000 + (i % 3 == 0 ? 0 : 7);
        // When i is a multiple of 5, 5 units are added so that the fourth decimal is in use. i = 0
        // gives 1000 + 5 = 1005 units, which is 0.1005.
        lines.push_back({kCategories[i % 4], cents * 100 + (i % 5 == 0 ? 5 : 0), 1 + i % 7});
    }
    return lines;
}

std::string amountText(int64_t units) {
    // The amount goes into the INSERT as the text formatCurrency produces.
    return jet::formatCurrency(jet::Currency{units});
}

class ExactCurrency : public NewFileTest {
protected:
    void makeSales() {
        s->execute("CREATE TABLE Sales (LineID COUNTER PRIMARY KEY, Category TEXT(20), Amount CURRENCY, Quantity LONG)");
        for (const Line& line : salesLines())
            s->execute("INSERT INTO Sales (Category, Amount, Quantity) VALUES ('" + line.category + "', " +
                       amountText(line.units) + ", " + std::to_string(line.quantity) + ")");
    }

    // The single Currency value of a statement's first row, in units.
    int64_t currencyOf(const std::string& statement) {
        auto q = s->query(statement);
        EXPECT_TRUE(q->next());
        const jet::Value v = q->value(0);
        EXPECT_TRUE(std::holds_alternative<jet::Currency>(v)) << statement;
        return std::holds_alternative<jet::Currency>(v) ? std::get<jet::Currency>(v).units : 0;
    }
};

TEST_F(ExactCurrency, TotalsByCategoryAreExactWhereDoublesDrift) {
    makeSales();
    std::map<std::string, int64_t> exact;
    std::map<std::string, int64_t> exactLines;
    std::map<std::string, double> asDoubles;
    for (const Line& line : salesLines()) {
        // The expected totals are summed as integers, so they are exact. Only asDoubles carries
        // the drift of binary fractions.
        exact[line.category] += line.units;
        exactLines[line.category] += line.units * line.quantity;
        asDoubles[line.category] += static_cast<double>(line.units) / 10000.0;
    }
    int drifting = 0;
    for (const auto& [category, units] : exact) drifting += asDoubles[category] != static_cast<double>(units) / 10000.0;
    // The test checks that the data really drifts as Doubles. Without that, the exact totals below
    // would prove nothing.
    ASSERT_GT(drifting, 0) << "the amounts must show the drift of Doubles";

    // Category Totals reads from Line Totals, so the last two cases go through two nested saved
    // queries.
    s->execute("CREATE VIEW [Line Totals] AS SELECT Category, CCur(Amount * Quantity) AS LineTotal FROM Sales");
    s->execute(
        "CREATE VIEW [Category Totals] AS SELECT Category, Sum(LineTotal) AS CategoryTotal FROM [Line Totals] "
        "GROUP BY Category");
    // A total read from a saved query comes as the Double of the exact amount.
    const struct {
        const char* statement;
        const std::map<std::string, int64_t>& expected;
        bool typed;  // the total is Currency
    } cases[] = {
        {"SELECT Category, Sum(Amount) FROM Sales GROUP BY Category ORDER BY Category", exact, true},
        {"SELECT Category, Sum(Amount) AS Total FROM Sales GROUP BY Category ORDER BY Sum(Amount) DESC", exact, true},
        {"SELECT Category, Sum(CCur(Amount * Quantity)) FROM Sales GROUP BY Category", exactLines, true},
        {"SELECT Category, CategoryTotal FROM [Category Totals] ORDER BY Category", exactLines, false},
        {"SELECT Category, Sum(CategoryTotal) FROM [Category Totals] GROUP BY Category", exactLines, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        auto q = s->query(c.statement);
        int rows = 0;
        while (q->next()) {
            ++rows;
            const std::string category = std::get<std::string>(q->value(0));
            const jet::Value total = q->value(1);
            if (c.typed) {
                ASSERT_TRUE(std::holds_alternative<jet::Currency>(total)) << category;
                EXPECT_EQ(c.expected.at(category), std::get<jet::Currency>(total).units) << category;
            } else {
                ASSERT_TRUE(std::holds_alternative<double>(total)) << category;
                // The comparison is exact, not approximate. The Double must be the one nearest to
                // the exact total, not a sum that drifted.
                EXPECT_EQ(static_cast<double>(c.expected.at(category)) / 10000.0, std::get<double>(total)) << category;
            }
        }
        // Each of the four categories gives exactly one row.
        EXPECT_EQ(4, rows);
    }
    int64_t all = 0;
    for (const auto& [category, units] : exact) all += units;
    EXPECT_EQ(all, currencyOf("SELECT Sum(Amount) FROM Sales"));
    // The sum must stay exact through a subquery with its own ORDER BY.
    EXPECT_EQ(all, currencyOf("SELECT Sum(Amount) FROM (SELECT Amount FROM Sales ORDER BY Category)"));
}

TEST_F(ExactCurrency, ArithmeticKeepsFourDecimals) {
    s->execute("CREATE TABLE Prices (Price CURRENCY, Rate DOUBLE)");
    // Price is 100050 units. Rate is a Double, which sends the second query to Double results.
    s->execute("INSERT INTO Prices (Price, Rate) VALUES (10.005, 0.1)");
    const struct {
        const char* expression;
        int64_t units;
    } cases[] = {
        {"CCur(10.005) * 100", 10005000},
        {"Price * 100", 10005000},
        {"Price * 3 - CCur(0.015)", 300000},
        {"Price + Price + Price", 300150},
        {"CCur(0.0003) * CCur(0.5)", 2},  // 0.00015 to even
        {"CCur(0.0001) * CCur(0.5)", 0},  // 0.00005 to even
        {"CCur(2.00005)", 20000},
        {"CCur(2.00015)", 20002},
        {"CCur(-2.50005)", -25000},
        {"IIf(Rate > 0, Price, CCur(0)) * 2", 200100},
        {"Nz(Price, 0) + 1", 110050},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // Each expression works on the single row of Prices. For example, 30.015 - 0.015 = 30,
        // which is 300000 units, and Nz(Price, 0) + 1 = 11.005, which is 110050.
        EXPECT_EQ(c.units, currencyOf(std::string("SELECT ") + c.expression + " FROM Prices"));
    }
    // With a Double the result is a Double, and a division always is.
    auto q = s->query("SELECT Price * Rate, Price / 5, TypeName(Price * 1.5), TypeName(Price + 1) FROM Prices");
    ASSERT_TRUE(q->next());
    EXPECT_TRUE(std::holds_alternative<double>(q->value(0)));
    EXPECT_TRUE(std::holds_alternative<double>(q->value(1)));
    // TypeName reports the Access type of the expression's result.
    EXPECT_EQ(jet::Value(std::string("Double")), q->value(2));
    EXPECT_EQ(jet::Value(std::string("Currency")), q->value(3));
}

TEST_F(ExactCurrency, ComparisonsAndGroupsSeeExactValues) {
    s->execute("CREATE TABLE Parts (Part TEXT(10), Cost CURRENCY)");
    // Parts a (0.1 + 0.2), b (0.3) and c (0.15 + 0.15) all total exactly 0.3. As Doubles, 0.1 +
    // 0.2 would miss 0.3.
    for (const char* row : {"('a', 0.1)", "('a', 0.2)", "('b', 0.3)", "('c', 0.15)", "('c', 0.15)"})
        s->execute(std::string("INSERT INTO Parts (Part, Cost) VALUES ") + row);
    const struct {
        const char* statement;
        int64_t count;
    } cases[] = {
        {"SELECT Count(*) FROM (SELECT Part FROM Parts GROUP BY Part HAVING Sum(Cost) = 0.3)", 3},
        {"SELECT Count(*) FROM Parts WHERE Cost * 3 = 0.45", 2},
        {"SELECT Count(*) FROM Parts WHERE Cost + CCur(0.2) = 0.3", 1},
        {"SELECT Count(*) FROM (SELECT Sum(Cost) AS Total FROM Parts GROUP BY Part) GROUP BY Total", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        auto q = s->query(c.statement);
        ASSERT_TRUE(q->next());
        EXPECT_EQ(jet::Value(c.count), q->value(0));
        // Each statement yields exactly one row.
        EXPECT_FALSE(q->next());
    }
    EXPECT_EQ(1800, currencyOf("SELECT Avg(Cost) FROM Parts"));       // 0.9 / 5
    // The two c rows average 0.15, which is 1500 units.
    EXPECT_EQ(1500, currencyOf("SELECT Avg(Cost) FROM Parts WHERE Part = 'c'"));
}

TEST_F(ExactCurrency, OverflowIsAnErrorNamingTheValue) {
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"SELECT CCur(922337203685477) * 10", "9223372036854770"},
        {"SELECT CCur(900000000000000) + CCur(900000000000000)", "1800000000000000"},
        {"SELECT CCur(1E+16)", "1E+16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            auto q = s->query(c.statement);
            // next() is called because the overflow may only appear when the row is computed. An
            // error from query() or from next() counts either way.
            q->next();
            ADD_FAILURE() << "no error";
        } catch (const JetSqlError& e) {
            EXPECT_NE(std::string(e.what()).find("Overflow"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace jetsql
