// The control panel with its data on a server: a workspace whose settings row
// names "mySQL" shows the companies and periods of a private MariaDB server
// on loopback and runs the helper module's SQL there, and a server that
// cannot be reached at start is reported like a missing data file.
#include "MariaDbServer.h"
#include "WorkspaceFixture.h"
#include "app/Providers.h"
#include "platform/data/TADOQuery.h"
#include "tests/support/FakeTdsServer.h"
#include "tests/support/LoopbackSocket.h"
#include "widgets/PropertyGrid.h"

namespace paneltest {
namespace {

// Base fixture for panels whose settings row names a server: it sets up the workspace first and
// then registers the providers, so every test here can write a server row before starting the
// panel.
class PanelOnServer : public PanelWorkspaceTest {
protected:
    void SetUp() override {
        PanelWorkspaceTest::SetUp();
        // Registration comes after the base SetUp, so the providers are in place before any test
        // creates the panel.
        kavro::app::registerProviders();
    }

    // The settings row: the kind, and the server fields with a SQL login.
    void saveServerRow(const QString& kind, const QString& server, const QString& database, const QString& user,
                       const QString& password) {
        // The placeholders take server, database, user, password and kind in that order, so the
        // kind lands in dbType last. The row always uses the table prefix 'fr' and a SQL login:
        // trusted connection off, login info on.
        settingsSql(QStringLiteral("INSERT INTO BaglantiAyar (tabloOnEki, sqlserverName, sqldbName, sqluserName, "
                                   "sqlsifre, sqlTrustedConnection, sqlLoginInfo, sqlInternetSQLAcik, dbType) VALUES "
                                   "('fr', '%1', '%2', '%3', '%4', False, True, False, '%5')")
                        .arg(server, database, user, password, kind));
    }
};

// Shares one MariaDB server across the whole suite through the static pointer. The first SetUp
// starts it, and TearDownTestSuite deletes it.
class PanelOnMariaDb : public PanelOnServer {
protected:
    // The server starts with the first test, so a server that cannot start
    // fails that test (in SetUpTestSuite it would pass as skipped).
    static void startServer() {
        // Company 3 and period 7 carry Silindi=1 so the tests can see the deleted-row filter work.
        // Company 2 is the default company, and period 6 is the default period of company 2.
        server = new kavrotest::MariaDbServer();
        server->runAsRoot(
            "CREATE DATABASE kavro_sunucu; USE kavro_sunucu;"
            "CREATE TABLE fr_SirketKarti (SirketID INT AUTO_INCREMENT PRIMARY KEY, SirketAdi VARCHAR(225), "
            "Varsayilan TINYINT(1), Silindi TINYINT(1));"
            "CREATE TABLE fr_SirketDonem (DonemID INT AUTO_INCREMENT PRIMARY KEY, BagliSirketID INT, "
            "Varsayilan TINYINT(1), DonemKodu VARCHAR(20), Silindi TINYINT(1), Baslangic DATETIME);"
            "INSERT INTO fr_SirketKarti VALUES (1, 'Anadolu Sunucu A.Ş.', 0, 0), (2, 'Ege Sunucu Ltd. Şti.', 1, 0),"
            " (3, 'Silinmiş Şirket', 0, 1);"
            "INSERT INTO fr_SirketDonem VALUES (5, 2, 0, '2024', 0, '2024-01-01'), (6, 2, 1, '2025', 0, '2025-01-01'),"
            " (7, 2, 0, '2026', 1, '2026-01-01'), (8, 1, 1, '2023', 0, '2023-01-01');");
    }
    // The pointer goes back to nullptr, so a later run of the suite starts a new server through
    // SetUp instead of using a deleted one.
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        // The server starts lazily here, inside the first test's SetUp, so a start failure shows
        // up as a failed test.
        if (!server) startServer();
        PanelOnServer::SetUp();
        saveServerRow("mySQL", QStringLiteral("127.0.0.1:%1").arg(server->port()), "kavro_sunucu",
                      QString::fromStdString(server->user()), QString::fromStdString(server->password()));
    }

