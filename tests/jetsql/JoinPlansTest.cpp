// Every join shape and subquery gives the same rows whichever way the
// planner reads the tables: each statement runs on a file with indexes
// (where the planner seeks through them) and on a copy of that file with
// every index dropped (where it can only scan), and the rows must match.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "NewFileTest.h"
#include "SessionRows.h"

namespace jetsql {
namespace {

// Holds two sessions over the same rows: s on the file with its indexes, and scan on a copy of
// that file with every index dropped. The copy is taken only after all rows are written, so any
// difference between the two sessions' results comes from how the planner read the tables.
class JoinPlansTest : public NewFileTest {
protected:
    // The order matters: make tables and rows through s, close s so the file can be copied, copy
    // it, drop the copy's indexes through scan, then reopen s on the original.
    void SetUp() override {
        NewFileTest::SetUp();
        // Company gets indexes on Name and Region. Period gets a single-column, a two-column and a
        // descending index. Budget gets none, so its joins can only seek the Period side.
        for (const char* sql : {
                 "CREATE TABLE Digits (D Long)",
                 "CREATE TABLE Region (RegionID Long CONSTRAINT PrimaryKey PRIMARY KEY, RegionName Text(30))",
                 "CREATE TABLE Company (ID Long CONSTRAINT PrimaryKey PRIMARY KEY, Name Text(40), Region Long)",
                 "CREATE INDEX Name ON Company (Name)",
                 "CREATE INDEX Region ON Company (Region)",
                 "CREATE TABLE Period (ID Long CONSTRAINT PrimaryKey PRIMARY KEY, CompanyID Long, YearNo Long, "
                 "Amount Double, Code Text(40))",
                 "CREATE INDEX CompanyID ON Period (CompanyID)",
                 "CREATE INDEX CompanyYear ON Period (CompanyID, YearNo)",
                 "CREATE INDEX AmountDown ON Period (Amount DESC)",
                 "CREATE TABLE Budget (CompanyID Long, YearNo Long, Ceiling Double)",
             })
            s->execute(sql);
        // Digits 0..9 feed the cross joins below as a, b and c to number the generated rows, e.g.
        // a.D * 10 + b.D + 1 gives company ids 1..60 when a.D < 6.
        for (int d = 0; d < 10; ++d) s->execute("INSERT INTO Digits (D) VALUES (" + std::to_string(d) + ")");
        // Region ids 1..4 get names 'Region 4'..'Region 1', so the name order runs against the key
        // order.
        for (int r = 1; r <= 4; ++r)
            s->execute("INSERT INTO Region (RegionID, RegionName) VALUES (" + std::to_string(r) + ", 'Region " +
                       std::to_string(5 - r) + "')");
        // Companies 1..60: names repeat in other cases and with blanks at
        // the end; some have no region or one no Region row names.
        s->execute(
            "INSERT INTO Company (ID, Name, Region) SELECT a.D * 10 + b.D + 1, "
            "IIf((a.D * 10 + b.D) Mod 7 = 0, 'ACME ' & ((a.D * 10 + b.D) Mod 5), 'Firma ' & ((a.D * 10 + b.D) Mod 23)) "
            "& IIf(b.D = 3, '  ', ''), IIf(b.D = 9, Null, (a.D * 10 + b.D) Mod 6) "
            "FROM Digits AS a, Digits AS b WHERE a.D < 6");
        // Periods 1..700 over company ids 1..80 (some with no company) and
        // a few with no company at all.
        s->execute(
            "INSERT INTO Period (ID, CompanyID, YearNo, Amount, Code) "
            "SELECT n + 1, IIf(n Mod 97 = 0, Null, (n * 37) Mod 80 + 1), 2000 + n Mod 5, (n Mod 13) * 7.5, "
            "IIf(n Mod 3 = 0, 'acme ' & (n Mod 5), 'FIRMA ' & (n Mod 29)) "
            "FROM (SELECT a.D * 100 + b.D * 10 + c.D AS n FROM Digits AS a, Digits AS b, Digits AS c) AS t "
            "WHERE n < 700");
        // CompanyID runs 1, 10, 19, …, 82, so ids above 60 (e.g. a.D = 7 gives 64) match no
        // company. YearNo runs 2000..2005, while Period only has 2000..2004 (n Mod 5), so the 2005
        // rows never match.
        s->execute(
            "INSERT INTO Budget (CompanyID, YearNo, Ceiling) SELECT a.D * 9 + 1, 2000 + b.D, a.D * 10 + b.D "
            "FROM Digits AS a, Digits AS b WHERE b.D < 6");
        // Amount is (n Mod 13) * 7.5, so Amount >= 45 keeps the rows where n Mod 13 is 6..12. The
        // view is later joined as if it were a table.
        s->execute("CREATE VIEW BigPeriods AS SELECT ID, CompanyID, Amount FROM Period WHERE Amount >= 45");

        // The copy without indexes.
        s.reset();
        // The copy lives in the fixture's own folder, so the base TearDown removes it along with
        // the original.
        scanPath = (dir / "scan.mdb").string();
        // s was closed just before, so the copy takes the file as written. The folder was emptied
        // in NewFileTest::SetUp, so the target does not exist yet; copy_file throws if it does.
        std::filesystem::copy_file(path, scanPath);
        scan = std::make_unique<JetSqlSession>(scanPath);
        // Every index goes, primary keys included, so scan can only scan; the first test checks
        // this through its zero seek count.
        for (const char* drop : {"DROP INDEX PrimaryKey ON Region", "DROP INDEX PrimaryKey ON Company",
                                 "DROP INDEX Name ON Company", "DROP INDEX Region ON Company",
                                 "DROP INDEX PrimaryKey ON Period", "DROP INDEX CompanyID ON Period",
                                 "DROP INDEX CompanyYear ON Period", "DROP INDEX AmountDown ON Period"})
            scan->execute(drop);
        // Reopen s on the original file, whose first session was closed for the copy.
        s = std::make_unique<JetSqlSession>(path);
    }
    void TearDown() override {
        // Close the copy's session before the base TearDown deletes the folder that holds both
        // files.
        scan.reset();
        NewFileTest::TearDown();
    }

