// The ODBC session through the real FreeTDS driver against the fake TDS server.
#include "mssql/FreeTdsDriver.h"
#include "mssql/OdbcSession.h"
#include "mssql/SqlServerError.h"
#include "tests/support/FakeSsrpResponder.h"
#include "tests/support/FakeTdsServer.h"
#include "tests/support/LoopbackSocket.h"
#include "platform/os/LibrarySearch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

using namespace kavro;
using namespace kavro::mssql;
using fake::ColumnType;
using fake::FakeTdsServer;
using fake::Reply;
using fake::ServerError;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kPassword = "Gi}z;li=Şifre' \"{x}";

std::string connectionString(std::uint16_t port, const std::string& password = kPassword) {
    return "Initial Catalog=master;Data Source=127.0.0.1," + std::to_string(port) +
           ";Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=\"" +
           [&] {
               std::string quoted;
               for (char c : password) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
               return quoted;
           }() +
           "\";Network Library=DBMSSOCN";
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SessionTest : public ::testing::Test {
protected:
    FakeTdsServer server;
    OdbcSession open() { return OdbcSession::open(connectionString(server.port())); }
};

}  // namespace

TEST_F(SessionTest, LogsInWithTheCredentialsAndDatabaseOfTheString) {
    OdbcSession session = open();
    EXPECT_TRUE(session.isOpen());
    EXPECT_EQ(session.serverName(), "127.0.0.1," + std::to_string(server.port()));
    auto logins = server.logins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].userName, "sa");
    EXPECT_EQ(logins[0].password, kPassword);
    EXPECT_EQ(logins[0].database, "master");
    EXPECT_EQ(logins[0].tdsVersion, 0x74000004u);
    EXPECT_FALSE(logins[0].integratedSecurity);
}

TEST_F(SessionTest, SendsStatementsExactlyAsWritten) {
    const std::string statements[] = {
        " CREATE DATABASE Çağrı_Şirket  ON (NAME = kavrodata, FILENAME = \"c:\\TamberonDB\\kavrodata.mdf\",   SIZE = "
        "25MB,"
        "   MAXSIZE = 50MB,   FILEGROWTH = 5MB )LOG ON( NAME = \"kavrodata_log\",   FILENAME = "
        "\"c:\\TamberonDB\\kavrodata_log.ldf\","
        "   SIZE = 25MB,   MAXSIZE = 50MB,   FILEGROWTH = 5MB )  COLLATE Turkish_CI_AS ",
        "DROP DATABASE [İş; Yeri] ",
        "UPDATE [t] SET a = 'x?' + N'ı''ş' WHERE b = {fn UCASE('y')}; SELECT 1 -- ?",
    };
    OdbcSession session = open();
    for (const std::string& sql : statements) session.execute(sql);
    auto batches = server.batches();
    ASSERT_EQ(batches.size(), std::size(statements));
    for (std::size_t i = 0; i < batches.size(); ++i) EXPECT_EQ(batches[i], statements[i]);
    EXPECT_EQ(server.batchesUtf16()[1], u"DROP DATABASE [İş; Yeri] ");
}

TEST_F(SessionTest, ReportsAffectedRows) {
    server.answer("UPDATE", Reply::done(3));
    OdbcSession session = open();
    EXPECT_EQ(session.execute("UPDATE t SET a = 1"), 3);
    EXPECT_EQ(session.execute("CREATE DATABASE x"), -1);
}

TEST_F(SessionTest, ServerErrorsReachTheCallerWithTheServerName) {
    const std::string message = "Database 'kavro_Data' already exists. Choose a different database name.";
    server.answer("CREATE DATABASE", Reply::failure({1801, 3, 16, message}));
    OdbcSession session = open();
    try {
        session.execute("CREATE DATABASE kavro_Data");
        FAIL() << "no error";
    } catch (const SqlServerError& e) {
        EXPECT_EQ(e.message(), message);
        EXPECT_EQ(e.nativeError(), 1801);
        EXPECT_EQ(e.server(), session.serverName());
        EXPECT_NE(std::string(e.what()).find(message), std::string::npos);
        EXPECT_NE(std::string(e.what()).find(session.serverName()), std::string::npos);
    }
    // The session stays usable after a statement failed.
    EXPECT_NO_THROW(session.execute("SELECT 1"));
}

TEST_F(SessionTest, AnErrorAfterRowsStillRaises) {
    Reply reply = Reply::rows(fake::textColumn("name", {"a", "b"}));
    reply.error = ServerError{515, 2, 16, "Cannot insert the value NULL into column 'x'."};
    server.answer("SELECT", reply);
    OdbcSession session = open();
    EXPECT_THROW(session.query("SELECT name FROM t; INSERT t VALUES (NULL)"), SqlServerError);
}

