// Crosstab queries (TRANSFORM ... PIVOT) run as Access runs them: a column
// per listed value in the list's order, or per distinct value in ascending
// order with "<>" for Null; rows by their headings; only the rows of each
// column's value aggregated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jetsql/NewFileTest.h"
#include "jet/Value.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {
namespace {

// NewFileTest supplies the session s. SetUp must call its base first so that s exists before the
// table is created.
class Crosstab : public NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        s->execute("CREATE TABLE Orders (OrderID COUNTER PRIMARY KEY, Product TEXT(20), OrderDate DATETIME, "
                   "Amount CURRENCY, Region TEXT(10))");
        // OrderID is a counter and fills itself, so the columns are listed. Tea has two West
        // orders in 1997's first quarter and a May order with no Region. Coffee has an East order
        // in August and a 'west' order in November. Beer has one order in December 1996.
        for (const char* row : {"('Tea', #1/15/1997#, 0.1, 'West')", "('Tea', #2/15/1997#, 0.2, 'West')",
                                "('Tea', #5/1/1997#, 10.5, Null)", "('Coffee', #8/1/1997#, 7, 'East')",
                                "('Coffee', #11/30/1997#, 3.25, 'west')", "('Beer', #12/1/1996#, 99, 'East')"})
            s->execute(std::string("INSERT INTO Orders (Product, OrderDate, Amount, Region) VALUES ") + row);
    }

    // Column names, then each row's values as text ("" for Null).
    std::vector<std::string> table(const std::string& statement, const NamedParams& params = {}) {
        // Named parameters are bound by name. Statements that declare no parameter receive them as
        // well.
        auto q = s->query(statement, params);
        std::vector<std::string> out;
        std::string names;
        // The first entry lists the column names, so the column order is compared as well as the
        // data.
        for (int i = 0; i < q->columnCount(); ++i) names += (i ? "|" : "") + q->column(i).name;
        out.push_back(names);
        while (q->next()) {
            std::string row;
            for (int i = 0; i < q->columnCount(); ++i) {
                // A Null, or any alternative not handled below, leaves the text empty. Currency is
                // printed with four decimals, such as 3.2500. A Double is prefixed so that it
                // cannot pass for Currency.
                const jet::Value v = q->value(i);
                std::string text;
                if (const auto* c = std::get_if<jet::Currency>(&v)) text = jet::formatCurrency(*c);
                if (const auto* n = std::get_if<int64_t>(&v)) text = std::to_string(*n);
                if (const auto* t = std::get_if<std::string>(&v)) text = *t;
                if (const auto* d = std::get_if<double>(&v)) text = "double " + std::to_string(*d);
                row += (i ? "|" : "") + text;
            }
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(Crosstab, ColumnsFollowTheListOrTheSortedValues) {
    // The Year filter drops Beer. Coffee's August order lands in Qtr 3 and its November order in
    // Qtr 4. Tea's 0.1 and 0.2 add up to 0.3 in Qtr 1, and 10.5 is in Qtr 2. Lines counts all of a
    // product's rows, not just those of one column. With [Least] set to 0.15, Tea's 0.1 is
    // excluded, so Tea's West maximum is 0.2.
    const struct {
        std::string statement;
        std::vector<std::string> rows;
    } cases[] = {
        {"TRANSFORM Sum(Amount) AS Total SELECT Product FROM Orders WHERE Year(OrderDate) = 1997 "
         "GROUP BY Product PIVOT \"Qtr \" & DatePart(\"q\", OrderDate) IN (\"Qtr 4\", \"Qtr 1\", \"Qtr 2\", \"Qtr 3\")",
         {"Product|Qtr 4|Qtr 1|Qtr 2|Qtr 3", "Coffee|3.2500|||7.0000", "Tea||0.3000|10.5000|"}},
        // Without a list: the values ascending, Null first as "<>"; text
        // values that differ only in case are one column, as Jet compares them.
        {"TRANSFORM Count(*) SELECT Product FROM Orders GROUP BY Product PIVOT Region",
         {"Product|<>|East|West", "Beer||1|", "Coffee||1|1", "Tea|1||2"}},
        {"TRANSFORM Sum(Amount) SELECT Product, Count(*) AS Lines FROM Orders GROUP BY Product "
         "ORDER BY Product DESC PIVOT Year(OrderDate)",
         {"Product|Lines|1996|1997", "Tea|3||10.8000", "Coffee|2||10.2500", "Beer|1|99.0000|"}},
        {"PARAMETERS [Least] Currency; TRANSFORM Max(Amount) SELECT Product FROM Orders WHERE Amount >= [Least] "
         "GROUP BY Product PIVOT Region IN ('West', 'East', Null)",
         {"Product|West|East|<>", "Beer||99.0000|", "Coffee|3.2500|7.0000|", "Tea|0.2000||10.5000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            // Catching the exception lets a statement that throws fail only its own case, and the
            // loop goes on to the rest.
            EXPECT_EQ(c.rows, table(c.statement, {{"Least", 0.15}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(Crosstab, MalformedCrosstabsAreRefusedNamingWhatIsMissing) {
    const struct {
        const char* statement;
        const char* message;
    } cases[] = {
        {"TRANSFORM Sum(Amount) SELECT Product FROM Orders PIVOT Region", "GROUP BY"},
        {"TRANSFORM Sum(Amount) SELECT Product FROM Orders GROUP BY Product", "PIVOT"},
        {"TRANSFORM Sum(Amount) SELECT Product FROM Orders GROUP BY Product PIVOT Region IN ('a',", "')'"},
        {"TRANSFORM SELECT Product FROM Orders GROUP BY Product PIVOT Region", "an aggregate after TRANSFORM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        try {
            // The refusal must come from query() itself, before any row is read.
            s->query(c.statement);
            ADD_FAILURE() << "accepted";
        } catch (const JetSqlError& e) {
            // The message must contain the part the statement lacks. A JetSqlError with another
            // message fails the expectation.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace jetsql
