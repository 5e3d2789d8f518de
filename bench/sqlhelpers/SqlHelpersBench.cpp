// Speed of the two hot text operations: amounts in words and the SQL Server
// dialect translation of a large text.
#include <benchmark/benchmark.h>

#include <QString>
#include <random>
#include <vector>

#include "sqlhelpers/AmountInWords.h"
#include "sqlhelpers/Dialect.h"

using namespace kavro::sqlhelpers;

namespace {

std::vector<long double> sampleAmounts() {
    std::mt19937_64 random(20240305);
    std::vector<long double> amounts;
    std::uniform_int_distribution<int> digits(1, 13);
    for (int i = 0; i < 4096; ++i) {
        const int n = digits(random);
        std::uint64_t whole = 0;
        for (int d = 0; d < n; ++d) whole = whole * 10 + random() % 10;
        amounts.push_back(static_cast<long double>(whole) + static_cast<long double>(random() % 100) / 100.0L);
    }
    return amounts;
}

void BM_TutarYaziIle(benchmark::State& state) {
    const std::vector<long double> amounts = sampleAmounts();
    const QString lira = QStringLiteral("LİRA");
    const QString kurus = QStringLiteral("KURUŞ");
    std::size_t i = 0;
    for (auto _ : state) {
        QString words = amountInWords(amounts[i++ % amounts.size()], lira, kurus, TutarLiraVeKurus);
        benchmark::DoNotOptimize(words);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TutarYaziIle);

// About 1 MB (in characters) of the source form of SQL, with the constructs
// the SQL Server rules rewrite.
QString sampleSql() {
    const QString statement = QStringLiteral(
        "Select Top 1 SirketID, SirketAdi, DateDiff(\"d\",KayitTarihi,GETDATE()) as Gun,\r\n"
        "  DATEPART(\"yyyy\",KayitTarihi) as Yil, DATEPART(\"m\",KayitTarihi) as Ay\r\n"
        "From fr_SirketKarti Where Silindi=False and Varsayilan=True and Ad=\"Kavro\"\r\n"
        "  and DateAdd(\"d\",30,VadeTarihi) > GETDATE() Order By SirketAdi;\r\n");
    QString text;
    while (text.size() < (1 << 20)) text += statement;
    return text;
}

void BM_MSSQLSorgu(benchmark::State& state) {
    const QString source = sampleSql();
    for (auto _ : state) {
        QString translated = translateDialect(source, u"msSQL");
        benchmark::DoNotOptimize(translated);
    }
    // Bytes counted as characters of the text (its UTF-8 size; all ASCII here).
    state.SetBytesProcessed(state.iterations() * source.size());
}
BENCHMARK(BM_MSSQLSorgu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
