// Transfers of Jet files into a real MariaDB server on loopback: every value
// read back, the schema the server ends with, and a target left as it was
// when a transfer is refused or fails.
#include "MariaDbServer.h"
#include "servers/ServerDialect.h"
#include "servers/Transfer.h"
#include "servers/TransferFromServer.h"
#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"

#include "jet/Database.h"
#include "jet/Relationships.h"
#include "jet/write/Writer.h"
#include "mssql/OdbcSession.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using kavro::mssql::OdbcSession;
using kavro::servers::ServerDialect;
using kavro::servers::TransferError;
using kavro::servers::TransferOptions;
using kavro::servers::transferToServer;

class TransferToMariaDb : public ::testing::Test {
protected:
    OdbcSession database(const std::string& name) {
        server->runAsRoot("CREATE DATABASE IF NOT EXISTS `" + name + "`");
        return OdbcSession::connect(server->odbcConnectionString(name), "127.0.0.1", "MySQL server", utf8());
    }
    std::string tablesOf(const std::string& database) {
        return server->queryAsRoot(
            "SELECT GROUP_CONCAT(table_name ORDER BY table_name) FROM "
            "information_schema.tables WHERE table_schema = '" +
            database + "'");
    }
    static kavro::mssql::ConnectOptions utf8() {
        kavro::mssql::ConnectOptions options;
        options.utf8Text = true;
        return options;
    }
    kavrotest::MariaDbServer* server = &kavrotest::processServer();
};

// A small Jet 4 file with every column kind, an autonumber with gaps,
// defaults, indexes and a cascading relationship.
struct OrdersFile {
    fs::path folder = fs::temp_directory_path() / ("kavro-transfer-" + std::to_string(::getpid()));
    std::string path = (folder / "orders.mdb").string();

