// The administration window on a real settings file: the workspace made by
// `kavro-jet init-workspace` (its password-protected Jet 4 settings file with
// the empty table BaglantiAyar), opened through the Jet provider with the
// settings-file connection string and the password of the workspace's panel
// configuration, and read back by mdbtools.
#include <QDir>
#include <QProcess>
#include <QPushButton>

#include "widgets/RadioGroup.h"
#include "config/PanelConfig.h"
#include "jetsql/provider/JetProvider.h"
#include "platform/data/TADOCommand.h"
#include "settings/SettingsConnection.h"
#include "tests/dbadmin/WindowFixture.h"

using namespace dbadmintest;

namespace {

// Each test gets a fresh workspace in the temporary directory, made by the kavro-jet tool. The
// window then opens that workspace's settings file with the password read from its panel
// configuration.
class SettingsFile : public WindowFixture {
protected:
    static void SetUpTestSuite() { jetsql::registerJetProvider(); }

    void SetUp() override {
        WindowFixture::SetUp();
        const QString workspace = tmp.path() + "/panel";
        QProcess tool;
        // KAVRO_BINARY_DIR is joined to the tool path at compile time.
        tool.start(QStringLiteral(KAVRO_BINARY_DIR "/tools/kavro-jet/kavro-jet"), {"init-workspace", workspace});
        // Waits up to 60 s. A failed ASSERT here ends SetUp, so the test body does not run.
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        settingsPassword = QString::fromStdString(
            kavro::config::loadPanelConfig((workspace + "/app-data/kavro-panel.conf").toStdString())
                .settingsFilePassword);
        dirVeri = workspace + "/Veri/";
        // The text is captured by value, so the callback does not read the fixture's fields later.
        const QString text = connectionString();
        window->setSettingsConnection([text] { return text; });
    }

    QString connectionString() const { return settingsConnectionString(dirVeri, settingsPassword); }

    // Runs SQL straight against the settings file, bypassing the window, to set up or change
    // stored rows between showings.
    void run(const QString& sql) {
        TADOCommand command;
        command.SetConnectionString(connectionString());
        command.SetCommandText(sql);
        command.Execute();
    }

    // Every field is fixed except the kind and the two connection flags. The password 'Gizli;1'
    // contains a semicolon and must still come back whole in EdtPassword.
    void insertRow(const QString& dbType, bool trusted, bool loginInfo) {
        run(QStringLiteral("INSERT INTO BaglantiAyar (ayarKodu, tabloOnEki, sqlserverName, sqldbName, sqluserName, "
                           "sqlsifre, sqlTrustedConnection, sqlLoginInfo, sqlInternetSQLAcik, dbType) VALUES "
                           "('K1', 'ab', 'SUNUCU', 'Muhasebe', 'kullanici', 'Gizli;1', %1, %2, True, '%3')")
                .arg(trusted ? "True" : "False", loginInfo ? "True" : "False", dbType));
    }

    // The table as mdbtools reads it: one CSV line per row, no header.
    QStringList exportedRows() {
        QProcess exporter;
        // -H omits the header and -d sets ';' as the separator. The file read is the one the
        // window writes.
        exporter.start("mdb-export", {"-H", "-d", ";", dirVeri + kSettingsFileName, "BaglantiAyar"});
        EXPECT_TRUE(exporter.waitForFinished(30000));
        EXPECT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
        // SkipEmptyParts drops the empty piece left after the final newline.
        return QString::fromUtf8(exporter.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // Tests whether the SQL tab is shown, not whether it is the current page.
    bool sqlTabVisible() const {
        return window->PageControl->isTabVisible(window->PageControl->indexOf(window->tab_SQLAyar));
    }

    QString dirVeri;
    QString settingsPassword;
};

}  // namespace

TEST_F(SettingsFile, FirstShowingWritesTheCreationValuesIntoTheEmptyTable) {
    window->show();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    // mdbtools prints the empty texts (server, database, password) like nulls.
    EXPECT_EQ(exportedRows(), QStringList{"1;;\"fr\";;;;\"sa\";;1;0;0;\"Access\""});
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 0);
    EXPECT_TRUE(sqlTabVisible());

