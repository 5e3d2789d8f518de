// The control panel over real workspaces made by `kavro-jet init-workspace`:
// the Jet provider, the settings file and the data file under their
// passwords, as the program runs them.
#include <QAbstractItemView>
#include <QFontMetrics>

#include "WorkspaceFixture.h"
#include "widgets/LookupBox.h"
#include "widgets/PropertyGrid.h"
#include "platform/data/TADOQuery.h"

namespace paneltest {
namespace {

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
        startOverIn(tmp.path() + QString("/bozuk-%1/").arg(++n));  // each case breaks a sound one
        c.breakIt();
        const QString logged = startCapturingErrors();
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
