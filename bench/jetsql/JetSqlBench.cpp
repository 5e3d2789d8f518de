// Speed of Access SQL on SQLite: the rewriter, and a million-row aggregate
// grouped by a Turkish text column under JETTEXT, compared with SQLite's own
// BINARY and NOCASE collations; LIKE with Access wildcards against SQLite's.
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/values/JetText.h"
#include "jetsql/SqliteDb.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using jetsql::SqliteDb;

// Table size, and also the item count reported per iteration by runToEnd.
constexpr int kRows = 1'000'000;

// A table of kRows rows whose names repeat over 500 Turkish company names in mixed case.
SqliteDb& millionRows() {
    // Built on the first call only, as a function-local static; benchmarks call it before their
    // timed loop, so the build is not timed.
    static SqliteDb db = [] {
        SqliteDb d;
        // The same name goes into three columns that differ only in collation (JETTEXT, SQLite's
        // default BINARY, NOCASE), so the GROUP BY benchmarks compare collations on identical
        // data.
        d.exec("CREATE TABLE h (ad TEXT COLLATE JETTEXT, adb TEXT, adn TEXT COLLATE NOCASE, tutar REAL)");
        d.exec("BEGIN");
        // All rows share one prepared statement inside one transaction.
        auto insert = d.prepare("INSERT INTO h VALUES (?, ?, ?, ?)");
        static const char* kStems[] = {"Şişli Ticaret", "ÇAMLICA Yapı", "Öztürk Gıda", "ılgın Tekstil",
                                       "İzmir Lojistik"};
        for (int i = 0; i < kRows; ++i) {
            std::string name = std::string(kStems[i % 5]) + " " + std::to_string(i % 100);
            // Odd rows go through jetUpperText with the Turkish order, so each stem is stored in
            // two cases for the collations to merge or keep apart.
            if (i % 2) name = jetsql::jetUpperText(name, jetsql::JetSortOrder::Turkish);
            insert.reset();
            insert.bind(1, std::string_view(name));
            insert.bind(2, std::string_view(name));
            insert.bind(3, std::string_view(name));
            insert.bind(4, static_cast<double>(i % 1000) / 10.0);
            insert.step();
        }
        d.exec("COMMIT");
        return d;
    }();
    return db;
}

// Prepares once; each iteration resets and steps to the end, counting rows, and DoNotOptimize
// keeps the count from being discarded.
void runToEnd(SqliteDb& db, const std::string& sql, benchmark::State& state) {
    auto st = db.prepare(sql);
    for (auto _ : state) {
        st.reset();
        std::int64_t rows = 0;
        while (st.step()) ++rows;
        benchmark::DoNotOptimize(rows);
    }
    // Items are iterations times kRows, the table size, whatever the query returns, so items per
    // second read as rows scanned.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Rewrite(benchmark::State& state) {
    const std::string sql =
        "Select \nDonemID,BagliSirketID,Varsayilan,DonemKodu\n  FROM fr_SirketDonem \n"
        "Where Silindi=False and BagliSirketID=12 AND [Açıklama] Like 'A*' & \"x\" ORDER BY DonemKodu";
    // Times only the rewriter, on one statement that mixes brackets, Like with *, & concatenation
    // and a double-quoted string.
    for (auto _ : state) benchmark::DoNotOptimize(jetsql::rewriteAccessSql(sql));
}
BENCHMARK(BM_Rewrite);

void BM_GroupByJetText(benchmark::State& state) {
    // The Access text is rewritten once, before the timed loop; only the query runs per iteration.
    runToEnd(millionRows(), jetsql::rewriteAccessSql("SELECT ad, Sum(tutar) FROM h GROUP BY ad"), state);
}
BENCHMARK(BM_GroupByJetText)->Unit(benchmark::kMillisecond);

void BM_GroupByBinary(benchmark::State& state) {
    runToEnd(millionRows(), "SELECT adb, sum(tutar) FROM h GROUP BY adb", state);
}
BENCHMARK(BM_GroupByBinary)->Unit(benchmark::kMillisecond);

void BM_GroupByNocase(benchmark::State& state) {
    runToEnd(millionRows(), "SELECT adn, sum(tutar) FROM h GROUP BY adn", state);
}
BENCHMARK(BM_GroupByNocase)->Unit(benchmark::kMillisecond);

void BM_LikeAccess(benchmark::State& state) {
    // In Access, * matches any run of characters and # one digit; the rewritten query runs on the
    // JETTEXT column.
    runToEnd(millionRows(), jetsql::rewriteAccessSql("SELECT Count(*) FROM h WHERE ad Like '*tekstil 4#'"), state);
}
BENCHMARK(BM_LikeAccess)->Unit(benchmark::kMillisecond);

void BM_LikeSqliteBuiltin(benchmark::State& state) {
    SqliteDb& db = millionRows();
    // glob() is SQLite's own matcher; like() is replaced on our connection.
    runToEnd(db, "SELECT count(*) FROM h WHERE adb GLOB '*ekstil 4[0-9]'", state);
}
BENCHMARK(BM_LikeSqliteBuiltin)->Unit(benchmark::kMillisecond);

void BM_EqualsJetText(benchmark::State& state) {
    // Equality under JETTEXT, with a lowercase literal against names stored in both cases.
    runToEnd(millionRows(), jetsql::rewriteAccessSql("SELECT Count(*) FROM h WHERE ad = 'şişli ticaret 7'"), state);
}
BENCHMARK(BM_EqualsJetText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
