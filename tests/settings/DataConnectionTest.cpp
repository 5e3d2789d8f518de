// The data connection on the workspace's real data file (composed from the
// shared state, reopened at every call, recorded only when the open
// succeeded) and on a server when the settings row names one: SQL Server
// through the fake TDS server, and a server that cannot be reached.
#include <gtest/gtest.h>

#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/RecordingUi.h"
#include "mssql/MySqlProvider.h"
#include "mssql/SqlServerProvider.h"
#include "settings/DataConnection.h"
#include "settings/SettingsConnection.h"
#include "settings/SettingsLoad.h"
#include "sqlhelpers/FonkDBU.h"
#include "tests/settings/JetWorkspace.h"
#include "tests/support/FakeTdsServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/sqlhelpers/QStringPrinter.h"

using namespace kavro::settings;

namespace settingstest {
namespace {

class DataConnection : public JetWorkspace {
protected:
    static void SetUpTestSuite() {
        JetWorkspace::SetUpTestSuite();
        kavro::mssql::registerSqlServerProvider();
        kavro::mssql::registerMySqlProvider();
    }

    void SetUp() override {
        JetWorkspace::SetUp();
        Bagla_MyConnect.setObjectName("Bagla_MyConnect");
        Bagla_MyConnect.SetLoginPrompt(false);
        Bagla_MyConnect.SetMode(cmShareDenyNone);
        myConnInfo.dbFileName = "kavroData.fdb";
        myConnInfo.dbFilePassword = dataPassword();
    }

    // Loads the settings row as the panel does at every showing.
    void loadRow() {
        TFonkDB fonkDB;
        TADOQuery adoBaglantiAyar;
        declareSettingsFields(adoBaglantiAyar);
        loadSavedSettings(adoBaglantiAyar, fonkDB, settingsConnection(), dataPassword());
    }

    int companyCount() {
        TADOQuery query;
        query.SetConnection(&Bagla_MyConnect);
        query.SQL().SetText("Select count(*) AS Adet FROM fr_SirketKarti");
        query.Open();
        return query.FieldByName("Adet")->AsInteger();
    }

