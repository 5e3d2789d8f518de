// SQL Server discovery over the Resolution Protocol against the fake browser
// on loopback; answers parsed from hand-made datagrams.
#include "mssql/SqlServerError.h"
#include "mssql/SsrpDiscovery.h"
#include "mssql/SsrpResponse.h"
#include "tests/support/FakeSsrpResponder.h"

#include <gtest/gtest.h>

using namespace kavro;
using namespace kavro::mssql;
using fake::BrowserInstance;
using fake::FakeSsrpResponder;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

constexpr milliseconds kTimeout{300};

std::string loopback(const FakeSsrpResponder& r) {
    return "127.0.0.1:" + std::to_string(r.port());
}

std::vector<std::string> names(const std::vector<DataSourceRow>& rows) {
    std::vector<std::string> out;
    for (const DataSourceRow& r : rows) {
        EXPECT_EQ(r.sourceType, 1) << r.name;
        out.push_back(r.name);
    }
    return out;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

TEST(Discovery, ListsEveryInstanceOfEveryAnswer) {
    FakeSsrpResponder first({{"MUHASEBE01", "MSSQLSERVER", 1433}, {"MUHASEBE01", "SQLEXPRESS", 49712}});
    FakeSsrpResponder second({{"DEPO", "KAVRO", std::nullopt}});
    auto rows = discoverSqlServers({loopback(first), loopback(second)}, kTimeout);
    auto found = names(rows);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"DEPO\\KAVRO", "MUHASEBE01", "MUHASEBE01\\SQLEXPRESS"}));
    EXPECT_EQ(first.requests(), std::vector<fake::Bytes>{fake::Bytes{0x02}});
}

TEST(Discovery, EachCallAsksAgainAndReturnsTheWholeList) {
    FakeSsrpResponder browser({{"SRV", "MSSQLSERVER", 1433}, {"SRV", "İKİ", 1500}});
    auto once = names(discoverSqlServers({loopback(browser)}, kTimeout));
    auto twice = names(discoverSqlServers({loopback(browser)}, kTimeout));
    EXPECT_EQ(once, (std::vector<std::string>{"SRV", "SRV\\İKİ"}));
    EXPECT_EQ(twice, once);
    EXPECT_EQ(browser.requests().size(), 2u);
}

TEST(Discovery, IgnoresMalformedAnswersAndNamelessRecords) {
    FakeSsrpResponder browser({{"GOOD", "MSSQLSERVER", 1433}});
    using fake::browserResponse;
    browser.addRawDatagram({});                                 // empty
    browser.addRawDatagram({0x06, 0x01, 0x00, 'x'});            // not a server answer
    browser.addRawDatagram({0x05, 0xFF, 0x00, 'S', 'e', 'r'});  // longer than it is
    browser.addRawDatagram(browserResponse("ServerName;;InstanceName;X;IsClustered;No;Version;1;tcp;1;;"));
    browser.addRawDatagram(browserResponse("ServerName;NOINST;IsClustered;No;;"));
    browser.addRawDatagram(browserResponse("ServerName;CUT;InstanceName;SHORT;Vers"));  // truncated record
    browser.addRawDatagram(browserResponse("garbage without any structure"));
    browser.addRawDatagram(browserResponse(";;;;"));
    browser.addRawDatagram(
        browserResponse("ServerName;GOOD;InstanceName;MSSQLSERVER;IsClustered;No;Version;1;;"));  // repeated
    browser.addRawDatagram(
        browserResponse("ServerName;ALSO;InstanceName;NP;IsClustered;Yes;Version;9.0;np;\\\\ALSO\\pipe\\sql\\query;;"));
    EXPECT_EQ(names(discoverSqlServers({loopback(browser)}, kTimeout)), (std::vector<std::string>{"GOOD", "ALSO\\NP"}));
}