    OrdersFile() {
        fs::create_directories(folder);
        fs::remove(path);
        auto db = jet::createDatabase(path);
        jet::WriteTransaction t(*db);
        jet::TableSpec customers{"Customers", {}, {}};
        customers.columns = {{"CustomerID", jet::ColumnType::Long, 0, true},
                             {"Name", jet::ColumnType::Text, 60, false, true},
                             {"Active", jet::ColumnType::Boolean},
                             {"Country", jet::ColumnType::Text, 30, false, false, 18, 0, std::string("\"Türkiye\"")}};
        customers.indexes = {{"PrimaryKey", {{"CustomerID"}}, true, true}, {"ByName", {{"Name", false}}, true, false}};
        t.createTable(customers);
        jet::TableSpec orders{"Order Lines", {}, {}};
        orders.columns = {{"LineID", jet::ColumnType::Long, 0, true},
                          {"CustomerID", jet::ColumnType::Long},
                          {"Amount", jet::ColumnType::Currency, 0, false, false, 18, 0, std::string("0")},
                          {"Weight", jet::ColumnType::Single},
                          {"Ratio", jet::ColumnType::Double},
                          {"Exact", jet::ColumnType::Numeric, 0, false, false, 28, 6},
                          {"Day", jet::ColumnType::DateTime, 0, false, false, 18, 0, std::string("=Date()")},
                          {"Note", jet::ColumnType::Memo},
                          {"Picture", jet::ColumnType::Ole},
                          {"Tag", jet::ColumnType::Guid},
                          {"Code", jet::ColumnType::Binary, 8},
                          {"Small", jet::ColumnType::Integer},
                          {"Tiny", jet::ColumnType::Byte}};
        orders.indexes = {{"PrimaryKey", {{"LineID"}}, true, true}, {"ByCustomer", {{"CustomerID"}}, false, false}};
        t.createTable(orders);
        t.createRelationship(
            {"CustomersOrderLines", "Order Lines", {"CustomerID"}, "Customers", {"CustomerID"}, true, true});
        t.insertRow("Customers", {int32_t{1}, std::string("Acme 'quoted' \\ back"), true, std::string("DE")});
        t.insertRow("Customers", {int32_t{7}, std::string("Şimşek Ltd."), false, jet::Value{}},
                    {true, true, true, false});
        const jet::Value day = jet::DateTime{45292.5 + 1.0 / 86400000 * 123};
        jet::Guid tag;
        for (std::size_t i = 0; i < 16; ++i) tag.bytes[i] = static_cast<std::uint8_t>(i * 17);
        jet::Decimal exact{true, 123456789012345678, 28, 6};
        t.insertRow("Order Lines", {int32_t{3}, int32_t{1}, jet::Currency{-123456789}, 0.1f, 1.0 / 3.0, exact, day,
                                    std::string(70000, 'm'), jet::Bytes(30000, 0xAB), tag, jet::Bytes{0, 1, 2, 0xFF},
                                    int16_t{-5}, uint8_t{200}});
        t.insertRow("Order Lines",
                    {int32_t{9}, int32_t{7}, jet::Currency{5}, jet::Value{}, -0.25, jet::Value{}, jet::Value{},
                     std::string(), jet::Value{}, jet::Value{}, jet::Value{}, jet::Value{}, jet::Value{}});
        t.commit();
    }
    ~OrdersFile() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

TEST_F(TransferToMariaDb, EveryAccessMadeFixtureArrivesWithEveryValue) {
    int number = 0;
    for (const auto& entry : fs::directory_iterator(jettest::fixture(""))) {
        const std::string name = entry.path().filename().string();
        if (name.find(".mdb") == std::string::npos && name.find(".accdb") == std::string::npos) continue;
        SCOPED_TRACE(name);
        auto db = jet::Database::open(entry.path().string());
        const std::string target = "fixture" + std::to_string(++number);
        OdbcSession session = database(target);
        auto report = transferToServer(*db, session, ServerDialect::MySql, target);
        EXPECT_TRUE(report.verified());
        EXPECT_EQ(report.tables.size(), db->userTables().size());
        for (const auto& table : report.tables) {
            const std::string counted =
                server->queryAsRoot("SELECT COUNT(*) FROM `" + target + "`.`" + table.table + "`");
            EXPECT_EQ(std::stoull(counted), table.sourceRows) << table.table;
        }
    }
    EXPECT_GT(number, 20);
}

TEST_F(TransferToMariaDb, TheServerGetsTypesKeysDefaultsAndCascadesAndKeepsAutonumbers) {
    OrdersFile file;
    auto db = jet::Database::open(file.path);
    OdbcSession session = database("orders");
    auto report = transferToServer(*db, session, ServerDialect::MySql, "orders");
    ASSERT_TRUE(report.verified());
    EXPECT_EQ(report.rows, 4u);

    const std::string lines = server->queryAsRoot("SHOW CREATE TABLE orders.`Order Lines`");
    for (const char* expected :
         {"`LineID` int(11) NOT NULL AUTO_INCREMENT", "`Amount` decimal(19,4) DEFAULT 0", "`Weight` float",
          "`Ratio` double", "`Exact` decimal(28,6)", "`Day` datetime(3) DEFAULT curdate()", "`Note` longtext",
          "`Picture` longblob", "`Tag` char(38) DEFAULT NULL COMMENT 'GUID'", "`Code` varbinary(8)",
          "`Small` smallint(6)", "`Tiny` tinyint(3) unsigned", "PRIMARY KEY (`LineID`)",
          "KEY `ByCustomer` (`CustomerID`)",
          "CONSTRAINT `CustomersOrderLines` FOREIGN KEY (`CustomerID`) REFERENCES `Customers` (`CustomerID`) ON "
          "DELETE CASCADE ON UPDATE CASCADE"})
        EXPECT_NE(lines.find(expected), std::string::npos) << expected << "\n" << lines;
    const std::string customers = server->queryAsRoot("SHOW CREATE TABLE orders.Customers");
    EXPECT_NE(customers.find("`Country` varchar(30) DEFAULT 'Türkiye'"), std::string::npos) << customers;
    EXPECT_NE(customers.find("UNIQUE KEY `ByName` (`Name` DESC)"), std::string::npos) << customers;
    EXPECT_NE(customers.find("`Active` tinyint(1) NOT NULL"), std::string::npos) << customers;

    EXPECT_EQ(server->queryAsRoot("SELECT LineID, Amount, DATE_FORMAT(Day, '%Y-%m-%d %H:%i:%s.%f'), Tag, HEX(Code) "
                                  "FROM orders.`Order Lines` ORDER BY LineID LIMIT 1"),
              "3\t-12345.6789\t2024-01-01 12:00:00.123000\t{33221100-5544-7766-8899-AABBCCDDEEFF}\t000102FF\n");
    // The next number continues after the highest one kept.
    server->runAsRoot("INSERT INTO orders.`Order Lines` (CustomerID) VALUES (1)");
    EXPECT_EQ(server->queryAsRoot("SELECT MAX(LineID) FROM orders.`Order Lines`"), "10\n");
    server->runAsRoot("DELETE FROM orders.Customers WHERE CustomerID = 7");
    EXPECT_EQ(server->queryAsRoot("SELECT COUNT(*) FROM orders.`Order Lines` WHERE CustomerID = 7"), "0\n");
}

TEST_F(TransferToMariaDb, ARoundTripThroughTheServerGivesBackTheSameFile) {
    OrdersFile file;
    {
        auto db = jet::Database::open(file.path);
        OdbcSession session = database("roundtrip");
        ASSERT_TRUE(transferToServer(*db, session, ServerDialect::MySql, "roundtrip").verified());
    }
    OdbcSession session = database("roundtrip");
    const std::string copy = (file.folder / "copy.mdb").string();
    auto report = kavro::servers::transferFromServer(session, ServerDialect::MySql, "roundtrip", copy);
    EXPECT_TRUE(report.verified());
    ASSERT_EQ(report.tables.size(), 2u);

    // The same rows as the original, read by mdbtools, an independent reader.
    for (const std::string table : {"Customers", "Order Lines"}) {
        const std::string original =
            kavrotest::commandOutput("mdb-export -D '%F %T' '" + file.path + "' '" + table + "'");
        const std::string copied = kavrotest::commandOutput("mdb-export -D '%F %T' '" + copy + "' '" + table + "'");
        EXPECT_TRUE(original == copied) << table;
    }
    auto back = jet::Database::open(copy);
    auto lines = back->table("Order Lines");
    EXPECT_TRUE(lines->findColumn("LineID")->longAutonumber());
    EXPECT_NE(lines->findIndex("ByCustomer"), nullptr);
    const auto relationships = jet::readRelationships(*back);
    ASSERT_EQ(relationships.size(), 1u);
    EXPECT_EQ(relationships[0].referencedTable, "Customers");
    EXPECT_TRUE(relationships[0].cascadeDeletes());

    // A file of that name is never overwritten.
    EXPECT_THROW(kavro::servers::transferFromServer(session, ServerDialect::MySql, "roundtrip", copy), TransferError);
}

TEST_F(TransferToMariaDb, ATakenNameIsRefusedUnlessReplacedAndReplacingSwapsTheTables) {
    OrdersFile file;
    auto db = jet::Database::open(file.path);
    OdbcSession session = database("taken");
    server->runAsRoot("CREATE TABLE taken.Customers (old INT); INSERT INTO taken.Customers VALUES (42)");
    try {
        transferToServer(*db, session, ServerDialect::MySql, "taken");
        FAIL() << "a taken name was overwritten";
    } catch (const TransferError& e) {
        EXPECT_NE(std::string(e.what()).find("already holds the table Customers"), std::string::npos) << e.what();
    }
    EXPECT_EQ(tablesOf("taken"), "Customers\n");

    TransferOptions replace;
    replace.replace = true;
    auto report = transferToServer(*db, session, ServerDialect::MySql, "taken", replace);
    EXPECT_TRUE(report.verified());
    EXPECT_EQ(tablesOf("taken"), "Customers,Order Lines\n");
    EXPECT_EQ(server->queryAsRoot("SELECT COUNT(*) FROM taken.Customers"), "2\n");
}

TEST_F(TransferToMariaDb, NoDatabaseOrAServersOwnDatabaseIsRefused) {
    OrdersFile file;
    auto db = jet::Database::open(file.path);
    for (const std::string target : {"", "mysql"}) {
        OdbcSession session =
            OdbcSession::connect(server->odbcConnectionString(target), "127.0.0.1", "MySQL server", utf8());
        EXPECT_THROW(transferToServer(*db, session, ServerDialect::MySql, "x"), TransferError) << target;
    }
    EXPECT_EQ(tablesOf("mysql").find("Customers"), std::string::npos);
}

TEST_F(TransferToMariaDb, AFailureHalfwayLeavesTheTargetAsItWas) {
    // A login that may do everything but make indexes fails after the rows are in.
    OrdersFile file;
    auto db = jet::Database::open(file.path);
    server->runAsRoot(
        "CREATE DATABASE failing; CREATE TABLE failing.Customers (old INT);"
        "INSERT INTO failing.Customers VALUES (42);"
        "CREATE USER limited@'127.0.0.1' IDENTIFIED BY 'limited-pw';"
        "GRANT ALL ON failing.* TO limited@'127.0.0.1';"
        "REVOKE INDEX ON failing.* FROM limited@'127.0.0.1'");
    std::string login = server->odbcConnectionString("failing");
    login = login.substr(0, login.find(";UID=")) + ";UID=limited;PWD=limited-pw;DATABASE=failing";
    OdbcSession session = OdbcSession::connect(login, "127.0.0.1", "MySQL server", utf8());
    TransferOptions replace;
    replace.replace = true;
    try {
        transferToServer(*db, session, ServerDialect::MySql, "failing", replace);
        FAIL() << "an index was made without the right to make one";
    } catch (const TransferError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("INDEX command denied"), std::string::npos) << text;
        EXPECT_NE(text.find("dropped"), std::string::npos) << text;
    }
    EXPECT_EQ(tablesOf("failing"), "Customers\n");
    EXPECT_EQ(server->queryAsRoot("SELECT old FROM failing.Customers"), "42\n");
}

}  // namespace
