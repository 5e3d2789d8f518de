// Builds the benchmark's Jet file with the engine: fr_SirketDonem with
// PERIODS periods over COMPANIES companies (indexed on BagliSirketID) and
// fr_SirketKarti with SMALL companies (indexed on SirketAdi), in the shape the
// control panel reads.
//   jetsql_make_bench_files FILE [PERIODS] [COMPANIES] [SMALL]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace {

// Period rows are committed in batches of this size, so the default 1,000,000 rows take 50
// transactions.
constexpr int kRowsPerTransaction = 20000;

jet::TableSpec periods() {
    jet::TableSpec t;
    t.name = "fr_SirketDonem";
    t.columns = {{"DonemID", jet::ColumnType::Long, 0, true}, {"BagliSirketID", jet::ColumnType::Long},
                 {"Varsayilan", jet::ColumnType::Boolean},    {"DonemKodu", jet::ColumnType::Text, 20},
                 {"Silindi", jet::ColumnType::Boolean},       {"Tutar", jet::ColumnType::Double}};
    // PrimaryKey over DonemID, plus an index over BagliSirketID for the lookups the suite runs.
    t.indexes = {{"PrimaryKey", {{"DonemID"}}, true, true}, {"BagliSirketID", {{"BagliSirketID"}}}};
    return t;
}

jet::TableSpec companies() {
    jet::TableSpec t;
    t.name = "fr_SirketKarti";
    t.columns = {{"SirketID", jet::ColumnType::Long, 0, true},
                 {"SirketAdi", jet::ColumnType::Text, 225},
                 {"Varsayilan", jet::ColumnType::Boolean},
                 {"Silindi", jet::ColumnType::Boolean}};
    t.indexes = {{"PrimaryKey", {{"SirketID"}}, true, true}, {"SirketAdi", {{"SirketAdi"}}}};
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [PERIODS] [COMPANIES] [SMALL]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    // Defaults: 1,000,000 periods, 100,000 companies, 10,000 rows in the small table.
    const long total = argc > 2 ? std::atol(argv[2]) : 1000000;
    const long companyCount = argc > 3 ? std::atol(argv[3]) : 100000;
    const long small = argc > 4 ? std::atol(argv[4]) : 10000;
    auto db = jet::createDatabase(path);
    {
        // Both tables are created and committed before any row goes in.
        jet::WriteTransaction tx(*db);
        tx.createTable(periods());
        tx.createTable(companies());
        tx.commit();
    }
    // done counts rows across transactions; the inner loop stops at the batch size or at total,
    // whichever comes first.
    for (long done = 0; done < total;) {
        jet::WriteTransaction tx(*db);
        for (int i = 0; i < kRowsPerTransaction && done < total; ++i, ++done) {
            // Worked row: done=7 gives company 8, DonemKodu "2000", Varsayilan false, Silindi true
            // (7%7==0), Tutar 1.75; DonemKodu moves to "2001" after companyCount rows.
            const auto company = static_cast<int32_t>(done % companyCount + 1);
            tx.insertRow("fr_SirketDonem",
                         {jet::Value{}, company, done % 10 == 0, std::to_string(2000 + done / companyCount),
                          done % 7 == 0, static_cast<double>(done % 1000) / 4});
        }
        tx.commit();
    }
    {
        jet::WriteTransaction tx(*db);
        for (long i = 0; i < small; ++i)
            tx.insertRow("fr_SirketKarti", {jet::Value{}, "Şirket " + std::to_string(i + 1), i == 42, i % 9 == 0});
        tx.commit();
    }
    return 0;
}
