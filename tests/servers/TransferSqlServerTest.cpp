// A transfer to SQL Server, as the statements the fake TDS server receives
// through the real FreeTDS driver: the same type table and statements the
// MariaDB tests prove, in SQL Server's dialect.
#include "servers/ServerDialect.h"
#include "servers/Transfer.h"
#include "tests/support/FakeTdsServer.h"

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "mssql/OdbcSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kavro::fake::FakeTdsServer;
using kavro::mssql::OdbcSession;
using kavro::servers::ServerDialect;

struct EmptyTables {
    fs::path folder = fs::temp_directory_path() / ("kavro-mssql-transfer-" + std::to_string(::getpid()));
    std::string path = (folder / "firm.mdb").string();

    explicit EmptyTables(bool withRow) {
        fs::create_directories(folder);
        fs::remove(path);
        auto db = jet::createDatabase(path);
        jet::WriteTransaction t(*db);
        jet::TableSpec companies{"Firma Kartı", {}, {}};
        companies.columns = {{"ID", jet::ColumnType::Long, 0, true},
                             {"Ad", jet::ColumnType::Text, 40, false, true, 18, 0, std::string("\"O'Neil\"")},
                             {"Kayit", jet::ColumnType::DateTime, 0, false, false, 18, 0, std::string("Now()")},
                             {"Etiket", jet::ColumnType::Guid},
                             {"Not", jet::ColumnType::Memo},
                             {"Aktif", jet::ColumnType::Boolean}};
        companies.indexes = {{"PrimaryKey", {{"ID"}}, true, true}, {"AdSirasi", {{"Ad"}}, false, false}};
        t.createTable(companies);
        jet::TableSpec periods{"Donem", {}, {}};
        periods.columns = {{"DonemID", jet::ColumnType::Long, 0, true},
                           {"FirmaID", jet::ColumnType::Long},
                           {"Tutar", jet::ColumnType::Currency}};
        periods.indexes = {{"PrimaryKey", {{"DonemID"}}, true, true}};
        t.createTable(periods);
        t.createRelationship({"FirmaDonem", "Donem", {"FirmaID"}, "Firma Kartı", {"ID"}, false, true});
        if (withRow)
            t.insertRow("Firma Kartı", {int32_t{1}, std::string("A"), jet::Value{}, jet::Value{}, jet::Value{}, true});
        t.commit();
    }
    ~EmptyTables() { fs::remove_all(folder); }
};

OdbcSession connect(FakeTdsServer& server) {
    return OdbcSession::open("Initial Catalog=firm;Data Source=127.0.0.1," + std::to_string(server.port()) +
                             ";Provider=SQLOLEDB.1;User ID=sa;Password=secret");
}

TEST(TransferToSqlServer, SendsTheTablesKeysIndexesAndVerificationInSqlServersDialect) {
    FakeTdsServer server;
    server.answer("SELECT DB_NAME()", kavro::fake::Reply::rows(kavro::fake::textColumn("", {"firm"})));
    EmptyTables file(false);
    auto db = jet::Database::open(file.path);
    OdbcSession session = connect(server);
    auto report = kavro::servers::transferToServer(*db, session, ServerDialect::SqlServer, "firm");
    EXPECT_TRUE(report.verified());

    std::vector<std::string> sent;
    for (const std::string& batch : server.batches())
        if (batch.find("@@") == std::string::npos && batch.rfind("SET TEXTSIZE", 0) != 0) sent.push_back(batch);
    const std::vector<std::string> expected = {
        "SELECT DB_NAME()", "SET XACT_ABORT ON", "SELECT name FROM sys.tables ORDER BY name",
        "CREATE TABLE [Firma Kartı] ([ID] INT IDENTITY(1,1) NOT NULL, [Ad] NVARCHAR(40) NOT NULL DEFAULT N'O''Neil', "
        "[Kayit] DATETIME2 NULL DEFAULT GETDATE(), [Etiket] UNIQUEIDENTIFIER NULL, [Not] NVARCHAR(MAX) NULL, "
        "[Aktif] BIT NOT NULL, CONSTRAINT [PK_Firma Kartı] PRIMARY KEY ([ID]))",
        "CREATE TABLE [Donem] ([DonemID] INT IDENTITY(1,1) NOT NULL, [FirmaID] INT NULL, [Tutar] DECIMAL(19,4) NULL, "
        "CONSTRAINT [PK_Donem] PRIMARY KEY ([DonemID]))",
        "SET IDENTITY_INSERT [Firma Kartı] ON",
        // The rows go in one transaction per batch of rows; FreeTDS rolls back
        // the empty transaction it starts when autocommit comes back on.
        "BEGIN TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION", "SET IDENTITY_INSERT [Firma Kartı] OFF",
        "SET IDENTITY_INSERT [Donem] ON", "BEGIN TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION",
        "SET IDENTITY_INSERT [Donem] OFF", "CREATE INDEX [AdSirasi] ON [Firma Kartı] ([Ad])",
        "ALTER TABLE [Donem] ADD CONSTRAINT [FirmaDonem] FOREIGN KEY ([FirmaID]) REFERENCES [Firma Kartı] ([ID]) ON "
        "DELETE CASCADE",
        "SELECT [ID], [Ad], CONVERT(VARCHAR(27), [Kayit], 121), [Etiket], [Not], [Aktif] FROM [Firma Kartı]",
        "SELECT [DonemID], [FirmaID], [Tutar] FROM [Donem]"};
    EXPECT_EQ(sent, expected);
}

TEST(TransferToSqlServer, MasterIsRefusedAndAFailedCopyDropsWhatItMade) {
    FakeTdsServer server;
    server.answer("SELECT DB_NAME()", kavro::fake::Reply::rows(kavro::fake::textColumn("", {"master"})));
    {
        EmptyTables file(false);
        auto db = jet::Database::open(file.path);
        OdbcSession session = connect(server);
        EXPECT_THROW(kavro::servers::transferToServer(*db, session, ServerDialect::SqlServer, "firm"),
                     kavro::servers::TransferError);
        EXPECT_EQ(server.countBatches("CREATE TABLE"), 0u);
    }
    server.answer("SELECT DB_NAME()", kavro::fake::Reply::rows(kavro::fake::textColumn("", {"firm"})));
    server.answer("SET IDENTITY_INSERT [Firma Kartı] ON",
                  kavro::fake::Reply::failure({544, 1, 16, "Cannot insert explicit value for identity column"}));
    EmptyTables file(true);
    auto db = jet::Database::open(file.path);
    OdbcSession session = connect(server);
    EXPECT_THROW(kavro::servers::transferToServer(*db, session, ServerDialect::SqlServer, "firm"),
                 kavro::servers::TransferError);
    EXPECT_EQ(server.countBatches("DROP TABLE [Donem]"), 1u);
    EXPECT_EQ(server.countBatches("DROP TABLE [Firma Kartı]"), 1u);
}

}  // namespace
