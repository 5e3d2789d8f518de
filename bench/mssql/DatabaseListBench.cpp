// The database list of a server with 10 000 databases, read through the
// FreeTDS ODBC driver from the fake TDS server over loopback. Target: under
// one second for connect and list together.
#include "mssql/OdbcSession.h"
#include "tests/support/FakeTdsServer.h"

#include <benchmark/benchmark.h>

using namespace kavro;

namespace {

constexpr int kDatabases = 10000;

fake::FakeTdsServer& serverWithManyDatabases() {
    static fake::FakeTdsServer server;
    static bool answered = [] {
        std::vector<std::string> names{"master", "model", "msdb", "tempdb"};
        for (int i = 1; names.size() < static_cast<std::size_t>(kDatabases); ++i)
            names.push_back("kavro_Şirket_" + std::to_string(i));
        server.answer(std::string(mssql::kDatabaseListQuery), fake::Reply::rows(fake::textColumn("name", names)));
        return true;
    }();
    benchmark::DoNotOptimize(answered);
    return server;
}

std::string connectionString() {
    return "Initial Catalog=master;Data Source=127.0.0.1," + std::to_string(serverWithManyDatabases().port()) +
           ";Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=bench";
}

void BM_ConnectAndListDatabases(benchmark::State& state) {
    const std::string text = connectionString();
    for (auto _ : state) {
        mssql::OdbcSession session = mssql::OdbcSession::open(text);
        auto names = session.listDatabases();
        if (names.size() != kDatabases) state.SkipWithError("wrong number of databases");
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * kDatabases);
}
BENCHMARK(BM_ConnectAndListDatabases)->Unit(benchmark::kMillisecond);

void BM_ListDatabasesOnOpenSession(benchmark::State& state) {
    mssql::OdbcSession session = mssql::OdbcSession::open(connectionString());
    for (auto _ : state) {
        auto names = session.listDatabases();
        if (names.size() != kDatabases) state.SkipWithError("wrong number of databases");
        benchmark::DoNotOptimize(names);
    }
    state.SetItemsProcessed(state.iterations() * kDatabases);
}
BENCHMARK(BM_ListDatabasesOnOpenSession)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
