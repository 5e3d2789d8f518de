// The MySQL provider under the data-access layer's connections, queries and
// commands, against a private MariaDB server on loopback.
#include "MariaDbServer.h"
#include "mssql/MySqlProvider.h"
#include "mssql/SqlServerError.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "tests/support/LoopbackSocket.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>

using namespace kavro::mssql;

namespace {

class MySqlProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ConnectOptions options;
        options.loginTimeoutSeconds = 3;
        registerMySqlProvider(options);
    }
    // The server starts with the first test, so a server that cannot start
    // fails that test (in SetUpTestSuite it would pass as skipped).
    void SetUp() override {
        if (server) return;
        server = new kavrotest::MariaDbServer();
        server->runAsRoot(
            "CREATE DATABASE firma; CREATE TABLE firma.kalem (id INT AUTO_INCREMENT PRIMARY KEY, ad VARCHAR(40), "
            "tutar DECIMAL(19,4), oran DOUBLE, tarih DATETIME(3), aktif TINYINT(1), notu LONGTEXT);"
            "INSERT INTO firma.kalem (ad, tutar, oran, tarih, aktif, notu) VALUES "
            "('Şirket İş', 1234567.8901, 0.25, '2025-03-05 14:07:09.120', 1, NULL), ('b', -0.5, NULL, NULL, 0, 'x');"
            "CREATE USER 'tuhaf'@'127.0.0.1' IDENTIFIED BY 'p};w{=x y';"
            "GRANT SELECT ON firma.* TO 'tuhaf'@'127.0.0.1';");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static QString dataSource() { return QStringLiteral("127.0.0.1:%1").arg(server->port()); }
    static QString connectionString(const QString& user, const QString& password, const QString& database = "firma") {
        return QStringLiteral("Provider=MySQLProv;Data Source=%1;Initial Catalog=%2;User ID=%3;Password=%4")
            .arg(dataSource(), database, ConnectionString::quoteValue(user), ConnectionString::quoteValue(password));
    }
    static QString ownConnection() {
        return connectionString(QString::fromStdString(server->user()), QString::fromStdString(server->password()));
    }

    static kavrotest::MariaDbServer* server;
};
kavrotest::MariaDbServer* MySqlProviderTest::server = nullptr;

TEST_F(MySqlProviderTest, AQueryReadsEveryKindOfValueInItsQtType) {
    TADOQuery query;
    query.SetConnectionString(ownConnection());
    query.SQL().SetText("SELECT id, ad, tutar, oran, tarih, aktif, notu FROM kalem ORDER BY id");
    query.Open();
    ASSERT_EQ(query.RecordCount(), 2);
    EXPECT_EQ(query.FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(query.FieldByName("ad")->AsString(), QStringLiteral("Şirket İş"));
    EXPECT_EQ(query.FieldByName("tutar")->AsString(), "1234567.8901");
    EXPECT_DOUBLE_EQ(query.FieldByName("oran")->AsFloat(), 0.25);
    EXPECT_EQ(query.FieldByName("tarih")->AsDateTime(), QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9, 120)));
    EXPECT_TRUE(query.FieldByName("aktif")->AsBoolean());
    EXPECT_TRUE(query.FieldByName("notu")->IsNull());
    query.Next();
    EXPECT_EQ(query.FieldByName("tutar")->AsString(), "-0.5000");
    EXPECT_TRUE(query.FieldByName("oran")->IsNull());
    EXPECT_FALSE(query.FieldByName("aktif")->AsBoolean());
    EXPECT_EQ(query.FieldByName("notu")->AsString(), "x");
}

TEST_F(MySqlProviderTest, ACommandReportsTheRowsItChangedAndAFailureNamesTheServerNotThePassword) {
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(ownConnection());
    connection.Open();
    ASSERT_TRUE(connection.Connected());
    connection.Session()->execute("CREATE TABLE sayac (n INT)");
    EXPECT_EQ(connection.Session()->execute("INSERT INTO sayac VALUES (1), (2), (3)"), 3);
    EXPECT_EQ(connection.Session()->execute("UPDATE sayac SET n = n + 1 WHERE n > 1"), 2);
    connection.Close();

    TADOCommand command;
    command.SetConnectionString(ownConnection());
    command.SetCommandText("INSERT INTO yok_tablo VALUES (1)");
    try {
        command.Execute();
        FAIL() << "a statement on a missing table ran";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("MySQL server " + dataSource() + ": ")) << e.what();
        EXPECT_TRUE(e.Message().contains("yok_tablo")) << e.what();
        EXPECT_FALSE(e.Message().contains(QString::fromStdString(server->password()))) << e.what();
    }
}

TEST_F(MySqlProviderTest, BracesSemicolonsAndBlanksInALoginReachTheServerWhole) {
    TADOQuery query;
    query.SetConnectionString(connectionString("tuhaf", "p};w{=x y"));
    query.SQL().SetText("SELECT COUNT(*) AS n FROM kalem");
    query.Open();
    EXPECT_EQ(query.FieldByName("n")->AsInteger(), 2);

    TADOConnection wrong;
    wrong.SetLoginPrompt(false);
    wrong.SetConnectionString(connectionString("tuhaf", "p};w{=x"));
    try {
        wrong.Open();
        FAIL() << "a wrong password was accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("Access denied")) << e.what();
        EXPECT_FALSE(e.Message().contains("p};w")) << e.what();
    }
}

TEST_F(MySqlProviderTest, AClosedPortFailsAtOnceNamingTheServer) {
    const std::uint16_t closed = kavro::fake::closedLoopbackPort();
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(
        QStringLiteral("Provider=MySQLProv;Data Source=127.0.0.1,%1;User ID=u;Password=Gizli-1").arg(closed));
    QElapsedTimer timer;
    timer.start();
    try {
        connection.Open();
        FAIL() << "a closed port opened";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("MySQL server 127.0.0.1,%1: ").arg(closed))) << e.what();
        EXPECT_FALSE(e.Message().contains("Gizli-1")) << e.what();
    }
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(connection.Connected());
}

TEST(MySqlConnectionText, DataSourcesAndQuoting) {
    const std::pair<const char*, MySqlAddress> good[] = {
        {"db1", {"db1", 3306}}, {"db1:3307", {"db1", 3307}}, {"10.0.0.5,33060", {"10.0.0.5", 33060}}};
    for (const auto& [text, expected] : good) {
        SCOPED_TRACE(text);
        const MySqlAddress address = parseMySqlDataSource(text);
        EXPECT_EQ(address.host, expected.host);
        EXPECT_EQ(address.port, expected.port);
    }
    for (const char* bad : {"", "db1:", "db1:0", "db1:70000", "db1,x", ":3306"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseMySqlDataSource(bad), SqlServerError);
    }
    EXPECT_EQ(mariaDbQuote("a}b;{c}}"), "{a}}b;{c}}}}}");
    EXPECT_EQ(mySqlOdbcConnectionString(
                  ConnectionString::parse("Provider=MySQLProv;Data Source=h,1;User ID=u;Password=\"p;}\""), "D"),
              "DRIVER={D};SERVER={h};PORT=1;UID={u};PWD={p;}}};CHARSET=utf8mb4;");
}

}  // namespace