    std::string scanPath;
    std::unique_ptr<JetSqlSession> scan;
};

// Takes the rows by value and sorts them, so results whose order the statement does not fix
// compare as multisets.
Rows sorted(Rows rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_F(JoinPlansTest, EveryShapeGivesTheRowsOfAScan) {
    struct Case {
        const char* name;
        const char* sql;
        // Only statements with ORDER BY (and the GROUP BY cases marked true) have their row order
        // compared as it stands.
        bool ordered;  // the statement fixes the order of its rows
    };
    const Case cases[] = {
        {"inner join", "SELECT c.Name, p.ID FROM Period AS p INNER JOIN Company AS c ON p.CompanyID = c.ID", false},
        {"inner join, small side first",
         "SELECT c.ID, p.ID, p.Amount FROM Company AS c INNER JOIN Period AS p ON c.ID = p.CompanyID", false},
        {"inner join counted",
         "SELECT Count(*) FROM Period AS d INNER JOIN Company AS k ON d.CompanyID = k.ID", false},
        {"inner join filtered on the small side",
         "SELECT k.Name, d.ID FROM Period AS d INNER JOIN Company AS k ON d.CompanyID = k.ID "
         "WHERE k.Name LIKE 'firma 1*'",
         false},
        {"inner join to one company",
         "SELECT d.ID FROM Period AS d INNER JOIN Company AS k ON d.CompanyID = k.ID WHERE k.ID = 17", false},
        {"left join", "SELECT c.ID, p.ID FROM Company AS c LEFT JOIN Period AS p ON p.CompanyID = c.ID", false},
        {"left join, rows without a match",
         "SELECT p.ID FROM Period AS p LEFT JOIN Company AS c ON p.CompanyID = c.ID WHERE c.ID Is Null", false},
        {"right join", "SELECT c.ID, p.ID FROM Company AS c RIGHT JOIN Period AS p ON p.CompanyID = c.ID", false},
        {"right join, every column, filtered on the kept side",
         "SELECT * FROM Period AS p RIGHT JOIN Company AS c ON p.CompanyID = c.ID WHERE c.ID < 20", false},
        {"right join of a join",
         "SELECT r.RegionName, c.ID, p.ID FROM (Region AS r INNER JOIN Company AS c ON c.Region = r.RegionID) "
         "RIGHT OUTER JOIN Period AS p ON p.CompanyID = c.ID",
         false},
        {"right join counted",
         "SELECT Count(*) FROM Period AS d RIGHT JOIN Company AS k ON d.CompanyID = k.ID WHERE k.ID < 30", false},
        {"three tables",
         "SELECT r.RegionName, c.Name, p.Amount FROM (Period AS p INNER JOIN Company AS c ON p.CompanyID = c.ID) "
         "INNER JOIN Region AS r ON c.Region = r.RegionID",
         false},
        {"three tables, outer",
         "SELECT r.RegionID, c.ID, p.ID FROM (Region AS r LEFT JOIN Company AS c ON c.Region = r.RegionID) "
         "LEFT JOIN Period AS p ON p.CompanyID = c.ID",
         false},
        {"join on two columns",
         "SELECT b.CompanyID, b.YearNo, p.ID FROM Budget AS b INNER JOIN Period AS p "
         "ON p.CompanyID = b.CompanyID AND p.YearNo = b.YearNo",
         false},
        {"join on text", "SELECT c.ID, p.ID FROM Period AS p INNER JOIN Company AS c ON c.Name = p.Code", false},
        {"join grouped",
         "SELECT k.Name, Count(*), Sum(d.Amount) FROM Period AS d INNER JOIN Company AS k ON d.CompanyID = k.ID "
         "GROUP BY k.Name",
         false},
        {"in subquery", "SELECT ID FROM Company WHERE ID IN (SELECT CompanyID FROM Period WHERE YearNo = 2003)",
         false},
        {"not in subquery",
         "SELECT ID FROM Company WHERE ID NOT IN (SELECT CompanyID FROM Period WHERE YearNo = 2003 AND "
         "CompanyID Is Not Null)", false},
        {"in subquery counted",
         "SELECT Count(*) FROM Period WHERE CompanyID IN (SELECT ID FROM Company WHERE Name LIKE 'firma 1*')", false},
        {"in list", "SELECT ID FROM Period WHERE CompanyID IN (3, 5, 7, 99)", false},
        {"exists",
         "SELECT c.ID FROM Company AS c WHERE EXISTS (SELECT * FROM Period AS p WHERE p.CompanyID = c.ID AND "
         "p.Amount > 50)",
         false},
        {"not exists",
         "SELECT c.ID FROM Company AS c WHERE NOT EXISTS (SELECT * FROM Period AS p WHERE p.CompanyID = c.ID AND "
         "p.Amount > 80)", false},
        {"saved query as a table",
         "SELECT c.Name, b.ID FROM BigPeriods AS b INNER JOIN Company AS c ON b.CompanyID = c.ID", false},
        {"text range", "SELECT ID, Name FROM Company WHERE Name BETWEEN 'acme' AND 'firma 2'", false},
        {"text prefix", "SELECT ID FROM Company WHERE Name LIKE 'Firma 1*'", false},
        {"range on a descending index", "SELECT ID FROM Period WHERE Amount > 40 AND Amount <= 75", false},
        {"sorted with top", "SELECT TOP 7 ID, CompanyID FROM Period ORDER BY CompanyID DESC, ID", true},
        {"sorted by an index", "SELECT ID, CompanyID FROM Period WHERE CompanyID > 70 ORDER BY CompanyID, ID", true},
        {"top by an index, backwards", "SELECT TOP 12 CompanyID FROM Period ORDER BY CompanyID DESC", true},
        {"top by an index", "SELECT TOP 12 CompanyID FROM Period ORDER BY CompanyID", true},
        {"range in index order", "SELECT CompanyID FROM Period WHERE CompanyID BETWEEN 20 AND 30 ORDER BY CompanyID",
         true},
        {"range in index order, rows read",
         "SELECT CompanyID, Amount FROM Period WHERE CompanyID BETWEEN 20 AND 30 ORDER BY CompanyID", false},
        {"range backwards", "SELECT CompanyID FROM Period WHERE CompanyID >= 60 ORDER BY CompanyID DESC", true},
        {"descending index, both ways", "SELECT TOP 30 Amount FROM Period ORDER BY Amount", true},
        {"grouped by an index",
         "SELECT CompanyID, Count(*), Sum(Amount) FROM Period WHERE CompanyID < 40 GROUP BY CompanyID", true},
        {"grouped by an index, whole", "SELECT CompanyID, Count(*) FROM Period GROUP BY CompanyID", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Rows viaScans = rowsOf(*scan, c.sql);
        const Rows viaIndexes = rowsOf(*s, c.sql);
        // Without this guard, a statement that returns nothing on both sessions would pass
        // unnoticed.
        EXPECT_FALSE(viaScans.empty());
        if (c.ordered)
            EXPECT_EQ(viaIndexes, viaScans);
        else
            EXPECT_EQ(sorted(viaIndexes), sorted(viaScans));
    }
    // Confirms that the drops took effect: the copy answered every case without one seek, while
    // the indexed file used seeks.
    EXPECT_EQ(scan->statistics().indexSeeks, 0u);
    EXPECT_GT(s->statistics().indexSeeks, 0u);
    // The orders came from the indexes, forwards and backwards.
    std::vector<std::string> ways;
    // Each read records its table and a description of how it was read. The expected strings must
    // match that text exactly, including the direction and "entries only".
    for (const JetTableRead& r : s->statistics().reads) ways.push_back(r.table + ": " + r.how);
    for (const char* way : {"Period: range of index CompanyID (>=), backwards, entries only",
                            "Period: range of index CompanyID (>= and <=), in key order, entries only",
                            "Period: range of index CompanyID (>= and <=), in key order",
                            "Period: seek index CompanyID (=), entries only"})
        EXPECT_NE(std::find(ways.begin(), ways.end(), way), ways.end()) << way;
}

// A join seeks the large table through its index from the small one, and a
// unique key is sought once per outer row, as SQLite plans its own tables.
TEST_F(JoinPlansTest, JoinSeeksTheLargeSideFromTheSmallOne) {
    // Taking the difference of two snapshots leaves out everything SetUp and earlier statements
    // counted.
    const auto before = s->statistics();
    rowsOf(*s, "SELECT Count(*) FROM Period AS d INNER JOIN Company AS k ON d.CompanyID = k.ID");
    const auto after = s->statistics();
    // Company, the 60-row side, is read once in full.
    EXPECT_EQ(after.fullScans - before.fullScans, 1u);    // Company
    // Each of the 60 companies leads to one seek of Period's CompanyID index.
    EXPECT_EQ(after.indexSeeks - before.indexSeeks, 60u);  // Period, once for each company
    // Reading both tables whole would take 60 + 700 = 760 rows; the seeks must read fewer than
    // that.
    EXPECT_LT(after.rowsRead - before.rowsRead, 60u + 700u);
}

// A RIGHT JOIN keeps every row of its right side, those without a match
// with Nulls for the left side's columns, and * gives the left side's
// columns first, whichever side the plan reads first.
TEST_F(JoinPlansTest, RightJoinKeepsItsRowsAndColumnOrder) {
    const std::string right = "SELECT * FROM Company AS c RIGHT JOIN Period AS p ON p.CompanyID = c.ID";
    // The matched rows, written with Company's three columns before Period's five, as * should
    // give them.
    Rows expected = rowsOf(*s,
                           "SELECT c.ID, c.Name, c.Region, p.ID, p.CompanyID, p.YearNo, p.Amount, p.Code "
                           "FROM Company AS c INNER JOIN Period AS p ON p.CompanyID = c.ID");
    // Period rows with no company, either because CompanyID is Null or because it is 61..80, get
    // Nulls for Company's three columns.
    for (const std::string& row :
         rowsOf(*s, "SELECT Null, Null, Null, p.ID, p.CompanyID, p.YearNo, p.Amount, p.Code FROM Period AS p "
                    "WHERE NOT EXISTS (SELECT * FROM Company AS c WHERE c.ID = p.CompanyID)"))
        expected.push_back(row);
    // Company.ID is the primary key, so each Period row comes from at most one of the two queries.
    // This checks that the expected list covers nearly all 700 rows.
    ASSERT_GT(expected.size(), 700u - 20u);
    // The indexed plan and the scan-only plan must both give exactly these rows.
    EXPECT_EQ(sorted(rowsOf(*s, right)), sorted(expected));
    EXPECT_EQ(sorted(rowsOf(*scan, right)), sorted(expected));

    auto query = s->query(right);
    ASSERT_EQ(query->columnCount(), 8);
    // The columns come from Company first, then Period, however the plan orders the reads.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(query->column(i).table, i < 3 ? "Company" : "Period") << i;
}

}  // namespace
}  // namespace jetsql
