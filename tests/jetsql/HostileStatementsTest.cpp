// Hostile statements against a small file the engine made: each fails with
// an error that names what it broke, quotes the statement as written (not
// its SQLite translation) and leaves the file byte for byte as it was.
// Ordinary statements that once hit a limit of the translation work.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/jet/JetFixtures.h"
#include "SessionRows.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"

namespace jetsql {
namespace {

// Concatenates times copies of part. Zero copies gives an empty string.
std::string repeat(const std::string& part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += part;
    return out;
}

// Puts separator between times copies of item. Any count below 2 yields item alone.
std::string joined(const std::string& item, const std::string& separator, int times) {
    std::string out = item;
    for (int i = 1; i < times; ++i) out += separator + item;
    return out;
}

class Hostile : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name includes the process id and the test name, so no two tests share a
        // file. Leftovers from an earlier run are removed first.
        dir =
            std::filesystem::temp_directory_path() / ("kavro-hostile-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "data.mdb").string();
        jet::createDatabase(path);
        session = std::make_unique<JetSqlSession>(path);
        session->execute("CREATE TABLE items (id LONG, name TEXT(40))");
        session->execute("INSERT INTO items VALUES (1, 'one')");
    }
    void TearDown() override {
        // The session is closed before its directory is removed.
        session.reset();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::string path;
    std::unique_ptr<JetSqlSession> session;
};

struct Refusal {
    std::string statement;
    std::string error;  // a part of the message
};

TEST_F(Hostile, StatementsFailWithTheirReasonAndChangeNothing) {
    const std::string tooDeep = "nests deeper than 50 levels";
    // Nesting past 50 levels is refused by name. Forty nested Abs stays under that limit but still
    // fails, with the message that the SQL engine cannot parse it. 1200 ANDs exceed 1000
    // operators. Every refusal must quote the statement as written; for example, 'nowhere' starts
    // at the 8th character of the text.
    const std::vector<Refusal> cases = {
        {"SELECT " + repeat("(", 2000) + "1" + repeat(")", 2000), tooDeep},
        {"SELECT " + repeat("Abs(", 2000) + "1" + repeat(")", 2000), tooDeep},
        {"SELECT " + repeat("IIf(True, ", 2000) + "1" + repeat(", 0)", 2000), tooDeep},
        {"SELECT " + repeat("(SELECT ", 2000) + "1" + repeat(")", 2000), tooDeep},
        {"SELECT " + repeat("-", 60000) + "1", tooDeep},
        {"SELECT " + repeat("Not ", 2000) + "True", tooDeep},
        {"SELECT '" + std::string(70000, 'x') + "'", "longer than 64000 characters"},
        {"SELECT " + repeat("Abs(", 40) + "1" + repeat(")", 40), "deeper than the SQL engine can parse"},
        {"SELECT id FROM items WHERE " + joined("id = 1", " AND ", 1200), "more than 1000 operators"},
        {"DELETE FROM MSysObjects", "'MSysObjects' is a system table"},
        {"UPDATE MSysObjects SET Name = 'x' WHERE Name = 'items'", "'MSysObjects' is a system table"},
        {"INSERT INTO MSysObjects (Name) VALUES ('x')", "'MSysObjects' is a system table"},
        {"DROP TABLE MSysObjects", "'MSysObjects' is a system table"},
        {"CREATE TABLE MSysMine (a LONG)", "kept for system tables"},
        {"SELECT * FROM pragma_compile_options", "'pragma_compile_options' is not a table or column of the database"},
        {"SELECT * FROM pragma_function_list", "is not a table or column of the database"},
        {"SELECT * FROM pragma_module_list", "is not a table or column of the database"},
        {"SELECT Count(*) FROM dbstat", "'dbstat' is not a table or column of the database"},
        {"SELECT name FROM sqlite_master", "'sqlite_master' is not a table or column of the database"},
        {"SELECT sqlite_version()", "unknown function 'sqlite_version'"},
        {"SELECT Len(String(2000000000, 'x'))", "String: the result would take 2000000000 bytes"},
        {"SELECT Len(Space(2000000000))", "Space: the result would take"},
        {"SELECT nowhere FROM items", "no such column: nowhere (at position 8) in: SELECT nowhere FROM items"},
    };
    // The file bytes are captured before any statement runs, so the comparison afterwards shows
    // that no refusal wrote anything.
    const std::vector<uint8_t> before = jettest::readFile(path);
    for (const Refusal& c : cases) {
        // Some statements run past 60000 characters, so failure messages show only their start.
        const std::string shown = c.statement.substr(0, 60);
        try {
            session->execute(c.statement);
            ADD_FAILURE() << "accepted: " << shown;
        } catch (const JetSqlError& e) {
            const std::string message = e.what();
            EXPECT_NE(std::string::npos, message.find(c.error)) << shown << "\n  -> " << message.substr(0, 300);
            // A 'jet_' in the message is taken as translated SQL showing through.
            EXPECT_EQ(std::string::npos, message.find("jet_")) << "translated SQL shown: " << message.substr(0, 300);
        }
    }
    EXPECT_EQ(before, jettest::readFile(path));
    EXPECT_EQ((Rows{"1|one"}), rowsOf(*session, "SELECT id, name FROM items"));
    // Reading MSysObjects still works. Only writes to it are refused.
    EXPECT_EQ((Rows{"1"}), rowsOf(*session, "SELECT Count(*) FROM MSysObjects WHERE Name = 'items'"));
}

TEST_F(Hostile, SystemTablesStayReadOnlyToRowWrites) {
    const auto before = jettest::readFile(path);
    // A row write that bypasses SQL must be refused on system tables too, and must leave the file
    // unchanged.
    EXPECT_THROW(session->writeRow(RowWrite{"MSysObjects", std::nullopt, {{"Name", std::string("x")}}}), JetSqlError);
    EXPECT_EQ(before, jettest::readFile(path));
}

TEST_F(Hostile, AStepBudgetStopsARunawayJoin) {
    JetSqlOpenOptions options;
    options.readOnly = true;
    // The budget applies only to this second session, which opens the same file read-only.
    options.stepBudget = 1'000'000;
    JetSqlSession limited(path, options);
    std::string join = "SELECT Count(*) FROM MSysObjects";
    // A seven-way cross join of MSysObjects, which runs past the budget.
    for (int i = 1; i < 7; ++i) join += ", MSysObjects AS t" + std::to_string(i);
    try {
        rowsOf(limited, join);
        ADD_FAILURE() << "the join ran to its end";
    } catch (const JetSqlError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("more than its budget of 1000000 steps")) << e.what();
    }
    // After a statement is stopped, the same session still answers a small query.
    EXPECT_EQ((Rows{"1"}), rowsOf(limited, "SELECT Count(*) FROM items"));
}

TEST_F(Hostile, LongChainsAliasesAndDatesWorkAsWritten) {
    struct Case {
        std::string statement;
        Rows rows;
    };
    const std::vector<Case> cases = {
        {"SELECT " + joined("1", " + ", 32), {"32"}},
        {"SELECT " + joined("1", " + ", 1000), {"1000"}},
        {"SELECT " + joined("'a'", " + ", 300), {std::string(300, 'a')}},
        {"SELECT Len(" + joined("'x'", " & ", 128) + ")", {"128"}},
        {"SELECT Len(" + joined("name", " & ", 1000) + ") FROM items", {"3000"}},
        {"SELECT 1000 - " + joined("1", " - ", 500), {"500"}},
        {"SELECT " + joined("2", " * ", 20), {"1048576"}},
        {"SELECT " + joined("1", " * ", 1200), {"1"}},
        {"SELECT " + joined("1 + 1 - 1", " + ", 20), {"20"}},
        {"SELECT id FROM items WHERE " + joined("id = 1", " AND ", 99), {"1"}},
        {"SELECT id FROM items WHERE " + joined("id = 2", " OR ", 99) + " OR id = 1", {"1"}},
        {"SELECT " + repeat("(", 45) + "1" + repeat(")", 45), {"1"}},
        {"SELECT " + repeat("- ", 49) + "1", {"-1"}},
    };
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(c.rows, rowsOf(*session, c.statement)) << c.statement.substr(0, 60);
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.statement.substr(0, 60) << "\n  -> " << std::string(e.what()).substr(0, 300);
        }
    }

    auto q = session->query("SELECT 1 AS [a b], #2000-01-01# , id, name & '' FROM items");
    ASSERT_EQ(4, q->columnCount());
    EXPECT_EQ("a b", q->column(0).name);
    // Unnamed expressions are numbered from Expr1000 in their order. A bare column keeps its own
    // name.
    EXPECT_EQ("Expr1000", q->column(1).name);
    EXPECT_EQ("id", q->column(2).name);
    EXPECT_EQ("Expr1001", q->column(3).name);
    ASSERT_TRUE(q->next());
    // #2000-01-01# is serial 36526 days after 1899-12-30.
    EXPECT_EQ(jet::Value(jet::DateTime{36526}), q->value(1));

    auto starred = session->query("SELECT *, #1/2/2000 12:00# AS noon FROM items");
    ASSERT_EQ(3, starred->columnCount());
    ASSERT_TRUE(starred->next());
    // 1/2/2000 is read month first, which is serial 36527, and 12:00 adds 0.5.
    EXPECT_EQ(jet::Value(jet::DateTime{36527.5}), starred->value(2));
}

}  // namespace
}  // namespace jetsql
