// The control panel over real workspaces made by `kavro-jet init-workspace`:
// the Jet provider, the settings file and the data file under their
// passwords, as the program runs them.
#include <QAbstractItemView>
#include <QFontMetrics>
#include <QProcess>

#include "PanelFixture.h"
#include "widgets/LookupBox.h"
#include "widgets/PropertyGrid.h"
#include "jetsql/provider/JetProvider.h"
#include "platform/data/TADOQuery.h"

namespace paneltest {
namespace {

// The demo administrator's password: the one the template gives.
QString templatePassword() {
    const std::string path = std::string(KAVRO_SOURCE_DIR) + "/config/kavro-panel.conf.template";
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const auto values = kavro::config::parseKeyValues(file.readAll().toStdString(), path);
    return QString::fromStdString(values.at(kavro::config::kAdminPassword));
}

class PanelWorkspaceTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        jetsql::registerJetProvider();
        makeWorkspace(tmp.path() + "/demo/");
    }

    void makeWorkspace(const QString& folder) {
        root = folder;
        QProcess init;
        init.start(KAVRO_JET_TOOL, {"init-workspace", root});
        ASSERT_TRUE(init.waitForFinished(60000));
        ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
        config = kavro::config::loadPanelConfig((root + "app-data/kavro-panel.conf").toStdString());
    }

    // Runs one statement on the workspace's data file.
    void sql(const QString& statement) {
        QProcess run;
        run.start(KAVRO_JET_TOOL, {"sql", root + "Veri/kavroData.fdb", statement, "--password",
                                   QString::fromStdString(config.dataFilePassword)});
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }

    void showAsAdministrator() {
        answerLogin(QString::fromStdString(config.adminUser), templatePassword());
        frmMainKontrol->show();
    }

    QStringList entries(LookupBox* box) {
        box->refreshEntries();
        QStringList list;
        for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
        return list;
    }

    kavro::config::PanelConfig config;
};

TEST_F(PanelWorkspaceTest, DemoWorkspaceStartsWithTheDefaultCompanyAndItsLastPeriod) {
    createPanel();
    showAsAdministrator();
    TfrmMainKontrol& w = *frmMainKontrol;
    ASSERT_FALSE(endedWith.has_value());
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    EXPECT_TRUE(my_userInfo.isLogin);
    EXPECT_EQ(w.cb_SirketSec->displayText(), QString::fromUtf8("Anadolu Ticaret A.Ş."));
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2025");
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_1_4_");
    EXPECT_EQ(w.insp_TableAdiMain->value(), "fr_");
    EXPECT_EQ(w.insp_baglantiTuru->value(), "Access");
    EXPECT_FALSE(entries(w.cb_SirketSec).contains(QString::fromUtf8("Karadeniz İnşaat A.Ş.")))
        << "deleted companies stay hidden";
    EXPECT_FALSE(entries(w.cb_DonemSec).contains("2022")) << "deleted periods stay hidden";
    EXPECT_EQ(entries(w.cb_DonemSec), (QStringList{"2023", "2024", "2025"}));

    emit w.cb_SirketSec->activated(w.cb_SirketSec->findText(QString::fromUtf8("Ege Gıda Sanayi Ltd. Şti.")));
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2025");
    w.btnSirketSecimUygula->click();
    EXPECT_EQ(SQLTabloAdi, "fr_2_6_");
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_1_4_");
}

TEST_F(PanelWorkspaceTest, CompanyAndPeriodListsOpenWideEnoughForEveryName) {
    createPanel();
    showAsAdministrator();
    for (LookupBox* box : {frmMainKontrol->cb_SirketSec, frmMainKontrol->cb_DonemSec}) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->showPopup();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->isVisible());
        const QFontMetrics metrics(list->font());
        ASSERT_GT(box->count(), 0);
        for (int i = 0; i < box->count(); ++i) {
            EXPECT_GE(list->viewport()->width(), metrics.horizontalAdvance(box->itemText(i)))
                << box->itemText(i).toStdString();
        }
        box->hidePopup();
    }
}

TEST_F(PanelWorkspaceTest, SavedSettingsRowDecidesPrefixesAndKind) {
    QProcess run;
    run.start(KAVRO_JET_TOOL, {"sql", root + "Veri/frm_ayar.fdb",
                               "INSERT INTO BaglantiAyar (tabloOnEki, dbType) VALUES ('fr', 'msSQL')", "--password",
                               QString::fromStdString(config.settingsFilePassword)});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    createPanel();
    showAsAdministrator();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    EXPECT_EQ(frmMainKontrol->insp_baglantiTuru->value(), "msSQL");
    EXPECT_EQ(frmMainKontrol->insp_TableAdi->value(), "fr_1_4_") << "msSQL still opens the Jet data file";
    EXPECT_TRUE(frmMainKontrol->ADOSirket->SQL().Text().contains("Silindi=0")) << "the dialect follows Db_Type";
}