    kavro::ui::RecordingUi ui;
    TADOConnection Bagla_MyConnect;
};

TEST_F(DataConnection, ASecondCallClosesAndReopensWithTheSameString) {
    openDataConnection(Bagla_MyConnect);
    ASSERT_TRUE(Bagla_MyConnect.Connected());
    EXPECT_EQ(myConnInfo.ConnString, dataConnection());
    EXPECT_EQ(Bagla_MyConnect.ConnectionString(), dataConnection());

    TADOQuery companies;
    companies.SetConnection(&Bagla_MyConnect);
    companies.SQL().SetText("Select SirketID, SirketAdi FROM fr_SirketKarti");
    companies.Open();

    openDataConnection(Bagla_MyConnect);
    EXPECT_TRUE(Bagla_MyConnect.Connected());
    EXPECT_EQ(myConnInfo.ConnString, dataConnection());
    EXPECT_FALSE(companies.Active()) << "closing the connection closed its query";

    // Shared mode: another session writes while the connection is open.
    runOnData("INSERT INTO fr_SirketKarti (SirketAdi, Varsayilan, Silindi) VALUES ('Yeni Şirket', False, False)");
    EXPECT_EQ(companyCount(), 5);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(DataConnection, AFailedOpenKeepsThePreviousStringAndALaterCallRecovers) {
    struct Case {
        const char* name;
        QString fileName;
        QString password;
        QString errorMentions;
    } failures[] = {
        {"wrong password", "kavroData.fdb", "yanlış", "kavroData.fdb\nNeden: veri tabanı şifresi yanlış."},
        {"missing file", "yok.fdb", dataPassword(), "yok.fdb\nNeden: dosya bulunamadı."},
    };
    QString lastGood;  // empty, as the settings load leaves it
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        myConnInfo.ConnString = lastGood;
        myConnInfo.dbFileName = c.fileName;
        myConnInfo.dbFilePassword = c.password;
        try {
            openDataConnection(Bagla_MyConnect);
            ADD_FAILURE() << "the connection opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(c.errorMentions)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(dataPassword())) << "no password in messages";
        }
        EXPECT_FALSE(Bagla_MyConnect.Connected());
        EXPECT_EQ(Bagla_MyConnect.ConnectionString(), dataConnectionString(dirVeri(), c.fileName, c.password));
        EXPECT_EQ(myConnInfo.ConnString, lastGood);

        myConnInfo.dbFileName = "kavroData.fdb";
        myConnInfo.dbFilePassword = dataPassword();
        openDataConnection(Bagla_MyConnect);
        EXPECT_TRUE(Bagla_MyConnect.Connected());
        EXPECT_EQ(myConnInfo.ConnString, dataConnection());
        EXPECT_EQ(companyCount(), 4);
        lastGood = myConnInfo.ConnString;
    }
}

TEST_F(DataConnection, TheRowsKindDecidesTheKindOfConnectionAndLiterals) {
    const std::pair<const char*, TDBTipi> kinds[] = {
        {"Access", DbtAccess}, {"msSQL", DbtMSSql}, {"mySQL", DbtMySQL}, {"MSSQL", DbtAccess}, {"", DbtAccess}};
    runOnSettings("INSERT INTO BaglantiAyar (tabloOnEki, dbType) VALUES ('fr', 'Access')");
    for (const auto& [kind, expected] : kinds) {
        SCOPED_TRACE(kind);
        runOnSettings(QStringLiteral("UPDATE BaglantiAyar SET dbType = '%1'").arg(kind));
        loadRow();
        EXPECT_EQ(my_DBType, expected);
        EXPECT_EQ(TFonkDB().fnk_SQLTarih(QDateTime(QDate(2025, 1, 1), QTime())),
                  expected == DbtAccess ? "#2025-01-01#" : "'2025-01-01'");
    }
    openDataConnection(Bagla_MyConnect);
    EXPECT_EQ(myConnInfo.ConnString, dataConnection()) << "an unknown kind keeps the data file";
    EXPECT_EQ(companyCount(), 4);
}

TEST_F(DataConnection, ASqlServerRowOpensTheDatabaseItNamesOnTheServer) {
    kavro::fake::FakeTdsServer server;
    runOnSettings(QStringLiteral("INSERT INTO BaglantiAyar (tabloOnEki, sqlserverName, sqldbName, sqluserName, "
                                 "sqlsifre, sqlTrustedConnection, sqlLoginInfo, sqlInternetSQLAcik, dbType) "
                                 "VALUES ('fr', '127.0.0.1,%1', 'kavro_Data', 'sa', 'Gizli;1', False, True, False, "
                                 "'msSQL')")
                      .arg(server.port()));
    loadRow();
    openDataConnection(Bagla_MyConnect);
    ASSERT_TRUE(Bagla_MyConnect.Connected());
    EXPECT_EQ(myConnInfo.ConnString,
              QStringLiteral("Initial Catalog=kavro_Data;Data Source=127.0.0.1,%1;Provider=SQLOLEDB.1;"
                             "Persist Security Info=True;User ID=sa;Password=\"Gizli;1\"")
                  .arg(server.port()));
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0].database, "kavro_Data");
    EXPECT_EQ(server.logins()[0].userName, "sa");
    EXPECT_EQ(server.logins()[0].password, "Gizli;1");
    EXPECT_FALSE(server.logins()[0].integratedSecurity);

    // The helper module's statements go to the server in its dialect.
    TFonkDB fonkDB;
    fonkDB.FormCreate(&Bagla_MyConnect);
    EXPECT_TRUE(fonkDB.fnk_ExecSQLf("UPDATE fr_SirketKarti SET Varsayilan=True WHERE SirketAdi=\"A\""));
    EXPECT_EQ(server.batches().back(), "UPDATE fr_SirketKarti SET Varsayilan=1 WHERE SirketAdi='A'");
}

TEST_F(DataConnection, AnUnreachableServerIsNamedWithItsDatabaseAndNeverThePassword) {
    const std::uint16_t closed = kavro::fake::closedLoopbackPort();
    for (const char* kind : {"msSQL", "mySQL"}) {
        SCOPED_TRACE(kind);
        runOnSettings("DELETE FROM BaglantiAyar");
        runOnSettings(QStringLiteral("INSERT INTO BaglantiAyar (tabloOnEki, sqlserverName, sqldbName, sqluserName, "
                                     "sqlsifre, sqlLoginInfo, dbType) VALUES ('fr', '127.0.0.1,%1', 'muhasebe', "
                                     "'sa', 'Gizli-1', True, '%2')")
                          .arg(closed)
                          .arg(kind));
        loadRow();
        try {
            openDataConnection(Bagla_MyConnect);
            ADD_FAILURE() << "a closed port opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Veritabanı sunucusuna bağlanılamadı: 127.0.0.1,%1, veri tabanı muhasebe\nNeden: ")
                    .arg(closed)))
                << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains("Gizli-1")) << e.Message().toStdString();
        }
        EXPECT_FALSE(Bagla_MyConnect.Connected());
        EXPECT_TRUE(myConnInfo.ConnString.isEmpty());
    }
}

}  // namespace
}  // namespace settingstest
