// The data connection on the workspace's real data file: composed from the
// shared state, reopened at every call, recorded only when the open
// succeeded, and always the Jet file whatever kind the settings name.
#include <gtest/gtest.h>

#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/RecordingUi.h"
#include "settings/DataConnection.h"
#include "settings/SettingsConnection.h"
#include "settings/SettingsLoad.h"
#include "sqlhelpers/FonkDBU.h"
#include "tests/settings/JetWorkspace.h"
#include "tests/sqlhelpers/QStringPrinter.h"

using namespace kavro::settings;

namespace settingstest {
namespace {

class DataConnection : public JetWorkspace {
protected:
    void SetUp() override {
        JetWorkspace::SetUp();
        Bagla_MyConnect.setObjectName("Bagla_MyConnect");
        Bagla_MyConnect.SetLoginPrompt(false);
        Bagla_MyConnect.SetMode(cmShareDenyNone);
        myConnInfo.dbFileName = "kavroData.fdb";
        myConnInfo.dbFilePassword = dataPassword();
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

TEST_F(DataConnection, SavedSqlServerSettingsStillOpenTheJetFile) {
    runOnSettings("INSERT INTO BaglantiAyar (tabloOnEki, sqlserverName, dbType) VALUES ('fr', 'SUNUCU', 'msSQL')");
    TFonkDB fonkDB;
    TADOQuery adoBaglantiAyar;
    declareSettingsFields(adoBaglantiAyar);
    loadSavedSettings(adoBaglantiAyar, fonkDB, settingsConnection(), dataPassword());
    ASSERT_EQ(myConnInfo.Db_Type, "msSQL");

    openDataConnection(Bagla_MyConnect);
    EXPECT_EQ(my_DBType, DbtAccess);
    EXPECT_TRUE(Bagla_MyConnect.Connected());
    EXPECT_EQ(myConnInfo.ConnString, dataConnection());
    EXPECT_EQ(companyCount(), 4);
}

}  // namespace
}  // namespace settingstest
