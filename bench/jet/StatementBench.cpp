// jet_bench_statements: the statement half of bench/jet/run.sh, the way the
// application writes: one statement, one transaction.
//
//   jet_bench_statements jet FILE N     creates FILE with the engine, then
//                                       runs N single-row INSERT statements
//                                       through TADOCommand on a connection
//                                       of the Jet provider, then N UPDATEs
//                                       by primary key
//   jet_bench_statements sqlite FILE N  the same statements through SQLite's
//                                       C API, each in its own transaction
//                                       (rollback journal, synchronous=FULL)
// Prints the seconds of the N inserts and of the N updates on one line.
#include <sqlite3.h>

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/provider/JetProvider.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"

namespace {

// Builds the i-th INSERT, leaving ID out so the table assigns it; Code follows (i*7919)%100003,
// Qty cycles 0..49 and Price ends in .25, e.g. i=1 gives ('L7919', 1, 1.25, 45000.5) and i=0 gives
// ('L0', 0, 0.25, 45000.5).
std::string insertStatement(int64_t i) {
    return "INSERT INTO Lines (Code, Qty, Price, Made) VALUES ('L" + std::to_string((i * 7919) % 100003) + "', " +
           std::to_string(i % 50) + ", " + std::to_string(i % 1000) + ".25, 45000.5)";
}

// The target ID 1+(i*7919)%n always falls in 1..n, the IDs the n inserts fill when numbering
// starts at 1; e.g. i=3, n=10: 23757%10=7, so "... Code = 'U3' WHERE ID = 8".
std::string updateStatement(int64_t i, int64_t n) {
    return "UPDATE Lines SET Qty = Qty + 1, Code = 'U" + std::to_string(i) +
           "' WHERE ID = " + std::to_string(1 + (i * 7919) % n);
}

// Returns the total seconds of n calls on the steady clock; building each statement's text is
// inside the timed span.
double timed(int64_t n, const std::function<void(int64_t)>& statement) {
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < n; ++i) statement(i);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void withEngine(const std::string& path, int64_t n) {
    {
        // The engine's database and transaction live only in this block, so both are destroyed
        // before the provider opens the same file below.
        auto db = jet::createDatabase(path);
        jet::WriteTransaction tx(*db);
        tx.createTable({"Lines",
                        {{"ID", jet::ColumnType::Long, 0, true},
                         {"Code", jet::ColumnType::Text, 20},
                         {"Qty", jet::ColumnType::Long},
                         {"Price", jet::ColumnType::Currency},
                         {"Made", jet::ColumnType::DateTime}},
                        {{"PrimaryKey", {{"ID", true}}, true, true}}});
        tx.commit();
    }
    // Registration comes before Open, whose connection string names this provider.
    jetsql::registerJetProvider();
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                   QString::fromStdString(path) + QStringLiteral(";Persist Security Info=False"));
    connection.Open();
    TADOCommand command;
    command.SetConnection(&connection);
    auto run = [&](const std::string& sql) {
        command.SetCommandText(QString::fromStdString(sql));
        // Execute's result must be exactly 1 changed row; anything else stops the run with the
        // statement in the message.
        if (command.Execute() != 1) throw std::runtime_error("statement changed no row: " + sql);
    };
    // Inserts run before updates, because the updates address the IDs the inserts created.
    const double inserts = timed(n, [&](int64_t i) { run(insertStatement(i)); });
    const double updates = timed(n, [&](int64_t i) { run(updateStatement(i, n)); });
    std::printf("%.3f %.3f\n", inserts, updates);
}

void withSqlite(const std::string& path, int64_t n) {
    sqlite3* db = nullptr;
    auto must = [&](int rc, const std::string& what) {
        if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + what + ": " + sqlite3_errmsg(db));
    };
    must(sqlite3_open(path.c_str(), &db), "open");
    auto exec = [&](const std::string& sql) { must(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), sql); };
    // A rollback journal and a full sync on each commit; with autocommit each statement is then
    // one journaled, synced transaction.
    exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;");
    // AUTOINCREMENT numbers an empty table from 1, matching the 1..n IDs the updates address.
    exec("CREATE TABLE Lines (ID INTEGER PRIMARY KEY AUTOINCREMENT, Code TEXT, Qty INTEGER, Price REAL, Made REAL)");
    // Each statement is its own transaction (SQLite's autocommit).
    auto run = [&](const std::string& sql) {
        exec(sql);
        // sqlite3_changes counts the rows changed by the last statement; anything but 1 aborts the
        // run.
        if (sqlite3_changes(db) != 1) throw std::runtime_error("statement changed no row: " + sql);
    };
    const double inserts = timed(n, [&](int64_t i) { run(insertStatement(i)); });
    const double updates = timed(n, [&](int64_t i) { run(updateStatement(i, n)); });
    // Closed after both timings, so closing is not counted.
    sqlite3_close(db);
    std::printf("%.3f %.3f\n", inserts, updates);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: jet_bench_statements jet|sqlite FILE N\n");
        return 2;
    }
    const std::string mode = argv[1], path = argv[2];
    // A non-numeric N reads as 0, which runs no statements.
    const int64_t n = std::atoll(argv[3]);
    try {
        // The file is deleted first so every run starts on a new database; any mode other than
        // "jet" takes the SQLite path.
        std::filesystem::remove(path);
        if (mode == "jet")
            withEngine(path, n);
        else
            withSqlite(path, n);
    } catch (const std::exception& e) {
        // A failed statement or a changed-row count other than 1 ends here with exit code 1; a
        // usage error gives 2.
        std::fprintf(stderr, "jet_bench_statements: %s\n", e.what());
        return 1;
    }
    return 0;
}
