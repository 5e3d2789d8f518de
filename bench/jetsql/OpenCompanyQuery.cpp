// Times fnkAdoAktif opening the control panel's company query (Select
// SirketID,SirketAdi,Varsayilan FROM fr_SirketKarti Where Silindi=False)
// over the Jet provider, the way the panel does it: persistent fields, a
// connection opened once. Prints the median seconds of one open.
//   jetsql_open_company_query FILE [RUNS]
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "jetsql/provider/JetProvider.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "sqlhelpers/QueryHelpers.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    // Nine runs unless RUNS is given.
    const int runs = argc > 2 ? std::atoi(argv[2]) : 9;
    jetsql::registerJetProvider();
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    // cmShareDenyNone opens the file without denying other openers.
    connection.SetMode(cmShareDenyNone);
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") +
                                   QString::fromLocal8Bit(argv[1]) +
                                   QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password= "));
    connection.Open();
    TADOQuery query;
    query.SetConnection(&connection);
    // Persistent fields are added once, before the loop, and stay for every open.
    query.AddField({QStringLiteral("SirketID"), fkData, ftAutoInc, 0, true});
    query.AddField({QStringLiteral("SirketAdi"), fkData, ftWideString, 225});
    query.AddField({QStringLiteral("Varsayilan"), fkData, ftBoolean});
    std::vector<double> seconds;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        // The SQL is rebuilt from four lines on each run; only activateQuery falls inside the
        // timed span.
        query.SQL().Clear();
        query.SQL().Add(QStringLiteral("Select "));
        query.SQL().Add(QStringLiteral("SirketID,SirketAdi,Varsayilan"));
        query.SQL().Add(QStringLiteral("  FROM fr_SirketKarti "));
        query.SQL().Add(QStringLiteral("Where Silindi=False "));
        const auto start = std::chrono::steady_clock::now();
        // A false return ends the program with exit code 1.
        if (!kavro::sqlhelpers::activateQuery(query)) {
            std::fprintf(stderr, "the company query did not open\n");
            return 1;
        }
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // rows keeps the last run's RecordCount.
        rows = query.RecordCount();
    }
    std::sort(seconds.begin(), seconds.end());
    // After sorting, index size/2 is the median: for 9 runs, the fifth smallest.
    std::printf("%.6f %d\n", seconds[seconds.size() / 2], rows);
    return 0;
}
