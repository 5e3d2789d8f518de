// jet_bench_rows: the insert half of bench/jet/run.sh.
//
//   jet_bench_rows jet FILE N      creates FILE with the engine and inserts N
//                                  rows into table Bench in one transaction
//   jet_bench_rows sqlite FILE N   the same rows into a comparable SQLite
//                                  table, one transaction, rollback journal,
//                                  synchronous=FULL
//   jet_bench_rows commits FILE K  K small transactions (one insert, one
//                                  update) on the engine's FILE made above;
//                                  a second line gives the pages the first
//                                  transaction after opening read and wrote
//                                  and the mean over all K
//   jet_bench_rows sqlite-commits FILE K
//                                  the same K transactions on the SQLite
//                                  FILE made by "sqlite" (the update by
//                                  rowid, as the engine's by RowId)
//   jet_bench_rows jet-text FILE N / sqlite-text FILE N
//                                  the same with Turkish company names in
//                                  Name and an index on it (SQLite: CREATE
//                                  INDEX on the same column)
//   jet_bench_rows jet-rules FILE N / sqlite-rules FILE N
//                                  the plain rows with rules in place: each
//                                  refers to one of 100 rows of a table
//                                  Groups through an enforced relationship
//                                  (SQLite: a foreign key with PRAGMA
//                                  foreign_keys=ON), and Qty is left to its
//                                  DefaultValue 0 (SQLite: DEFAULT 0)
// Each prints the seconds the work took (for commits: per transaction).
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace {

struct Row {
    std::string name;
    int32_t qty;
    bool active;
    double made;
    int64_t priceUnits;
};

Row rowOf(int64_t i) {
    return {"Ürün " + std::to_string(i), int32_t((i * 7919) % 100000), i % 3 == 0, 44927.0 + double(i % 3650) + 0.25,
            (i * 1237) % 100000000};
}

// Company names as a Turkish business file holds them: Turkish letters in
// both cases, blanks, dots, hyphens and apostrophes.
std::string turkishName(int64_t i) {
    static const char* const kFirst[] = {"Şişli",    "İzmir",     "Çağrı",    "Gıda",  "Öztürk", "Ünlü",
                                         "Ilgaz",    "Karşıyaka", "O'Connor", "Doğuş", "Işık",   "Güneş",
                                         "Kaş-Ören", "Ereğli",    "Çınar",    "Yılmaz"};
    static const char* const kSecond[] = {"Ticaret",      "A.Ş.",   "Ltd. Şti.", "Sanayi",    "Dış Tic.",
                                          "ve Ortakları", "İnşaat", "Tekstil",   "Gıda Paz.", "Oto Yedek Parça",
                                          "Mühendislik"};
    return std::string(kFirst[i % 16]) + " " + kSecond[(i / 16) % 11] + " " + std::to_string((i * 7919) % 1000003);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr int32_t kGroups = 100;

double insertWithEngine(const std::string& path, int64_t n, bool textIndex, bool rules,
                        jet::JetVersion version = jet::JetVersion::Jet4) {
    jet::CreateOptions options;
    options.version = version;
    auto db = jet::createDatabase(path, options);
    auto start = std::chrono::steady_clock::now();
    jet::WriteTransaction tx(*db);
    std::vector<jet::IndexSpec> indexes{{"PrimaryKey", {{"ID", true}}, true, true}};
    if (textIndex) indexes.push_back({"NameIndex", {{"Name", true}}, false, false});
    jet::TableSpec bench{"Bench",
                         {{"ID", jet::ColumnType::Long, 0, true},
                          {"Name", jet::ColumnType::Text, 50},
                          {"Qty", jet::ColumnType::Long},
                          {"Active", jet::ColumnType::Boolean},
                          {"Made", jet::ColumnType::DateTime},
                          {"Price", jet::ColumnType::Currency}},
                         indexes};
    if (rules) {
        bench.columns[2].defaultValue = "0";
        bench.columns.push_back({"GroupID", jet::ColumnType::Long});
        tx.createTable(
            {"Groups", {{"GroupID", jet::ColumnType::Long}}, {{"PrimaryKey", {{"GroupID", true}}, true, true}}});
        for (int32_t g = 0; g < kGroups; ++g) tx.insertRow("Groups", {g});
    }
    tx.createTable(bench);
    if (rules) tx.createRelationship({"GroupsBench", "Bench", {"GroupID"}, "Groups", {"GroupID"}});
    const std::vector<bool> given{true, true, false, true, true, true, true};
    for (int64_t i = 0; i < n; ++i) {
        Row r = rowOf(i);
        if (textIndex) r.name = turkishName(i);
        std::vector<jet::Value> values{jet::Value(), std::move(r.name),     r.qty,
                                       r.active,     jet::DateTime{r.made}, jet::Currency{r.priceUnits}};
        if (rules) {
            values[2] = jet::Value();
            values.push_back(int32_t(i % kGroups));
            tx.insertRow("Bench", std::move(values), given);
        } else {
            tx.insertRow("Bench", std::move(values));
        }
    }
    tx.commit();
    return secondsSince(start);
}

struct CommitFigures {
    double seconds = 0;  // per transaction
    jet::PageCounts first;
    jet::PageCounts all;
};

std::string meanPages(const jet::PageCounts& all, int64_t k) {
    auto mean = [&](uint64_t total) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", double(total) / double(k));
        return std::string(text);
    };
    return "reads " + mean(all.totalReads()) + ", writes " + mean(all.totalWrites()) + " (journal " +
           mean(all.written(jet::PageKind::Journal)) + ")";
}

CommitFigures smallCommits(const std::string& path, int64_t k) {
    auto db = jet::Database::open(path, {jet::OpenMode::ReadWrite, std::nullopt});
    jet::RowId first;
    {
        jet::Database::ReadScope scope(*db);
        jet::TableCursor c = db->scan("Bench");
        c.next();
        first = c.rowId();
    }
    // The scan filled the cache; the first transaction starts cold.
    db->file().refresh();
    db->file().resetCounts();
    CommitFigures figures;
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < k; ++i) {
        Row r = rowOf(i);
        jet::WriteTransaction tx(*db);
        tx.insertRow("Bench",
                     {jet::Value(), r.name, r.qty, r.active, jet::DateTime{r.made}, jet::Currency{r.priceUnits}});
        tx.updateRow("Bench", first,
                     {jet::Value(), std::string("first"), int32_t(i), true, jet::DateTime{45000.0}, jet::Currency{i}});
        tx.commit();
        if (i == 0) figures.first = db->file().counts();
    }
    figures.seconds = secondsSince(start) / double(k);
    figures.all = db->file().counts();
    return figures;
}

