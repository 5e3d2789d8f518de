// Times a text range query through the index on both sides, inside one
// process each: Access SQL on a Jet file whose text column has an index,
// against SQLite with an index on the same column. Builds both files when
// they are missing (ROWS Turkish company names). Prints the median wall
// and processor seconds of RUNS runs of each (on a loaded machine the
// processor time is the steadier figure) and the rows each returned:
//   jetsql_text_range JETFILE SQLITEFILE ROWS RUNS
//   -> "jet_wall sqlite_wall jet_cpu sqlite_cpu jet_rows sqlite_rows"
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"
#include "Timing.h"

namespace {

using benchtiming::median;
using benchtiming::Timing;

// The range: names from "Ka" to "Kz"; the same rows in Access's order and in
// SQLite's byte order, since both bounds and the first two letters of every
// name starting with K are ASCII.
constexpr const char* kJetQuery = "SELECT ID, Unvan FROM Cari WHERE Unvan BETWEEN 'Ka' AND 'Kz'";
constexpr const char* kSqliteQuery = "SELECT ID, Unvan FROM Cari WHERE Unvan BETWEEN 'Ka' AND 'Kz'";

std::string companyName(long i) {
    static const char* const kHead[] = {"Karadeniz", "Çamlıca", "Kaş-Ören", "Işıklar", "Öz Güneş", "Kartal",
                                        "Şahin",     "İpek",    "Kuzey",    "Ağaoğlu", "Ünal",     "Kanaat"};
    static const char* const kTail[] = {"Ticaret A.Ş.", "Gıda Ltd. Şti.", "İnşaat", "Dış Tic.", "Tekstil"};
    return std::string(kHead[i % 12]) + " " + kTail[(i / 12) % 5] + " " + std::to_string((i * 7919) % 1000003);
}

void must(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

void buildJet(const std::string& path, long rows) {
    auto db = jet::createDatabase(path + ".part");
    {
        jet::WriteTransaction tx(*db);
        tx.createTable({"Cari",
                        {{"ID", jet::ColumnType::Long, 0, true}, {"Unvan", jet::ColumnType::Text, 100}},
                        {{"PrimaryKey", {{"ID"}}, true, true}, {"Unvan", {{"Unvan"}}}}});
        for (long i = 0; i < rows; ++i) tx.insertRow("Cari", {jet::Value{}, companyName(i)});
        tx.commit();
    }
    db.reset();
    std::filesystem::rename(path + ".part", path);
}

void buildSqlite(const std::string& path, long rows) {
    sqlite3* db = nullptr;
    must(sqlite3_open((path + ".part").c_str(), &db), db, "open");
    must(sqlite3_exec(db,
                      "CREATE TABLE Cari (ID INTEGER PRIMARY KEY, Unvan TEXT); CREATE INDEX Unvan ON Cari (Unvan); "
                      "BEGIN;",
                      nullptr, nullptr, nullptr),
         db, "create");
    sqlite3_stmt* insert = nullptr;
    must(sqlite3_prepare_v2(db, "INSERT INTO Cari (Unvan) VALUES (?)", -1, &insert, nullptr), db, "prepare");
    for (long i = 0; i < rows; ++i) {
        const std::string name = companyName(i);
        sqlite3_bind_text(insert, 1, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
        must(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    must(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    std::filesystem::rename(path + ".part", path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s JETFILE SQLITEFILE ROWS RUNS\n", argv[0]);
        return 2;
    }
    const std::string jetPath = argv[1], sqlitePath = argv[2];
    const long rows = std::atol(argv[3]);
    const int runs = std::max(1, std::atoi(argv[4]));
    try {
        if (!std::filesystem::exists(jetPath)) buildJet(jetPath, rows);
        if (!std::filesystem::exists(sqlitePath)) buildSqlite(sqlitePath, rows);

        jetsql::JetSqlSession session(jetPath);
        const Timing jet = median(runs, [&] {
            auto query = session.query(kJetQuery);
            long n = 0;
            while (query->next()) {
                (void)query->value(0);
                (void)query->value(1);
                ++n;
            }
            return n;
        });
        if (session.statistics().fullScans != 0) throw std::runtime_error("the range query scanned the table");

        sqlite3* db = nullptr;
        must(sqlite3_open_v2(sqlitePath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
        sqlite3_stmt* st = nullptr;
        must(sqlite3_prepare_v2(db, kSqliteQuery, -1, &st, nullptr), db, "prepare");
        const Timing peer = median(runs, [&] {
            sqlite3_reset(st);
            long n = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                (void)sqlite3_column_int64(st, 0);
                (void)sqlite3_column_text(st, 1);
                ++n;
            }
            return n;
        });
        sqlite3_finalize(st);
        sqlite3_close(db);
        std::printf("%.6f %.6f %.6f %.6f %ld %ld\n", jet.wall, peer.wall, jet.processor, peer.processor, jet.rows,
                    peer.rows);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jetsql_text_range: %s\n", e.what());
        return 1;
    }
    return 0;
}
