// The SQL Server provider under the data-access layer's commands, connections
// and queries, against the fake TDS server.
#include "mssql/SqlServerProvider.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "tests/support/FakeTdsServer.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace kavro;
using namespace kavro::mssql;
using fake::ColumnType;
using fake::Reply;

namespace {

class ProviderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerSqlServerProvider(); }

    QString connectionString() const {
        return QStringLiteral(
                   "Initial Catalog=master;Data Source=127.0.0.1,%1;Provider=SQLOLEDB.1;Persist Security Info=True;"
                   "User ID=sa;Password=gizli")
            .arg(server.port());
    }

    fake::FakeTdsServer server;
};

}  // namespace

TEST_F(ProviderTest, ACommandRunsItsStatementOverItsOwnConnection) {
    const QString drop = QStringLiteral("DROP DATABASE Muhasebe_İş ");
    server.answer("DROP DATABASE", Reply::done());
    TADOCommand command;
    command.SetConnectionString(connectionString());
    command.SetCommandText(drop);
    command.Execute();
    EXPECT_EQ(server.batchesUtf16(), std::vector<std::u16string>{drop.toStdU16String()});
    EXPECT_EQ(server.logins().size(), 1u);
}

TEST_F(ProviderTest, TheServersMessageBecomesTheLayersError) {
    server.answer("DROP DATABASE",
                  Reply::failure({3701, 11, 16, "Cannot drop the database 'yok', because it does not exist."}));
    TADOCommand command;
    command.SetConnectionString(connectionString());
    command.SetCommandText(QStringLiteral("DROP DATABASE yok "));
    try {
        command.Execute();
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Cannot drop the database 'yok', because it does not exist.")))
            << e.what();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("gizli"))) << e.what();
    }
}

TEST_F(ProviderTest, AConnectionOpensAndClosesAndAnUnreachableOneRaises) {
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(connectionString());
    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Close();
    EXPECT_FALSE(connection.Connected());

    TADOConnection unreachable;
    unreachable.SetLoginPrompt(false);
    unreachable.SetConnectionString(
        QStringLiteral("Data Source=127.0.0.1,1;Provider=SQLOLEDB.1;User ID=sa;Password=gizli"));
    EXPECT_THROW(unreachable.Open(), EDatabaseError);
    EXPECT_FALSE(unreachable.Connected());
}

TEST_F(ProviderTest, AQueryReadsTypedValues) {
    fake::ResultSet rows{{{"id", ColumnType::Int}, {"ad", ColumnType::NVarChar}, {"aktif", ColumnType::Bit}},
                         {{"7", "Çağrı", "1"}, {std::nullopt, std::nullopt, "0"}}};
    server.answer("FROM Sirket", Reply::rows(rows));
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(connectionString());
    connection.Open();
    ResultSet result = connection.Session()->query(QStringLiteral("SELECT id, ad, aktif FROM Sirket"));
    ASSERT_EQ(result.columns.size(), 3);
    EXPECT_EQ(result.columns[0].dataType, ftInteger);
    EXPECT_EQ(result.columns[1].dataType, ftWideString);
    EXPECT_EQ(result.columns[2].dataType, ftBoolean);
    ASSERT_EQ(result.rows.size(), 2);
    EXPECT_EQ(result.rows[0][0], QVariant(qlonglong{7}));
    EXPECT_EQ(result.rows[0][1], QVariant(QStringLiteral("Çağrı")));
    EXPECT_EQ(result.rows[0][2], QVariant(true));
    EXPECT_TRUE(result.rows[1][0].isNull());
    EXPECT_TRUE(result.rows[1][1].isNull());
    EXPECT_EQ(result.rows[1][2], QVariant(false));
    EXPECT_TRUE(result.keyTable.isEmpty());
}

TEST(SqlServerResult, TheServersTextBecomesQtValues) {
    QueryResult result;
    result.columns = {{"tutar", 0, ColumnKind::Decimal, 19, true},  {"oran", 0, ColumnKind::Float, 15, true},
                      {"tarih", 0, ColumnKind::DateTime, 23, true}, {"gun", 0, ColumnKind::Date, 10, true},
                      {"veri", 0, ColumnKind::Binary, 4, true},     {"not", 0, ColumnKind::Text, 0, true},
                      {"sayi", 0, ColumnKind::Integer, 19, true}};
    result.rows = {
        {"12345678901234.5678", "0.25", "2024-02-29 13:45:10.123", "2024-02-29", "0A0B", "uzun", "9007199254740993"}};
    ResultSet out = toResultSet(result);
    EXPECT_EQ(out.columns[0].dataType, ftFMTBcd);
    EXPECT_EQ(out.rows[0][0], QVariant(QStringLiteral("12345678901234.5678")));  // exact, not rounded through double
    EXPECT_EQ(out.rows[0][1], QVariant(0.25));
    EXPECT_EQ(out.rows[0][2], QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 10, 123))));
    EXPECT_EQ(out.rows[0][3], QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(out.rows[0][4], QVariant(QByteArray("\x0A\x0B")));
    EXPECT_EQ(out.columns[5].dataType, ftWideMemo);
    EXPECT_EQ(out.columns[6].dataType, ftLargeint);
    EXPECT_EQ(out.rows[0][6], QVariant(qlonglong{9007199254740993}));
}