TEST_F(SessionTest, ReadsColumnsOfEachKindAndNulls) {
    fake::ResultSet rows{
        {{"id", ColumnType::Int}, {"ad", ColumnType::NVarChar}, {"aktif", ColumnType::Bit}},
        {{"42", "Çağrı Ünal", "1"}, {"-7", std::nullopt, "0"}, {std::nullopt, std::string(4000, 'x'), std::nullopt}}};
    server.answer("FROM sirket", Reply::rows(rows));
    OdbcSession session = open();
    QueryResult result = session.query("SELECT id, ad, aktif FROM sirket");
    ASSERT_EQ(result.columns.size(), 3u);
    EXPECT_EQ(result.columns[0].name, "id");
    EXPECT_EQ(result.columns[0].kind, ColumnKind::Integer);
    EXPECT_EQ(result.columns[1].kind, ColumnKind::Text);
    EXPECT_EQ(result.columns[1].size, 4000u);
    EXPECT_EQ(result.columns[2].kind, ColumnKind::Boolean);
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(result.rows[0], (std::vector<Cell>{"42", "Çağrı Ünal", "1"}));
    EXPECT_EQ(result.rows[1], (std::vector<Cell>{"-7", std::nullopt, "0"}));
    EXPECT_EQ(result.rows[2], (std::vector<Cell>{std::nullopt, std::string(4000, 'x'), std::nullopt}));
}

TEST_F(SessionTest, ListsEveryDatabaseInTheServersOrder) {
    const std::vector<std::string> names{"master", "tempdb", "model", "msdb", "kavro_Data", "Muhasebe_İş"};
    server.answer(std::string(kDatabaseListQuery), Reply::rows(fake::textColumn("name", names)));
    OdbcSession session = open();
    EXPECT_EQ(session.listDatabases(), names);
    server.answer(std::string(kDatabaseListQuery), Reply::rows(fake::textColumn("name", {})));
    EXPECT_TRUE(session.listDatabases().empty());
}

TEST_F(SessionTest, ARefusedLoginCarriesTheServersMessageButNotThePassword) {
    server.refuseLogins(ServerError{18456, 1, 14, "Login failed for user 'sa'."});
    try {
        open();
        FAIL() << "no error";
    } catch (const SqlServerError& e) {
        EXPECT_NE(std::string(e.what()).find("Login failed for user 'sa'."), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find("Şifre"), std::string::npos) << e.what();
    }
}

TEST_F(SessionTest, AClosedSessionRefusesWork) {
    OdbcSession session = open();
    session.close();
    EXPECT_FALSE(session.isOpen());
    EXPECT_THROW(session.execute("SELECT 1"), SqlServerError);
}

TEST(SessionTimeout, AnUnreachableServerFailsPromptly) {
    const std::uint16_t closed = fake::closedLoopbackPort();
    Clock::time_point start = Clock::now();
    EXPECT_THROW(OdbcSession::open(connectionString(closed)), SqlServerError);
    EXPECT_LT(secondsSince(start), 10.0) << "a hang guard; the speed is measured in bench/";
}

TEST(SessionTimeout, ASilentServerFailsAfterTheLoginTimeout) {
    fake::SilentTcpListener silent;
    ConnectOptions options;
    options.loginTimeoutSeconds = 1;
    Clock::time_point start = Clock::now();
    try {
        OdbcSession::open(connectionString(silent.port()), options);
        FAIL() << "no error";
    } catch (const SqlServerError& e) {
        EXPECT_EQ(std::string(e.what()).find("Şifre"), std::string::npos) << e.what();
    }
    double elapsed = secondsSince(start);
    EXPECT_GE(elapsed, 0.9);
    EXPECT_LT(elapsed, 30.0) << "a hang guard";

    // The string's own Connect Timeout wins over the session's default.
    options.loginTimeoutSeconds = 120;
    start = Clock::now();
    EXPECT_THROW(OdbcSession::open(connectionString(silent.port()) + ";Connect Timeout=1", options), SqlServerError);
    EXPECT_LT(secondsSince(start), 60.0);
}

TEST(SessionInstance, ANamedInstanceIsFoundThroughTheBrowser) {
    FakeTdsServer server;
    fake::FakeSsrpResponder browser({{"KAVROSRV", "MSSQLSERVER", 1433}, {"KAVROSRV", "MUHASEBE", server.port()}});
    ConnectOptions options;
    options.browserPort = browser.port();
    OdbcSession session = OdbcSession::open(
        "Initial Catalog=master;Data Source=127.0.0.1\\muhasebe;Provider=SQLOLEDB.1;User ID=sa;Password=x", options);
    EXPECT_EQ(server.logins().size(), 1u);
    ASSERT_EQ(browser.requests().size(), 1u);
    EXPECT_EQ(browser.requests()[0], (fake::Bytes{0x04, 'm', 'u', 'h', 'a', 's', 'e', 'b', 'e', 0}));

    options.browserTimeout = std::chrono::milliseconds(300);
    Clock::time_point start = Clock::now();
    try {
        OdbcSession::open("Data Source=127.0.0.1\\YOK;User ID=sa;Password=x", options);
        FAIL() << "no error";
    } catch (const SqlServerError& e) {
        EXPECT_NE(e.message().find("YOK"), std::string::npos) << e.what();
    }
    EXPECT_LT(secondsSince(start), 10.0) << "a hang guard";
}

// A driver library in the workspace's library folder is the one used; an
// empty folder leaves the system's driver in place.
TEST_F(SessionTest, TheDriverInTheLibraryFolderComesFirst) {
    const std::string system = locateFreeTdsDriver();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kavro-library-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    os::addLibraryFolder(folder.string() + "/");
    EXPECT_EQ(locateFreeTdsDriver(), system);

    const std::filesystem::path local = folder / "libtdsodbc.so";
    std::filesystem::copy_file(system, local);
    EXPECT_EQ(locateFreeTdsDriver(), local.string());
    EXPECT_TRUE(open().isOpen());
    os::clearLibraryFolders();
    std::filesystem::remove_all(folder);
}