    // Owned by the suite. It is created by startServer and deleted by TearDownTestSuite.
    static kavrotest::MariaDbServer* server;
};
kavrotest::MariaDbServer* PanelOnMariaDb::server = nullptr;

TEST_F(PanelOnMariaDb, CompaniesAndPeriodsComeFromTheServerAndTheSelectionApplies) {
    TfrmMainKontrol& w = startCleanly();
    ASSERT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(my_DBType, DbtMySQL);
    // The provider name and the host come from the settings row written in SetUp.
    EXPECT_TRUE(myConnInfo.ConnString.startsWith("Provider=MySQLProv;Data Source=127.0.0.1:"));
    EXPECT_EQ(w.insp_baglantiTuru->value(), "mySQL");
    // The company statement filters on Silindi=0, which keeps 'Silinmiş Şirket' out of the list
    // checked below.
    EXPECT_TRUE(w.ADOSirket->SQL().Text().contains("Silindi=0")) << w.ADOSirket->SQL().Text().toStdString();

    EXPECT_EQ(w.cb_SirketSec->displayText(), QStringLiteral("Ege Sunucu Ltd. Şti.")) << "the default company";
    EXPECT_EQ(entries(w.cb_SirketSec), (QStringList{"Anadolu Sunucu A.Ş.", "Ege Sunucu Ltd. Şti."}));
    // Period 2026 of company 2 is deleted, so only 2024 and 2025 remain. 2025, with id 6, is the
    // default period.
    EXPECT_EQ(entries(w.cb_DonemSec), (QStringList{"2024", "2025"}));
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2025");
    // The table name is fr_<company id>_<period id>_: company 2 with period 6 gives fr_2_6_.
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_2_6_");

    // Activating company 1 reloads its periods, leaving only 2023 with id 8. Applying then gives
    // fr_1_8_.
    emit w.cb_SirketSec->activated(w.cb_SirketSec->findText(QStringLiteral("Anadolu Sunucu A.Ş.")));
    EXPECT_EQ(entries(w.cb_DonemSec), QStringList{"2023"});
    w.btnSirketSecimUygula->click();
    EXPECT_EQ(SQLTabloAdi, "fr_1_8_");
}

// The administrator's path: the workspace's data file moved to the server
// with `kavro-jet transfer`, then the settings row switched to "mySQL".
TEST_F(PanelOnMariaDb, TheDemoDataTransferredToTheServerShowsItsCompaniesAndPeriods) {
    // Empty target database for the transfer tool.
    server->runAsRoot("CREATE DATABASE kavro_demo");
    const QString connectionFile = root + "app-data/transfer.odbc";
    const QString passwordFile = root + "app-data/transfer.pw";
    // Writes the connection string and the data file password to two files, each followed by a
    // newline. The tool then reads them instead of taking them on its command line.
    for (const auto& [file, text] : {std::pair{connectionFile, server->odbcConnectionString("kavro_demo")},
                                     std::pair{passwordFile, config.dataFilePassword}}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(text + "\n"));
    }
    QProcess transfer;
    // The leading '@' passes the connection string by file.
    transfer.start(KAVRO_JET_TOOL, {"transfer", root + "Veri/kavroData.fdb", "--to", "@" + connectionFile,
                                    "--password-file", passwordFile});
    // The transfer may take up to two minutes. A timeout fails the test before the exit code is
    // read.
    ASSERT_TRUE(transfer.waitForFinished(120000));
    ASSERT_EQ(transfer.exitCode(), 0) << transfer.readAllStandardError().toStdString();
    // Points the settings row at the transferred database. Kind and login stay as they were set in
    // SetUp.
    settingsSql("UPDATE BaglantiAyar SET sqldbName = 'kavro_demo'");
    QFile::remove(root + "Veri/kavroData.fdb");  // the panel no longer needs the file

    TfrmMainKontrol& w = startCleanly();
    ASSERT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(w.cb_SirketSec->displayText(), QStringLiteral("Anadolu Ticaret A.Ş."));
    EXPECT_FALSE(entries(w.cb_SirketSec).contains(QStringLiteral("Karadeniz İnşaat A.Ş.")));
    EXPECT_EQ(entries(w.cb_DonemSec), (QStringList{"2023", "2024", "2025"}));
    // The demo data's default company and last period give company 1 with period 4.
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_1_4_");
}

TEST_F(PanelOnMariaDb, TheHelperModulesStatementsAndLiteralsRunOnTheServer) {
    startCleanly();
    ASSERT_TRUE(ui.messages.isEmpty());

    ASSERT_TRUE(FonkDB->fnk_ExecSQLf(
        "UPDATE fr_SirketKarti SET Varsayilan=False WHERE SirketAdi=\"Ege Sunucu Ltd. Şti.\" AND Silindi=False"));
    TADOQuery query;
    query.SetConnection(frmMainKontrol->Bagla_MyConnect);
    // The range runs from 2024-01-01 up to 2025-01-01 00:00:01. Period 5 (2024-01-01) and period 6
    // (2025-01-01 00:00:00) fall inside it. Period 7 is deleted and period 8 starts in 2023, so
    // the sum is 5+6 and the count is 2.
    query.SQL().SetText("Select Top 1 " + FonkDB->fnk_Sum_SQL("DonemID") + " AS Toplam, count(*) AS Adet " +
                        "FROM fr_SirketDonem WHERE Silindi=False AND Baslangic >= " +
                        FonkDB->fnk_SQLTarih(QDateTime(QDate(2024, 1, 1), QTime())) + " AND Baslangic < " +
                        FonkDB->fnk_SQLTarihSaat(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1))));
    ASSERT_TRUE(FonkDB->fnkAdoAktif(&query)) << query.SQL().Text().toStdString();
    EXPECT_EQ(query.FieldByName("Toplam")->AsInteger(), 5 + 6);
    EXPECT_EQ(query.FieldByName("Adet")->AsInteger(), 2);
    EXPECT_EQ(server->queryAsRoot("SELECT Varsayilan FROM kavro_sunucu.fr_SirketKarti WHERE SirketID=2"), "0\n");
}

