// Runs a suite of queries on a Jet file through Access SQL and on the same
// rows in SQLite with the same indexes, inside one process, and prints for
// each the median wall and processor seconds of RUNS runs on both sides,
// the rows each returned, the ratio ours/SQLite (of processor time, the
// steadier figure on a shared machine) and the geometric mean of the
// ratios. The SQLite file is made from the Jet file when it is missing:
// every user table with its columns and its indexes (a primary key as a
// unique index), rows copied as the SQL layer reads them.
//   jetsql_query_suite JETFILE SQLITEFILE RUNS [NAME-FILTER]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "jetsql/JetSqlSession.h"
#include "Timing.h"

namespace {

using benchtiming::median;
using benchtiming::Timing;

// One suite entry: a name that is printed and matched by the filter, the Access SQL run through
// the session, and the SQLite text, which differ only where the dialects do (* against % in LIKE,
// TOP against LIMIT).
struct Query {
    const char* name;
    const char* access;
    const char* sqlite;
};

// Periods: fr_SirketDonem (DonemID key, BagliSirketID indexed); companies:
// fr_SirketKarti (SirketID key, SirketAdi indexed), as MakeBenchFiles makes them.
const Query kQueries[] = {
    {"join count",
     "SELECT Count(*) FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k ON d.BagliSirketID = k.SirketID",
     "SELECT Count(*) FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k ON d.BagliSirketID = k.SirketID"},
    {"join grouped by name",
     "SELECT k.SirketAdi, Count(*) FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k "
     "ON d.BagliSirketID = k.SirketID GROUP BY k.SirketAdi",
     "SELECT k.SirketAdi, Count(*) FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k "
     "ON d.BagliSirketID = k.SirketID GROUP BY k.SirketAdi"},
    {"join, LIKE on the small side",
     "SELECT d.DonemID, k.SirketAdi FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k "
     "ON d.BagliSirketID = k.SirketID WHERE k.SirketAdi LIKE 'Şirket 1*'",
     "SELECT d.DonemID, k.SirketAdi FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k "
     "ON d.BagliSirketID = k.SirketID WHERE k.SirketAdi LIKE 'Şirket 1%'"},
    {"join to one company",
     "SELECT d.DonemID, d.Tutar FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k "
     "ON d.BagliSirketID = k.SirketID WHERE k.SirketID = 4242",
     "SELECT d.DonemID, d.Tutar FROM fr_SirketDonem AS d INNER JOIN fr_SirketKarti AS k "
     "ON d.BagliSirketID = k.SirketID WHERE k.SirketID = 4242"},
    {"left join",
     "SELECT Count(d.DonemID) FROM fr_SirketKarti AS k LEFT JOIN fr_SirketDonem AS d "
     "ON d.BagliSirketID = k.SirketID",
     "SELECT Count(d.DonemID) FROM fr_SirketKarti AS k LEFT JOIN fr_SirketDonem AS d "
     "ON d.BagliSirketID = k.SirketID"},
    {"right join",
     "SELECT Count(*) FROM fr_SirketDonem AS d RIGHT JOIN fr_SirketKarti AS k ON d.BagliSirketID = k.SirketID "
     "WHERE k.SirketID < 2000",
     "SELECT Count(*) FROM fr_SirketDonem AS d RIGHT JOIN fr_SirketKarti AS k ON d.BagliSirketID = k.SirketID "
     "WHERE k.SirketID < 2000"},
    {"three tables",
     "SELECT Sum(d2.Tutar) FROM (fr_SirketKarti AS k INNER JOIN fr_SirketDonem AS d ON d.BagliSirketID = k.SirketID) "
     "INNER JOIN fr_SirketDonem AS d2 ON d2.DonemID = d.DonemID + 1",
     "SELECT Sum(d2.Tutar) FROM (fr_SirketKarti AS k INNER JOIN fr_SirketDonem AS d ON d.BagliSirketID = k.SirketID) "
     "INNER JOIN fr_SirketDonem AS d2 ON d2.DonemID = d.DonemID + 1"},
    {"grouped aggregate",
     "SELECT DonemKodu, Count(*), Sum(Tutar) FROM fr_SirketDonem GROUP BY DonemKodu",
     "SELECT DonemKodu, Count(*), Sum(Tutar) FROM fr_SirketDonem GROUP BY DonemKodu"},
    {"grouped on an indexed column",
     "SELECT BagliSirketID, Count(*) FROM fr_SirketDonem WHERE BagliSirketID <= 20000 GROUP BY BagliSirketID",
     "SELECT BagliSirketID, Count(*) FROM fr_SirketDonem WHERE BagliSirketID <= 20000 GROUP BY BagliSirketID"},
    {"indexed lookup",
     "SELECT DonemID, BagliSirketID, DonemKodu FROM fr_SirketDonem WHERE BagliSirketID = 4242",
     "SELECT DonemID, BagliSirketID, DonemKodu FROM fr_SirketDonem WHERE BagliSirketID = 4242"},
    {"indexed range",
     "SELECT Count(*), Sum(Tutar) FROM fr_SirketDonem WHERE BagliSirketID BETWEEN 1000 AND 1500",
     "SELECT Count(*), Sum(Tutar) FROM fr_SirketDonem WHERE BagliSirketID BETWEEN 1000 AND 1500"},
    {"plain filter", "SELECT Count(*) FROM fr_SirketDonem WHERE Tutar > 200",
     "SELECT Count(*) FROM fr_SirketDonem WHERE Tutar > 200"},
    {"text range", "SELECT SirketID, SirketAdi FROM fr_SirketKarti WHERE SirketAdi BETWEEN 'Şirket 2' AND 'Şirket 3'",
     "SELECT SirketID, SirketAdi FROM fr_SirketKarti WHERE SirketAdi BETWEEN 'Şirket 2' AND 'Şirket 3'"},
    {"text prefix", "SELECT SirketID, SirketAdi FROM fr_SirketKarti WHERE SirketAdi LIKE 'Şirket 77*'",
     "SELECT SirketID, SirketAdi FROM fr_SirketKarti WHERE SirketAdi LIKE 'Şirket 77%'"},
    {"text infix", "SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi LIKE '*77*'",
     "SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi LIKE '%77%'"},
    {"top by an indexed column",
     "SELECT TOP 10 BagliSirketID, Tutar FROM fr_SirketDonem ORDER BY BagliSirketID DESC",
     "SELECT BagliSirketID, Tutar FROM fr_SirketDonem ORDER BY BagliSirketID DESC LIMIT 10"},
    {"top by a plain column", "SELECT TOP 10 DonemID, Tutar FROM fr_SirketDonem ORDER BY Tutar DESC, DonemID",
     "SELECT DonemID, Tutar FROM fr_SirketDonem ORDER BY Tutar DESC, DonemID LIMIT 10"},
    {"in subquery",
     "SELECT Count(*) FROM fr_SirketDonem WHERE BagliSirketID IN "
     "(SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi LIKE 'Şirket 5*')",
     "SELECT Count(*) FROM fr_SirketDonem WHERE BagliSirketID IN "
     "(SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi LIKE 'Şirket 5%')"},
    {"exists",
     "SELECT Count(*) FROM fr_SirketKarti AS k WHERE EXISTS "
     "(SELECT * FROM fr_SirketDonem AS d WHERE d.BagliSirketID = k.SirketID AND d.Tutar > 240)",
     "SELECT Count(*) FROM fr_SirketKarti AS k WHERE EXISTS "
     "(SELECT * FROM fr_SirketDonem AS d WHERE d.BagliSirketID = k.SirketID AND d.Tutar > 240)"},
    {"full read", "SELECT * FROM fr_SirketDonem", "SELECT * FROM fr_SirketDonem"},
};

// SQLITE_DONE and SQLITE_ROW count as success too, so the same check wraps sqlite3_step as well as
// open, exec and prepare; any other code throws with SQLite's message.
void must(int rc, sqlite3* db, const std::string& what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error("sqlite: " + what + ": " + sqlite3_errmsg(db));
}

// Wraps an identifier in double quotes, SQLite's identifier quoting, so table, column and index
// names are read as names.
std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

// Text and Memo map to TEXT; Single, Double, Currency and DateTime map to REAL; every other type,
// such as Long or Boolean, falls to INTEGER.
const char* sqliteType(jet::ColumnType type) {
    switch (type) {
        case jet::ColumnType::Text:
        case jet::ColumnType::Memo:
            return "TEXT";
        case jet::ColumnType::Single:
        case jet::ColumnType::Double:
        case jet::ColumnType::Currency:
        case jet::ColumnType::DateTime:
            return "REAL";
        default:
            return "INTEGER";
    }
}

// Builds CREATE TABLE and a matching INSERT with one placeholder per column (three columns give
// "VALUES (?, ?, ?)"), copies every row, then creates the indexes.
void copyTable(jetsql::JetSqlSession& session, sqlite3* db, const std::string& name) {
    const auto def = session.engine().table(name);
    std::string create = "CREATE TABLE " + quoted(name) + " (", insert = "INSERT INTO " + quoted(name) + " VALUES (";
    for (size_t i = 0; i < def->columns.size(); ++i) {
        create += (i ? ", " : "") + quoted(def->columns[i].name) + " " + sqliteType(def->columns[i].type());
        insert += i ? ", ?" : "?";
    }
    must(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db, "create " + name);
    sqlite3_stmt* st = nullptr;
    must(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr), db, "prepare " + name);
    // Rows are read through the SQL layer and each column's raw value is bound as it is, so SQLite
    // stores what the session returns.
    auto rows = session.query("SELECT * FROM [" + name + "]");
    while (rows->next()) {
        for (int i = 0; i < rows->columnCount(); ++i) sqlite3_bind_value(st, i + 1, rows->raw(i));
        must(sqlite3_step(st), db, "insert into " + name);
        // Resetting after each step lets the one prepared statement serve every row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    // Indexes come after the data; each takes the columns of realIndexOf(index), adds DESC for
    // descending columns, and UNIQUE when isUnique says so.
    for (const jet::Index& index : def->indexes) {
        std::string columns;
        for (const jet::IndexColumn& ic : def->realIndexOf(index).columns)
            columns += (columns.empty() ? "" : ", ") + quoted(def->columnByNumber(ic.columnNumber)->name) +
                       (ic.ascending ? "" : " DESC");
        // The index name is prefixed with the table name because SQLite index names share one
        // namespace per database, e.g. "fr_SirketDonem_PrimaryKey".
        const std::string sql = std::string("CREATE ") + (def->isUnique(index) ? "UNIQUE " : "") + "INDEX " +
                                quoted(name + "_" + index.name) + " ON " + quoted(name) + " (" + columns + ")";
        must(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql);
    }
}

void buildSqlite(const std::string& jetPath, const std::string& path) {
    jetsql::JetSqlSession session(jetPath);
    sqlite3* db = nullptr;
    // The build goes to a ".part" file, with any leftover one removed first, and is renamed only
    // after commit, so SQLITEFILE exists only when complete and main's existence check redoes an
    // interrupted build.
    std::filesystem::remove(path + ".part");
    must(sqlite3_open((path + ".part").c_str(), &db), db, "open");
    // One transaction covers both tables and their indexes.
    must(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    for (const char* table : {"fr_SirketDonem", "fr_SirketKarti"}) copyTable(session, db, table);
    must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    std::filesystem::rename(path + ".part", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s JETFILE SQLITEFILE RUNS [NAME-FILTER]\n", argv[0]);
        return 2;
    }
    const std::string jetPath = argv[1], sqlitePath = argv[2];
    // RUNS is at least 1, even when it is zero or not a number.
    const int runs = std::max(1, std::atoi(argv[3]));
    const std::string filter = argc > 4 ? argv[4] : "";
    try {
        // An existing SQLite file is reused as it is; it is rebuilt only when missing.
        if (!std::filesystem::exists(sqlitePath)) buildSqlite(jetPath, sqlitePath);
        jetsql::JetSqlSession session(jetPath);
        sqlite3* db = nullptr;
        // Opened read-only; the timed queries only read.
        must(sqlite3_open_v2(sqlitePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");

        // logSum adds the log of each ratio for the geometric mean, worst keeps the highest ratio,
        // and counted the queries that passed the filter.
        double logSum = 0, worst = 0;
        int counted = 0;
        std::printf("%-30s %10s %10s %10s %10s %9s %9s %7s\n", "query", "ours cpu", "sqlite cpu", "ours wall",
                    "sqlite wall", "ours rows", "sq rows", "ratio");
        for (const Query& q : kQueries) {
            // The filter is a substring of the name; e.g. "join" selects every join entry, and an
            // empty filter runs all.
            if (!filter.empty() && std::string(q.name).find(filter) == std::string::npos) continue;
            // Both sides touch every column of every row, so value fetching is timed, and both
            // parse the text on every run: session.query here, sqlite3_prepare_v2 inside the
            // SQLite lambda.
            const Timing ours = median(runs, [&] {
                auto query = session.query(q.access);
                long n = 0;
                while (query->next()) {
                    for (int c = 0; c < query->columnCount(); ++c) (void)query->raw(c);
                    ++n;
                }
                return n;
            });
            const Timing peer = median(runs, [&] {
                sqlite3_stmt* st = nullptr;
                must(sqlite3_prepare_v2(db, q.sqlite, -1, &st, nullptr), db, q.name);
                long n = 0;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    for (int c = 0; c < sqlite3_column_count(st); ++c) (void)sqlite3_column_value(st, c);
                    ++n;
                }
                sqlite3_finalize(st);
                return n;
            });
            // Processor times are compared; the denominator is floored at 1e-6 seconds so a
            // near-zero SQLite time gives neither a division by zero nor an infinite log.
            const double ratio = ours.processor / std::max(peer.processor, 1e-6);
            // Summing logs and taking exp of their mean gives the geometric mean: ratios 2.0 and
            // 0.5 sum to log 0 and print 1.00x.
            logSum += std::log(ratio);
            worst = std::max(worst, ratio);
            ++counted;
            // Differing row counts are flagged on the line but do not stop the suite.
            std::printf("%-30s %10.4f %10.4f %10.4f %10.4f %9ld %9ld %6.2fx%s\n", q.name, ours.processor,
                        peer.processor, ours.wall, peer.wall, ours.rows, peer.rows, ratio,
                        ours.rows == peer.rows ? "" : "  (row counts differ)");
            // Flushed so each line appears as soon as its query finishes.
            std::fflush(stdout);
        }
        sqlite3_close(db);
        // When the filter matched nothing, counted is 0 and no summary is printed, which also
        // avoids dividing by zero.
        if (counted)
            std::printf("geometric mean ours/SQLite %.2fx, worst %.2fx (goal: mean <= 1.3x, none above 2x)\n",
                        std::exp(logSum / counted), worst);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jetsql_query_suite: %s\n", e.what());
        return 1;
    }
    return 0;
}