void must(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Runs the prepared INSERT INTO Bench for one row, with `qty` in its Qty.
void insertRow(sqlite3* db, sqlite3_stmt* insert, const Row& r, int32_t qty) {
    sqlite3_bind_text(insert, 1, r.name.c_str(), int(r.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, qty);
    sqlite3_bind_int(insert, 3, r.active ? -1 : 0);
    sqlite3_bind_double(insert, 4, r.made);
    sqlite3_bind_int64(insert, 5, r.priceUnits);
    must(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
}

double insertWithSqlite(const std::string& path, int64_t n, bool textIndex, bool rules) {
    sqlite3* db = nullptr;
    must(sqlite3_open(path.c_str(), &db), db, "open");
    must(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db,
         "pragmas");
    if (rules) must(sqlite3_exec(db, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr), db, "pragma");
    auto start = std::chrono::steady_clock::now();
    must(sqlite3_exec(db,
                      rules ? "CREATE TABLE Groups (GroupID INTEGER PRIMARY KEY);"
                              "CREATE TABLE Bench (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Qty INTEGER "
                              "DEFAULT 0, Active INTEGER NOT NULL, Made REAL, Price INTEGER, GroupID INTEGER "
                              "REFERENCES Groups (GroupID));"
                            : "CREATE TABLE Bench (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name TEXT, Qty INTEGER, "
                              "Active INTEGER NOT NULL, Made REAL, Price INTEGER);",
                      nullptr, nullptr, nullptr),
         db, "create");
    if (textIndex)
        must(sqlite3_exec(db, "CREATE INDEX NameIndex ON Bench (Name);", nullptr, nullptr, nullptr), db, "index");
    must(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db, "begin");
    if (rules)
        for (int32_t g = 0; g < kGroups; ++g)
            must(sqlite3_exec(db, ("INSERT INTO Groups VALUES (" + std::to_string(g) + ");").c_str(), nullptr, nullptr,
                              nullptr),
                 db, "group");
    sqlite3_stmt* insert = nullptr;
    must(sqlite3_prepare_v2(db,
                            rules ? "INSERT INTO Bench (Name, GroupID, Active, Made, Price) VALUES (?, ?, ?, ?, ?)"
                                  : "INSERT INTO Bench (Name, Qty, Active, Made, Price) VALUES (?, ?, ?, ?, ?)",
                            -1, &insert, nullptr),
         db, "prepare");
    for (int64_t i = 0; i < n; ++i) {
        Row r = rowOf(i);
        if (textIndex) r.name = turkishName(i);
        insertRow(db, insert, r, rules ? int32_t(i % kGroups) : r.qty);
    }
    sqlite3_finalize(insert);
    must(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    double seconds = secondsSince(start);
    sqlite3_close(db);
    return seconds;
}

double smallCommitsWithSqlite(const std::string& path, int64_t k) {
    sqlite3* db = nullptr;
    must(sqlite3_open(path.c_str(), &db), db, "open");
    must(sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db,
         "pragmas");
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    must(sqlite3_prepare_v2(db, "INSERT INTO Bench (Name, Qty, Active, Made, Price) VALUES (?, ?, ?, ?, ?)", -1,
                            &insert, nullptr),
         db, "prepare");
    must(sqlite3_prepare_v2(db,
                            "UPDATE Bench SET Name = 'first', Qty = ?, Active = -1, Made = 45000.0, Price = ? "
                            "WHERE ID = 1",
                            -1, &update, nullptr),
         db, "prepare");
    auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < k; ++i) {
        Row r = rowOf(i);
        must(sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr), db, "begin");
        insertRow(db, insert, r, r.qty);
        sqlite3_bind_int64(update, 1, i);
        sqlite3_bind_int64(update, 2, i);
        must(sqlite3_step(update), db, "update");
        sqlite3_reset(update);
        must(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    }
    double seconds = secondsSince(start) / double(k);
    sqlite3_finalize(insert);
    sqlite3_finalize(update);
    sqlite3_close(db);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: jet_bench_rows jet|ace2019|sqlite|jet-text|sqlite-text|jet-rules|sqlite-rules|commits|"
                     "sqlite-commits FILE N\n");
        return 2;
    }
    const std::string mode = argv[1], path = argv[2];
    const int64_t n = std::atoll(argv[3]);
    try {
        if (mode == "sqlite-commits") {
            std::printf("%.6f\n", smallCommitsWithSqlite(path, n));
            return 0;
        }
        if (mode != "commits") std::filesystem::remove(path);
        if (mode == "commits") {
            CommitFigures f = smallCommits(path, n);
            std::printf("%.6f\n", f.seconds);
            std::printf("first transaction %s; mean of %lld: %s\n", f.first.describe().c_str(), (long long)n,
                        meanPages(f.all, n).c_str());
            return 0;
        }
        if (mode == "ace2019") {
            std::printf("%.3f\n", insertWithEngine(path, n, false, false, jet::JetVersion::Ace17));
            return 0;
        }
        const bool textIndex = mode == "jet-text" || mode == "sqlite-text";
        const bool rules = mode == "jet-rules" || mode == "sqlite-rules";
        double seconds = mode.starts_with("jet") ? insertWithEngine(path, n, textIndex, rules)
                                                 : insertWithSqlite(path, n, textIndex, rules);
        std::printf("%.3f\n", seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jet_bench_rows: %s\n", e.what());
        return 1;
    }
    return 0;
}
