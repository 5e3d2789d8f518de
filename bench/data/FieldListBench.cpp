// Select lists of wide queries: a 200-field query must give at least 50 000
// lists a second. Two shapes: ordinary stored fields only, and a business
// query mixing stored fields with "tt_" fields, calculated fields and the
// application's computed fields that the builder takes out.
#include <benchmark/benchmark.h>

#include "platform/data/TADOQuery.h"
#include "sqlhelpers/frmFonkDB.h"

namespace {

void declarePlain(TADOQuery& query) {
    for (int i = 0; i < 200; ++i) query.AddField({QStringLiteral("AlanAdi%1").arg(i), fkData});
}

void declareMixed(TADOQuery& query) {
    static const char* computed[] = {"HSB_Bakiye", "hsb_borc", "TT_BorcCikan", "HSB_SiparisCikanMik",
                                     "TBakiyeDurumTXT"};
    for (int i = 0; i < 200; ++i) {
        TFieldDef def;
        switch (i % 10) {
            case 3:
                def.Name = QStringLiteral("tt_Gecici%1").arg(i);
                break;
            case 6:
                def.Name = QStringLiteral("Hesap%1").arg(i);
                def.FieldKind = fkCalculated;
                break;
            case 8:
                def.Name = QString::fromLatin1(computed[(i / 10) % 5]) + QString::number(i);
                break;
            default:
                def.Name = QStringLiteral("CariHareketAlani%1").arg(i);
        }
        query.AddField(def);
    }
}

void run(benchmark::State& state, void (*declare)(TADOQuery&)) {
    TADOQuery query;
    declare(query);
    qsizetype length = 0;
    for (auto _ : state) {
        const QString list = fnkAdoFieldList(query);
        length = list.size();
        benchmark::DoNotOptimize(list.constData());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["chars"] = static_cast<double>(length);
}

void BM_FieldList200Plain(benchmark::State& state) {
    run(state, declarePlain);
}
void BM_FieldList200Mixed(benchmark::State& state) {
    run(state, declareMixed);
}

BENCHMARK(BM_FieldList200Plain);
BENCHMARK(BM_FieldList200Mixed);

}  // namespace