TEST_F(PanelWorkspaceTest, CompanyVariantsOnTheDataFile) {
    sql("UPDATE fr_SirketKarti SET Varsayilan=False");
    sql("DELETE FROM fr_SirketDonem WHERE BagliSirketID=2");
    createPanel();
    showAsAdministrator();
    EXPECT_EQ(frmMainKontrol->cb_SirketSec->displayText(), QString::fromUtf8("Anadolu Ticaret A.Ş."))
        << "no default: the first company";
    emit frmMainKontrol->cb_SirketSec->activated(
        frmMainKontrol->cb_SirketSec->findText(QString::fromUtf8("Ege Gıda Sanayi Ltd. Şti.")));
    EXPECT_EQ(frmMainKontrol->cb_DonemSec->displayText(), "") << "a company without periods";
    frmMainKontrol->btnSirketSecimUygula->click();
    EXPECT_EQ(SQLTabloAdi, "fr_2_0_");
}

// A workspace file that cannot be opened at start: one message naming the
// file and the reason, the same line on standard error, no password in
// either, and the program ends.
TEST_F(PanelWorkspaceTest, AnUnopenableFileAtStartIsNamedWithTheReasonAndEndsTheProgram) {
    const auto damage = [](const QString& file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(4096, 'x'));
    };
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        QString message;  // with %1 for the workspace folder
    } cases[] = {
        {"missing data file", [this] { QFile::remove(root + "Veri/kavroData.fdb"); },
         "Veri dosyası açılamadı: %1Veri/kavroData.fdb\nNeden: dosya bulunamadı."},
        {"wrong data-file password",
         [this] {
             config.dataFilePassword += "x";
             kavro::config::savePanelConfig(config, (root + "app-data/kavro-panel.conf").toStdString());
         },
         "Veri dosyası açılamadı: %1Veri/kavroData.fdb\nNeden: veri tabanı şifresi yanlış."},
        {"damaged data file", [&] { damage(root + "Veri/kavroData.fdb"); },
         "Veri dosyası açılamadı: %1Veri/kavroData.fdb\nNeden: dosya bozuk ya da bir Access veri tabanı değil."},
        {"damaged settings file", [&] { damage(root + "Veri/frm_ayar.fdb"); },
         "Ayar dosyası okunamadı: %1Veri/frm_ayar.fdb\nNeden: dosya bozuk ya da bir Access veri tabanı değil."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PanelFixture::TearDown();
        ui.messages.clear();
        endedWith.reset();
        kavro::state::resetSharedState();
        makeWorkspace(tmp.path() + QString("/bozuk-%1/").arg(++n));  // each case breaks a sound one
        c.breakIt();
        createPanel();
        testing::internal::CaptureStderr();
        frmMainKontrol->show();
        const QString logged = QString::fromStdString(testing::internal::GetCapturedStderr());
        EXPECT_EQ(endedWith, kavro::app::kStartFailedExitCode);
        ASSERT_EQ(ui.messages.size(), 1);
        const QString expected = c.message.arg(root);
        EXPECT_EQ(ui.messages.first(), expected);
        EXPECT_TRUE(logged.contains("kavro-panel: HATA: " + QString(expected).replace('\n', " / ") + '\n'))
            << logged.toStdString();
        for (const std::string& secret : {config.dataFilePassword, config.settingsFilePassword}) {
            EXPECT_FALSE(ui.messages.first().contains(QString::fromStdString(secret)));
            EXPECT_FALSE(logged.contains(QString::fromStdString(secret)));
        }
        EXPECT_FALSE(my_userInfo.isLogin) << "the panel never becomes usable without a login";
    }
}

TEST_F(PanelWorkspaceTest, DataFileGoneOnALaterShowingIsReportedAndThePanelRuns) {
    createPanel();
    showAsAdministrator();
    frmMainKontrol->close();
    ASSERT_TRUE(QFile::rename(root + "Veri/kavroData.fdb", root + "Veri/kavroData.bak"));
    frmMainKontrol->TrayIcon1Click();
    EXPECT_FALSE(endedWith.has_value());
    EXPECT_TRUE(frmMainKontrol->isVisible());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains("kavroData.fdb"));
    EXPECT_EQ(frmMainKontrol->insp_TableAdi->value(), "fr_1_4_") << "the grid keeps its values";

    ASSERT_TRUE(QFile::rename(root + "Veri/kavroData.bak", root + "Veri/kavroData.fdb"));
    frmMainKontrol->close();
    answerLogin(std::nullopt, std::nullopt, false);
    frmMainKontrol->TrayIcon1Click();
    EXPECT_EQ(ui.messages.size(), 1) << "back to normal once the file is there again";
    EXPECT_TRUE(myConnInfo.ConnString.contains("kavroData.fdb"));
}

}  // namespace
}  // namespace paneltest
