// The administration window's two lists, through the window's own buttons.
//
// DatabaseList: the database "Yenile" against the fake TDS server holding
// 10 000 databases over loopback: connect, read the catalog list, fill the
// drop-down. Target: under one second.
// ServerListSilent: the server "Yenile" when nothing answers. Target: the
// discovery time-out plus at most 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>

#include "dbadmin/BaglantiAyarU.h"
#include "mssql/OdbcSession.h"
#include "mssql/SqlServerProvider.h"
#include "platform/ui/RecordingUi.h"
#include "tests/support/FakeSsrpResponder.h"
#include "tests/support/FakeTdsServer.h"

namespace {

constexpr int kDatabases = 10000;
constexpr int kDiscoveryTimeoutMs = 250;

void BM_DatabaseList(benchmark::State& state) {
    kavro::fake::FakeTdsServer server;
    std::vector<std::string> names{"master", "model", "msdb", "tempdb"};
    for (int i = 1; names.size() < static_cast<std::size_t>(kDatabases); ++i)
        names.push_back("kavro_Şirket_" + std::to_string(i));
    server.answer(std::string(kavro::mssql::kDatabaseListQuery),
                  kavro::fake::Reply::rows(kavro::fake::textColumn("name", names)));

    kavro::ui::RecordingUi ui;
    TfrmBaglantiAyar window;
    window.EdtServerName->setCurrentText(QStringLiteral("127.0.0.1,%1").arg(server.port()));
    window.rbLoginInfo->setChecked(true);
    window.EdtPassword->setText("bench");
    for (auto _ : state) {
        window.btnSQLDatabaseList->click();
        if (window.cboDatabases->count() != kDatabases || !ui.messages.isEmpty())
            state.SkipWithError("the list did not fill");
    }
    state.SetItemsProcessed(state.iterations() * kDatabases);
}
BENCHMARK(BM_DatabaseList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ServerListSilent(benchmark::State& state) {
    kavro::fake::FakeSsrpResponder browser({{"SESSIZ", "MSSQLSERVER", 1433}});
    browser.setSilent(true);
    kavro::ui::RecordingUi ui;
    TfrmBaglantiAyar window;
    window.setDiscovery({"127.0.0.1:" + std::to_string(browser.port())}, kDiscoveryTimeoutMs);
    for (auto _ : state) window.btnSQLServerList->click();
    state.counters["timeout_ms"] = kDiscoveryTimeoutMs;
}
BENCHMARK(BM_ServerListSilent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    kavro::mssql::registerSqlServerProvider();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