// The database exists but has no tables. The message must name the host with its port and the
// database, and the driver's reason must name the missing table.
TEST_F(PanelOnMariaDb, ADatabaseWithoutTheTablesIsNamedWhenTheCompanyListFails) {
    server->runAsRoot("CREATE DATABASE IF NOT EXISTS bos");
    settingsSql("UPDATE BaglantiAyar SET sqldbName = 'bos'");
    createPanel();
    showAsAdministrator();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(
        QStringLiteral("Şirket listesi okunamadı: 127.0.0.1:%1, veri tabanı bos\nNeden: ").arg(server->port())))
        << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains("fr_SirketKarti")) << ui.messages[0].toStdString();
}

// SQL Server through the fake TDS server: the statements of the company and
// period lists as the server receives them.
TEST_F(PanelOnServer, OnSqlServerTheListsSendTheirStatementsInTheServersDialect) {
    using kavro::fake::ColumnType;
    using kavro::fake::Reply;
    // The fake server answers each batch whose text contains the given fragment with the given
    // rows.
    kavro::fake::FakeTdsServer tds;
    tds.answer(
        "FROM fr_SirketKarti",
        Reply::rows(
            {{{"SirketID", ColumnType::Int}, {"SirketAdi", ColumnType::NVarChar}, {"Varsayilan", ColumnType::Bit}},
             {{"3", "Marmara Sunucu A.Ş.", "1"}}}));
    tds.answer("FROM fr_SirketDonem", Reply::rows({{{"DonemID", ColumnType::Int},
                                                    {"BagliSirketID", ColumnType::Int},
                                                    {"Varsayilan", ColumnType::Bit},
                                                    {"DonemKodu", ColumnType::NVarChar}},
                                                   {{"9", "3", "1", "2025"}}}));
    saveServerRow("msSQL", QStringLiteral("127.0.0.1,%1").arg(tds.port()), "kavro_Data", "sa", "Gizli;1");
    TfrmMainKontrol& w = startCleanly();
    EXPECT_EQ(my_DBType, DbtMSSql);
    // Exactly one login, so both lists share one connection.
    ASSERT_EQ(tds.logins().size(), 1u);
    EXPECT_EQ(tds.logins()[0].database, "kavro_Data");
    EXPECT_EQ(tds.logins()[0].password, "Gizli;1");
    // The period list opens twice: once after the company list and once for
    // the company box's change, as on the data file.
    const std::string periods =
        "Select \nDonemID,BagliSirketID,Varsayilan,DonemKodu\n  FROM fr_SirketDonem \nWhere Silindi=0 and "
        "BagliSirketID=3\n";
    EXPECT_EQ(tds.batches(), (std::vector<std::string>{
                                 "Select \nSirketID,SirketAdi,Varsayilan\n  FROM fr_SirketKarti \nWhere Silindi=0 \n",
                                 periods, periods}));
    EXPECT_EQ(w.cb_SirketSec->displayText(), QStringLiteral("Marmara Sunucu A.Ş."));
    // Company 3 with period 9 gives fr_3_9_.
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_3_9_");
}

TEST_F(PanelOnServer, AnUnreachableServerAtStartIsNamedAndEndsTheProgram) {
    // A loopback port with nothing listening, so the connection is refused.
    const std::uint16_t closed = kavro::fake::closedLoopbackPort();
    const QString server = QStringLiteral("127.0.0.1,%1").arg(closed);
    // Each kind runs in its own fresh workspace directory, so the settings row of the first kind
    // does not carry over into the second.
    for (const char* kind : {"mySQL", "msSQL"}) {
        SCOPED_TRACE(kind);
        startOverIn(tmp.path() + QStringLiteral("/%1/").arg(kind));
        saveServerRow(kind, server, "kavro_sunucu", "sa", "Sunucu-Sifresi");
        // Returns the error text the program logged while it started and ended.
        const QString logged = startCapturingErrors();
        EXPECT_EQ(endedWith, kavro::app::kStartFailedExitCode);
        ASSERT_EQ(ui.messages.size(), 1);
        const QString shown = ui.messages.first();
        EXPECT_TRUE(
            shown.startsWith("Veritabanı sunucusuna bağlanılamadı: " + server + ", veri tabanı kavro_sunucu\nNeden: "))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(server + ": ")) << "the provider's reason names the server too";
        EXPECT_TRUE(logged.contains("kavro-panel: HATA: Veritabanı sunucusuna bağlanılamadı: " + server))
            << logged.toStdString();
        // The password must appear neither on screen nor in the log.
        EXPECT_FALSE(shown.contains("Sunucu-Sifresi"));
        EXPECT_FALSE(logged.contains("Sunucu-Sifresi"));
        // The failure ends the start before the login.
        EXPECT_FALSE(my_userInfo.isLogin);
    }
}

}  // namespace
}  // namespace paneltest