    // The second showing finds the row and adds none.
    window->hide();
    window->show();
    EXPECT_EQ(exportedRows().size(), 1);
}

TEST_F(SettingsFile, StoredKindsAndFlagsComeBackFromTheFile) {
    insertRow("msSQL", true, true);
    window->show();
    // "msSQL" selects item 1, and with it the trusted and login radios follow the stored flags.
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 1);
    EXPECT_TRUE(sqlTabVisible());
    EXPECT_FALSE(window->rbTrustedConnection->isChecked());
    EXPECT_TRUE(window->rbLoginInfo->isChecked());
    EXPECT_EQ(window->EdtPassword->text(), "Gizli;1");
    window->hide();

    // Both flags false leaves neither radio checked, as the next checks show.
    run("UPDATE BaglantiAyar SET dbType = 'Oracle', sqlTrustedConnection = False, sqlLoginInfo = False");
    window->show();
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 2);
    EXPECT_TRUE(sqlTabVisible()) << "an unknown kind selects MySQL, whose server page shows";
    EXPECT_FALSE(window->rbTrustedConnection->isChecked());
    EXPECT_FALSE(window->rbLoginInfo->isChecked());
    window->hide();

    run("UPDATE BaglantiAyar SET dbType = 'Access'");
    window->show();
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 0);
    EXPECT_FALSE(sqlTabVisible());  // index 0 after 2 is a change: the page stays hidden
}

// fnk_ConnStr logs a connection string before saving, so the dump written by the save has content.
TEST_F(SettingsFile, SavingTwiceWritesTheRowAndTheDump) {
    insertRow("Access", true, false);
    window->show();
    window->rdDB_Tipi->setItemIndex(1);
    window->EdtServerName->setCurrentText("SRV\\SQLEXPRESS");
    window->rbLoginInfo->setChecked(true);
    window->EdtPassword->setText("Yeni'Şifre");
    window->fnk_ConnStr("master");
    window->cxButton1->click();
    EXPECT_EQ(ui.messages, QStringList{"BAğlantı Ayarları Kaydedildi!"});
    EXPECT_EQ(
        exportedRows(),
        QStringList{"1;\"K1\";\"ab\";;\"SRV\\SQLEXPRESS\";\"Muhasebe\";\"kullanici\";\"Yeni'Şifre\";0;1;1;\"msSQL\""});
    const QString first = dumpText();

    window->EdtServerName->setCurrentText("SONRA");
    // The second save goes through the other button and still rewrites the row.
    window->btn_sqlAyarKaydet->click();
    EXPECT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(exportedRows().value(0).contains("\"SONRA\""));
    // The dump reflects the whole log, so with no new log lines it is unchanged.
    EXPECT_EQ(dumpText(), first);  // nothing was logged in between
    EXPECT_TRUE(first.startsWith("mmLogText\nCONNECTİON STRİNG\n"));
    EXPECT_FALSE(first.contains("Şifre"));

    window->hide();
    window->show();
    EXPECT_EQ(window->EdtServerName->currentText(), "SONRA");
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 1);
}

TEST_F(SettingsFile, AWrongPasswordIsReportedAndTheWindowStillOpens) {
    // The callback builds the connection string with a wrong password, so opening the file fails
    // on showing.
    window->setSettingsConnection([this] { return settingsConnectionString(dirVeri, "yanlis"); });
    window->show();
    ASSERT_EQ(ui.messages.size(), 1);
    // The wrong password must not appear in the report.
    EXPECT_FALSE(ui.messages[0].contains("yanlis"));
    EXPECT_TRUE(window->isVisible());
}
