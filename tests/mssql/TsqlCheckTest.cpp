// The fake TDS server checked by FreeTDS's own command-line client, tsql: a
// second, independent client beside the ODBC driver.
#include "tests/support/CommandOutput.h"
#include "tests/support/FakeTdsServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace kavro::fake;

TEST(TsqlCheck, TsqlLogsInRunsBatchesAndReadsRows) {
    if (std::system("command -v tsql >/dev/null 2>&1") != 0) GTEST_SKIP() << "tsql (freetds-bin) is not installed";
    FakeTdsServer server;
    server.answer("sys.databases", Reply::rows(textColumn("name", {"master", "tempdb", "Çağrı_Data"})));
    server.answer("DROP DATABASE", Reply::failure({3701, 11, 16, "Cannot drop the database 'yok'."}));

    char script[] = "/tmp/kavro-tsql-XXXXXX";
    int fd = ::mkstemp(script);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::ofstream(script) << "SELECT name FROM sys.databases ORDER BY name\ngo\nDROP DATABASE yok\ngo\nexit\n";
    std::string command = "timeout 20 tsql -H 127.0.0.1 -p " + std::to_string(server.port()) +
                          " -U kavro -P 'Gizli;Parola' -D master < " + script + " 2>&1";
    const std::string output = kavrotest::commandOutput(command);
    ::unlink(script);

    EXPECT_NE(output.find("Çağrı_Data"), std::string::npos) << output;
    EXPECT_NE(output.find("(3 rows affected)"), std::string::npos) << output;
    EXPECT_NE(output.find("Cannot drop the database 'yok'."), std::string::npos) << output;
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0].userName, "kavro");
    EXPECT_EQ(server.logins()[0].password, "Gizli;Parola");
    EXPECT_EQ(server.logins()[0].database, "master");
    EXPECT_EQ(server.countBatches("SELECT name FROM sys.databases ORDER BY name"), 1u);
    EXPECT_EQ(server.countBatches("DROP DATABASE yok"), 1u);
}
