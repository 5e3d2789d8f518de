// An ODBC session and a batch insert against a real MariaDB server on
// loopback, through unixODBC's MariaDB driver.
#include "MariaDbServer.h"
#include "mssql/OdbcBatchInsert.h"
#include "mssql/OdbcSession.h"
#include "mssql/SqlServerError.h"

#include <gtest/gtest.h>

namespace {

using kavro::mssql::OdbcBatchInsert;
using kavro::mssql::OdbcSession;
using kavro::mssql::ParameterKind;
using kavro::mssql::SqlServerError;

class MariaDbSession : public ::testing::Test {
protected:
    void SetUp() override { server->runAsRoot("CREATE DATABASE IF NOT EXISTS firm"); }
    OdbcSession connect() {
        return OdbcSession::connect(server->odbcConnectionString("firm"), "127.0.0.1", "MySQL server");
    }
    kavrotest::MariaDbServer* server = &kavrotest::processServer();
};

TEST_F(MariaDbSession, BatchInsertSendsEveryKindOfValueAndNullsAcrossBatches) {
    OdbcSession session = connect();
    session.execute("CREATE TABLE t (id BIGINT PRIMARY KEY, x DOUBLE, name VARCHAR(50), data VARBINARY(20))");
    {
        OdbcBatchInsert insert(
            session, "t", "INSERT INTO t VALUES (?, ?, ?, ?)",
            {ParameterKind::Integer, ParameterKind::Double, ParameterKind::Text, ParameterKind::Binary}, 7);
        const std::uint8_t bytes[] = {0x00, 0xFF, 0x10};
        for (int i = 1; i <= 30; ++i) {
            insert.setInteger(0, i);
            if (i % 5) insert.setDouble(1, i / 4.0);
            insert.setText(2, i % 3 ? "Şirket \"" + std::string(i, 'a') + "'" : "");
            if (i % 2) insert.setBinary(3, bytes);
            insert.endRow();
        }
        insert.flush();
        EXPECT_EQ(insert.rowsSent(), 30u);
    }
    auto result = session.query("SELECT id, x, name, HEX(data) FROM t WHERE id IN (1, 3, 5) ORDER BY id");
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_EQ(*result.rows[0][1], "0.25");
    EXPECT_EQ(*result.rows[0][2], "Şirket \"a'");
    EXPECT_EQ(*result.rows[0][3], "00FF10");
    EXPECT_EQ(*result.rows[1][2], "");
    EXPECT_FALSE(result.rows[2][1].has_value());
    std::size_t seen = 0;
    session.forEachRow("SELECT id FROM t", [&](const auto& columns, auto& row) {
        EXPECT_EQ(columns.size(), 1u);
        EXPECT_TRUE(row[0].has_value());
        ++seen;
    });
    EXPECT_EQ(seen, 30u);
}

TEST_F(MariaDbSession, RolledBackRowsAreGoneAndAFailingBatchNamesTheRowAndServer) {
    OdbcSession session = connect();
    session.execute("CREATE TABLE u (id INT PRIMARY KEY)");
    session.beginTransaction();
    session.execute("INSERT INTO u VALUES (1)");
    session.rollbackTransaction();
    EXPECT_EQ(*session.query("SELECT COUNT(*) FROM u").rows[0][0], "0");

    OdbcBatchInsert insert(session, "u", "INSERT INTO u VALUES (?)", {ParameterKind::Integer}, 10);
    for (int id : {1, 2, 2}) {
        insert.setInteger(0, id);
        insert.endRow();
    }
    try {
        insert.flush();
        FAIL() << "a duplicate key was accepted";
    } catch (const SqlServerError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("MySQL server 127.0.0.1"), std::string::npos) << text;
        EXPECT_NE(text.find("into table u"), std::string::npos) << text;
        EXPECT_EQ(text.find(server->password()), std::string::npos) << text;
    }
}

TEST_F(MariaDbSession, AWrongPasswordIsRefusedWithoutShowingIt) {
    std::string connection = server->odbcConnectionString("firm");
    connection.replace(connection.find(server->password()), server->password().size(), "wrong-secret");
    try {
        OdbcSession::connect(connection, "127.0.0.1", "MySQL server");
        FAIL() << "a wrong password was accepted";
    } catch (const SqlServerError& e) {
        EXPECT_EQ(std::string(e.what()).find("wrong-secret"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind("MySQL server 127.0.0.1: ", 0), 0u) << e.what();
    }
}

}  // namespace