TEST(Discovery, NoAnswerInTimeGivesAnEmptyListPromptly) {
    FakeSsrpResponder silent({{"SRV", "MSSQLSERVER", 1433}});
    silent.setSilent(true);
    FakeSsrpResponder late({{"LATE", "MSSQLSERVER", 1433}});
    late.setDelay(kTimeout + milliseconds(300));
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(discoverSqlServers({loopback(silent), loopback(late)}, kTimeout).empty());
    double elapsed = millisecondsSince(start);
    EXPECT_GE(elapsed, kTimeout.count() - 5.0);
    EXPECT_LT(elapsed, kTimeout.count() + 5000.0) << "a hang guard; the speed is measured in bench/";
    EXPECT_EQ(silent.requests().size(), 1u);

    EXPECT_TRUE(discoverSqlServers({}, kTimeout).empty());
}

TEST(Discovery, RefusesTargetsWrittenWrongly) {
    struct Case {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    const Case good[] = {
        {"127.0.0.1", "127.0.0.1", 1434},
        {"127.0.0.1:1500", "127.0.0.1", 1500},
        {" 255.255.255.255 ", "255.255.255.255", 1434},
        {"[::1]:1600", "::1", 1600},
        {"fe80::1", "fe80::1", 1434},
        {"srv.example", "srv.example", 1434},
    };
    for (const Case& c : good) {
        SsrpTarget t = parseSsrpTarget(c.text);
        EXPECT_EQ(t.host, c.host) << c.text;
        EXPECT_EQ(t.port, c.port) << c.text;
    }
    for (const char* bad : {"", ":1434", "host:", "host:0", "host:x", "[::1", "[::1]x", "[]:5"}) {
        EXPECT_THROW(parseSsrpTarget(bad), SqlServerError) << bad;
    }
}

TEST(InstanceLookup, FindsTheTcpPortOfANamedInstance) {
    FakeSsrpResponder browser(
        {{"SRV", "MSSQLSERVER", 1433}, {"SRV", "SQLEXPRESS", 49712}, {"SRV", "NOTCP", std::nullopt}});
    EXPECT_EQ(lookupInstancePort("127.0.0.1", "sqlexpress", browser.port(), kTimeout), 49712);
    EXPECT_EQ(browser.requests().back(), (fake::Bytes{0x04, 's', 'q', 'l', 'e', 'x', 'p', 'r', 'e', 's', 's', 0}));

    Clock::time_point start = Clock::now();
    EXPECT_FALSE(lookupInstancePort("127.0.0.1", "UNKNOWN", browser.port(), kTimeout));
    EXPECT_FALSE(lookupInstancePort("127.0.0.1", "NOTCP", browser.port(), kTimeout));
    EXPECT_LT(millisecondsSince(start), 2 * kTimeout.count() + 10000.0) << "a hang guard";
    EXPECT_FALSE(lookupInstancePort("127.0.0.1", std::string(33, 'X'), browser.port(), kTimeout));
}

TEST(SsrpResponse, ReadsEveryFieldOfARecord) {
    std::string data =
        "ServerName;SRV;InstanceName;KAVRO;IsClustered;Yes;Version;15.0.2000.5;tcp;1500;np;\\\\SRV\\pipe\\x;;";
    std::vector<std::uint8_t> datagram{0x05, static_cast<std::uint8_t>(data.size()), 0};
    datagram.insert(datagram.end(), data.begin(), data.end());
    auto instances = parseSsrpResponse(datagram);
    ASSERT_EQ(instances.size(), 1u);
    EXPECT_EQ(instances[0].serverName, "SRV");
    EXPECT_EQ(instances[0].instanceName, "KAVRO");
    EXPECT_EQ(instances[0].version, "15.0.2000.5");
    EXPECT_TRUE(instances[0].clustered);
    EXPECT_EQ(instances[0].tcpPort, 1500);
    EXPECT_EQ(instances[0].dataSourceName(), "SRV\\KAVRO");

    // Bytes of a code page other than UTF-8 are kept as Latin-1 characters.
    std::vector<std::uint8_t> latin{0x05, 0, 0};
    for (char c : std::string("ServerName;M\xDC"
                              "H;InstanceName;MSSQLSERVER;;"))
        latin.push_back(static_cast<std::uint8_t>(c));
    latin[1] = static_cast<std::uint8_t>(latin.size() - 3);
    ASSERT_EQ(parseSsrpResponse(latin).size(), 1u);
    EXPECT_EQ(parseSsrpResponse(latin)[0].dataSourceName(), "MÜH");
}
