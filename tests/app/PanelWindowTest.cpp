// The control-panel window and the login dialog, driven as a person would
// under the offscreen platform. The data here comes from the in-memory test
// provider standing in for the Jet files; PanelWorkspaceTest drives the same
// windows over real workspaces.
#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

#include "PanelFixture.h"
#include "widgets/GradientHeader.h"
#include "widgets/LookupBox.h"
#include "widgets/PropertyGrid.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "tests/platform/support/TestProvider.h"

namespace paneltest {
namespace {

// The statement texts that the test provider's answers are registered under. On Jet the filter is
// written with False.
const QString kCompanySql = "Select SirketID,SirketAdi,Varsayilan FROM fr_SirketKarti Where Silindi=False";
QString periodSql(int company) {
    return "Select DonemID,BagliSirketID,Varsayilan,DonemKodu FROM fr_SirketDonem Where Silindi=False and "
           "BagliSirketID=" +
           QString::number(company);
}

// Builds a company result set. A default company stores -1 in Varsayilan and any other stores 0,
// and each row's key is its id.
ResultSet companies(const QList<std::tuple<int, QString, bool>>& rows) {
    ResultSet r;
    r.columns = {col("SirketID", ftAutoInc, 0, true), col("SirketAdi", ftWideString, 225),
                 col("Varsayilan", ftBoolean)};
    for (const auto& [id, name, isDefault] : rows) {
        r.rows.append({id, name, isDefault ? -1 : 0});
        r.keys.append(id);
    }
    return r;
}

// Builds a period result set. Every period gets Varsayilan 0, so the start-up choice of a period
// here cannot come from that flag.
ResultSet periods(int company, const QList<std::pair<int, QString>>& rows) {
    ResultSet r;
    r.columns = {col("DonemID", ftAutoInc, 0, true), col("BagliSirketID", ftInteger), col("Varsayilan", ftBoolean),
                 col("DonemKodu", ftString, 20)};
    for (const auto& [id, code] : rows) {
        r.rows.append({id, company, 0, code});
        r.keys.append(id);
    }
    return r;
}

// A fresh in-memory provider under the Jet provider name is created for each test, together with
// an empty settings table.
class PanelWindowTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        provider.emplace("Microsoft.Jet.OLEDB.4.0");
        addSettingsTable();
    }
    // The settings table with every column the panel reads. It has no rows unless a test adds
    // them.
    void addSettingsTable() {
        db().addTable("BaglantiAyar", {col("AyarID", ftAutoInc, 0, true), col("ayarKodu", ftWideString, 20),
                                       col("tabloOnEki", ftWideString, 20), col("accDBYolu", ftWideString, 225),
                                       col("sqlserverName", ftWideString, 100), col("sqldbName", ftWideString, 50),
                                       col("sqluserName", ftWideString, 50), col("sqlsifre", ftWideString, 50),
                                       col("sqlTrustedConnection", ftBoolean), col("sqlLoginInfo", ftBoolean),
                                       col("sqlInternetSQLAcik", ftBoolean), col("dbType", ftWideString, 20)});
    }
    // The panel is torn down while the provider still exists, and only then is the provider
    // released.
    void TearDown() override {
        PanelFixture::TearDown();
        provider.reset();
    }
    TestDatabase& db() { return provider->db(); }

    // Beta (2) is the default company. Gama has no periods. The company 0 statement answers the
    // case where no company is selected.
    void standardData() {
        db().answer(kCompanySql, companies({{1, "Alfa", false}, {2, "Beta", true}, {3, "Gama", false}}));
        db().answer(periodSql(1), periods(1, {{10, "2023"}}));
        db().answer(periodSql(2), periods(2, {{20, "2023"}, {21, "2024"}}));
        db().answer(periodSql(3), periods(3, {}));
        db().answer(periodSql(0), periods(0, {}));
    }

    std::optional<ScopedTestProvider> provider;
};

TEST_F(PanelWindowTest, WindowHasEveryComponentWithItsCaption) {
    createPanel();
    TfrmMainKontrol& w = *frmMainKontrol;
    EXPECT_EQ(w.windowTitle(), "Tamberon Kavro Kontrol Paneli");
    const std::pair<const char*, const char*> captions[] = {
        {"btnmnu_dbislemler", "Veri Tabanı İşlemleri"},
        {"btnSirketSecimUygula", "Seçimi Uygula"},
    };
    for (const auto& [name, caption] : captions) {
        auto* button = w.findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(w.findChild<QGroupBox*>("cxGroupBox1")->title(), QString::fromUtf8("İşlem Yapılacak Şirket"));
    EXPECT_EQ(w.findChild<QLabel*>("cxLabel4")->text(), QString::fromUtf8("Şirket :"));
    EXPECT_EQ(w.findChild<QLabel*>("cxLabel5")->text(), QString::fromUtf8("Dönem  :"));
    // Fixed pixel sizes for the menu button, the apply button and the two boxes.
    EXPECT_EQ(w.btnmnu_dbislemler->size(), QSize(289, 46));
    EXPECT_EQ(w.btnSirketSecimUygula->size(), QSize(287, 38));
    EXPECT_EQ(w.cb_SirketSec->width(), 234);
    EXPECT_EQ(w.cb_DonemSec->width(), 125);
    // These buttons exist on the form but stay hidden.
    for (const char* hidden :
         {"btnLoad_DevExp_Skin", "btnBaglantiAyarYukle", "btnAcSirket", "btnAcSirketDonem", "btnAyarYukle_insp"}) {
        auto* button = w.findChild<QPushButton*>(hidden);
        ASSERT_NE(button, nullptr) << hidden;
        EXPECT_TRUE(button->isHidden()) << hidden;
    }
    for (const char* name :
         {"Bagla_MyConnect", "adoBaglantiAyar", "DSBaglantiAyar", "ADOSirket", "DSSirket", "adoDonemList",
          "dsDonemList", "TrayIcon1", "popmnu_tray", "ProgramKapat1", "dxSkinController1", "cxVerticalGrid1"}) {
        EXPECT_NE(w.findChild<QObject*>(name), nullptr) << name;
    }
    EXPECT_EQ(w.ProgramKapat1->text(), QString::fromUtf8("Programı Kapat"));
    EXPECT_FALSE(w.Bagla_MyConnect->LoginPrompt());
    EXPECT_EQ(w.Bagla_MyConnect->Mode(), cmShareDenyNone);

    // Before any data is loaded, each grid row shows 0.
    const std::pair<kavro::widgets::PropertyRow*, const char*> rows[] = {
        {w.insp_TableAdi, "Tablo Adı"}, {w.insp_TableAdiMain, "Tablo Kökü"}, {w.insp_baglantiTuru, "Bağlantı Türü"}};
    for (const auto& [row, caption] : rows) {
        EXPECT_EQ(row->caption(), QString::fromUtf8(caption));
        EXPECT_EQ(row->value(), "0");
    }
    EXPECT_EQ(w.cxVerticalGrid1->topLevelItem(0)->text(0), "DB Konfigirasyon");
    EXPECT_EQ(w.cxVerticalGrid1->columnWidth(0), 151);

    // Tab order: menu button, period box, company box, apply, grid.
    EXPECT_EQ(w.btnmnu_dbislemler->nextInFocusChain(), w.cb_DonemSec);
    // The period box hands focus to its own child widgets, so the loop walks past them. It stops
    // at the first widget in the chain that is not a child of the box.
    QWidget* afterPeriod = w.cb_DonemSec;
    while (afterPeriod->focusProxy() || afterPeriod == w.cb_DonemSec) {
        afterPeriod = afterPeriod->nextInFocusChain();
        if (afterPeriod->parentWidget() != w.cb_DonemSec) break;
    }
    EXPECT_EQ(afterPeriod, w.cb_SirketSec);
}

TEST_F(PanelWindowTest, CreationSetsUpTheWorkspaceAndTheSkin) {
    createPanel();
    EXPECT_TRUE(QDir(root + "user-files").exists());
    EXPECT_EQ(my_aktifDizin.dir_Root, root);
    EXPECT_FALSE(my_userInfo.isLogin);
    EXPECT_EQ(myConnInfo.dbFileName, "kavroData.fdb");
    EXPECT_EQ(myConnInfo.dbFilePassword, "veri-sifresi");
    EXPECT_FALSE(frmMainKontrol->dxSkinController1->NativeStyle);
    EXPECT_EQ(frmMainKontrol->dxSkinController1->SkinName, "UserSkin");
    EXPECT_TRUE(qApp->styleSheet().contains("QPushButton"));
    EXPECT_EQ(frmMainKontrol->ADOSirket->Connection(), frmMainKontrol->Bagla_MyConnect);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(PanelWindowTest, MissingSkinIsOneMessageAndTheStartGoesOn) {
    QFile::remove(root + "app-data/Skin/cxskin-default.skinres");
    standardData();
    createPanel();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages.first().contains("cxskin-default.skinres"));
    EXPECT_EQ(frmMainKontrol->ADOSirket->Connection(), nullptr) << "the rest of the creation steps is skipped";
    showLoggedIn();
    EXPECT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(frmMainKontrol->insp_TableAdi->value(), "fr_2_21_") << "the show sequence attaches the queries again";
}

// The file has a valid header but holds only a skin under another name. The start counts this as
// no error and goes on.
TEST_F(PanelWindowTest, ASkinFileWithoutThePanelsSkinIsNoError) {
    QFile file(root + "app-data/Skin/cxskin-default.skinres");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("KAVRO-SKIN 1\n[skin baska]\nQWidget { color: red; }\n");
    file.close();
    standardData();
    createPanel();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
    EXPECT_FALSE(frmMainKontrol->dxSkinController1->NativeStyle);
    EXPECT_EQ(frmMainKontrol->dxSkinController1->SkinName, "UserSkin");
    EXPECT_EQ(frmMainKontrol->ADOSirket->Connection(), frmMainKontrol->Bagla_MyConnect) << "creation went on";
}

// The flag picks Beta. Its periods all have Varsayilan 0, so the last one is chosen: 2024 with id
// 21, giving fr_2_21_.
TEST_F(PanelWindowTest, StartSelectsTheDefaultCompanyAndItsLastPeriod) {
    standardData();
    createPanel();
    showLoggedIn();
    TfrmMainKontrol& w = *frmMainKontrol;
    EXPECT_FALSE(endedWith.has_value());
    EXPECT_TRUE(my_userInfo.isLogin);
    EXPECT_EQ(w.cb_SirketSec->displayText(), "Beta");
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2024");
    EXPECT_EQ(myConnInfo.tabloAdi_SirketId, "2");
    EXPECT_EQ(myConnInfo.tabloAdi_DonemId, "21");
    EXPECT_EQ(SQLTabloAdi, "fr_2_21_");
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_2_21_");
    EXPECT_EQ(w.insp_TableAdiMain->value(), "fr_");
    EXPECT_EQ(w.insp_baglantiTuru->value(), "Access");
    EXPECT_TRUE(myConnInfo.ConnString.startsWith("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + root +
                                                 "Veri/kavroData.fdb;"));
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
}

// Alfa's only period is 2023 with id 10, so applying gives fr_1_10_. The grid still shows the
// earlier fr_2_21_.
TEST_F(PanelWindowTest, ChoosingAnotherCompanyReloadsPeriodsAndApplyLeavesTheGrid) {
    standardData();
    createPanel();
    showLoggedIn();
    TfrmMainKontrol& w = *frmMainKontrol;
    const int alfa = w.cb_SirketSec->findText("Alfa");
    ASSERT_GE(alfa, 0);
    emit w.cb_SirketSec->activated(alfa);
    EXPECT_EQ(w.ADOSirket->FieldByName("SirketID")->AsInteger(), 1);
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2023");
    w.btnSirketSecimUygula->click();
    EXPECT_EQ(SQLTabloAdi, "fr_1_10_");
    EXPECT_EQ(w.insp_TableAdi->value(), "fr_2_21_") << "applying does not refresh the grid";

    emit w.cb_SirketSec->activated(w.cb_SirketSec->findText("Gama"));
    // Gama has no periods, so the period id becomes 0 and applying gives fr_3_0_.
    EXPECT_EQ(w.cb_DonemSec->displayText(), "") << "a company without periods";
    w.btnSirketSecimUygula->click();
    EXPECT_EQ(SQLTabloAdi, "fr_3_0_");
}

// The arrow keys step from the entry shown, not from the top of the list.
TEST_F(PanelWindowTest, ArrowKeysInTheLookupBoxesStepFromTheEntryShown) {
    standardData();
    createPanel();
    showLoggedIn();
    TfrmMainKontrol& w = *frmMainKontrol;
    // Sends only the key press, with no release, straight to the box.
    auto press = [](QWidget* box, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(box, &down);
    };
    ASSERT_EQ(w.cb_DonemSec->displayText(), "2024");
    // 2024 is the last entry, so Down leaves it and its row in place.
    press(w.cb_DonemSec, Qt::Key_Down);
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2024") << "the last entry is shown";
    EXPECT_EQ(w.adoDonemList->FieldByName("DonemID")->AsInteger(), 21);
    press(w.cb_DonemSec, Qt::Key_Up);
    EXPECT_EQ(w.cb_DonemSec->displayText(), "2023");
    EXPECT_EQ(w.adoDonemList->FieldByName("DonemID")->AsInteger(), 20);

    ASSERT_EQ(w.cb_SirketSec->displayText(), "Beta");
    press(w.cb_SirketSec, Qt::Key_Down);
    EXPECT_EQ(w.cb_SirketSec->displayText(), "Gama");
    EXPECT_EQ(w.ADOSirket->FieldByName("SirketID")->AsInteger(), 3);
}

// Each case checks how the start-up company is chosen. In the same-name case the box shows the
// default 'aynı', but the table name uses company 7, the first row with that name, and its period
// 70: fr_7_70_.
TEST_F(PanelWindowTest, CompanyListVariants) {
    struct Case {
        const char* what;
        QList<std::tuple<int, QString, bool>> rows;
        QString company;
        QString prefix;
    } cases[] = {
        {"no default: the first", {{4, "Delta", false}, {5, "Epsilon", false}}, "Delta", "fr_4_0_"},
        {"several defaults: the first of them",
         {{4, "Delta", false}, {5, "Epsilon", true}, {6, "Zeta", true}},
         "Epsilon",
         "fr_5_0_"},
        {"same name, second is default: the first of that name",
         {{7, "Aynı", false}, {8, "aynı", true}},
         "aynı",
         "fr_7_70_"},
        {"no companies", {}, "", "fr_0_0_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Panel, provider, shared state and exit code are rebuilt for each case, so one case's
        // selection cannot leak into the next.
        PanelFixture::TearDown();
        provider.reset();
        provider.emplace("Microsoft.Jet.OLEDB.4.0");
        addSettingsTable();
        db().answer(kCompanySql, companies(c.rows));
        // Every other company answers with no periods, which makes the period id 0.
        for (int id : {0, 4, 5, 6, 8}) db().answer(periodSql(id), periods(id, {}));
        db().answer(periodSql(7), periods(7, {{70, "2025"}}));  // the periods of the row found by name
        kavro::state::resetSharedState();
        endedWith.reset();
        createPanel();
        showLoggedIn();
        EXPECT_FALSE(endedWith.has_value());
        EXPECT_EQ(frmMainKontrol->cb_SirketSec->displayText(), c.company);
        EXPECT_EQ(SQLTabloAdi, c.prefix);
    }
}

// Enter moves the focus along the tab order: from the company box to the apply button, and from
// the period box to the company box.
TEST_F(PanelWindowTest, EnterMovesTheFocusOn) {
    standardData();
    createPanel();
    showLoggedIn();
    TfrmMainKontrol& w = *frmMainKontrol;
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.cb_SirketSec->setFocus();
    ASSERT_EQ(w.focusWidget(), w.cb_SirketSec);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(w.cb_SirketSec, &enter);
    EXPECT_EQ(w.focusWidget(), w.btnSirketSecimUygula);
    w.cb_DonemSec->setFocus();
    QApplication::sendEvent(w.cb_DonemSec, &enter);
    EXPECT_EQ(w.focusWidget(), w.cb_SirketSec);
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(w.cb_SirketSec, &letter);
    EXPECT_EQ(w.focusWidget(), w.cb_SirketSec) << "other keys pass unchanged";
}

TEST_F(PanelWindowTest, CloseHidesAndTheTrayShowsAgainWithANewLogin) {
    standardData();
    createPanel();
    showLoggedIn();
    TfrmMainKontrol& w = *frmMainKontrol;
    emit w.cb_SirketSec->activated(w.cb_SirketSec->findText("Alfa"));
    w.btnSirketSecimUygula->click();
    EXPECT_EQ(SQLTabloAdi, "fr_1_10_");

    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(endedWith.has_value());

    // The next login dialog is answered by closing it without pressing the login button.
    answerLogin(std::nullopt, std::nullopt, /*pressLogin=*/false);  // closed without logging in
    w.TrayIcon1Click();
    EXPECT_TRUE(w.isVisible());
    // Closing a later login dialog does not end the program, unlike a failed login at start.
    EXPECT_FALSE(endedWith.has_value()) << "a later login closed without logging in keeps the program";
    EXPECT_EQ(frmLogin->EdtUserID->text(), kAdminUser) << "the dialog keeps its texts";
    EXPECT_EQ(SQLTabloAdi, "fr_2_21_") << "the default selection is applied again";

    w.showMinimized();
    // The number of statements the provider has run, taken before the window is restored.
    const int queriesBefore = db().queries.size();
    w.TrayIcon1Click();
    EXPECT_FALSE(w.windowState() & Qt::WindowMinimized);
    EXPECT_EQ(db().queries.size(), queriesBefore) << "restoring a minimised window reloads nothing";
    w.showMaximized();
    w.TrayIcon1Click();
    EXPECT_EQ(w.windowState(), Qt::WindowNoState) << "the window state becomes normal";

    w.ProgramKapat1->trigger();
    EXPECT_EQ(endedWith, 0);
}

// Only the exact user 'yonetici' with 'Gizli-123' is accepted. A trailing space, a different
// letter case or an empty password is rejected.
TEST_F(PanelWindowTest, LoginGate) {
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    } cases[] = {
        {"sa", "Gizli-123", false},       {"Yonetici", "Gizli-123", false}, {"yonetici ", "Gizli-123", false},
        {"yonetici", "gizli-123", false}, {"yonetici", "", false},          {"yonetici", "Gizli-123", true},
    };
    standardData();
    createPanel();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        // Resets the flag so that each case starts logged out.
        my_userInfo.isLogin = false;
        frmLogin->EdtUserID->setText(c.user);
        frmLogin->EdtPassword->setText(c.password);
        frmLogin->show();
        frmLogin->btnGiris->click();
        EXPECT_EQ(my_userInfo.isLogin, c.accepted);
        EXPECT_EQ(frmLogin->isVisible(), !c.accepted);
        EXPECT_EQ(frmLogin->EdtUserID->text(), c.user) << "texts stay as typed";
        EXPECT_EQ(frmLogin->EdtPassword->text(), c.password);
        frmLogin->hide();
    }
    EXPECT_TRUE(ui.messages.isEmpty()) << "rejections are silent";
}

TEST_F(PanelWindowTest, LoginDialogLayout) {
    createPanel();
    TfrmLogin& d = *frmLogin;
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Giriş Yapın"));
    EXPECT_EQ(d.size(), QSize(328, 161));
    EXPECT_EQ(d.EdtUserID->text(), "sa");
    EXPECT_TRUE(d.EdtPassword->text().isEmpty());
    EXPECT_EQ(d.EdtPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.EdtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, d.EdtPassword), '*');
    EXPECT_EQ(d.btnGiris->text(), QString::fromUtf8("GİRİŞ YAP"));
    EXPECT_EQ(d.KAPAT->text(), "KAPAT");

    // Both windows sit in the middle of the screen, whatever the parent's place.
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((frmMainKontrol->geometry().center() - middle).manhattanLength(), 10);
    // The main window moves to the corner first, so the dialog is shown to centre on the screen
    // rather than on its parent.
    frmMainKontrol->move(0, 0);
    d.show();
    EXPECT_LE((d.geometry().center() - middle).manhattanLength(), 10);
    d.hide();
    EXPECT_FALSE(d.btnGiris->isDefault() || d.btnGiris->autoDefault() || d.KAPAT->autoDefault());
    EXPECT_EQ(d.JvGradientHeaderPanel2->height(), 30);
    EXPECT_EQ(d.JvGradientHeaderPanel2->endColor(), QColor(125, 125, 255));
    EXPECT_EQ(d.findChild<TADOQuery*>("adoUser")->Connection(), frmMainKontrol->Bagla_MyConnect);
    EXPECT_FALSE(d.findChild<TADOQuery*>("adoUser")->Active());
    // The user query declares nine fields while it is still inactive.
    EXPECT_EQ(d.findChild<TADOQuery*>("adoUser")->FieldCount(), 9);

    d.show();
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&d, &press);
        EXPECT_TRUE(d.isVisible()) << "Enter and Esc do nothing";
    }
    d.hide();
}

// A failed login at start ends the program with 0. The grid still shows 0, so no step after the
// login ran.
TEST_F(PanelWindowTest, FailedLoginAtStartEndsWithZero) {
    standardData();
    createPanel();
    answerLogin(QString("sa"), QString("x"));
    frmMainKontrol->show();
    EXPECT_TRUE(loginStillOpenAfterPress);
    EXPECT_EQ(endedWith, 0);
    EXPECT_EQ(frmMainKontrol->insp_TableAdi->value(), "0") << "nothing after the gate ran";
    EXPECT_TRUE(ui.messages.isEmpty()) << "a failed login shows nothing";
}

TEST_F(PanelWindowTest, UnreadableSettingsAtStartEndTheProgramAfterOneMessage) {
    // Every open of the settings file fails with this engine text.
    db().openError = "frm_ayar.fdb: Not a valid password";
    createPanel();
    frmMainKontrol->show();
    EXPECT_EQ(endedWith, kavro::app::kStartFailedExitCode);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("Ayar dosyası okunamadı: ")) << ui.messages[0].toStdString();
    // With no known reason to report, the message ends with the query's name and the engine's own
    // text.
    EXPECT_TRUE(ui.messages[0].endsWith("frm_ayar.fdb\nNeden: adoBaglantiAyar: frm_ayar.fdb: Not a valid password"))
        << "the engine's own text when it gives no known reason: " << ui.messages[0].toStdString();
    EXPECT_FALSE(my_userInfo.isLogin);
}

// After the window is closed, the company statement fails. Showing the window again from the tray
// reports the failure once, keeps running and leaves the grid at fr_2_21_.
TEST_F(PanelWindowTest, LaterShowingWithAFailureReportsAndKeepsRunning) {
    standardData();
    createPanel();
    showLoggedIn();
    frmMainKontrol->close();
    db().failOn(kCompanySql, "no such table: fr_SirketKarti");
    answerLogin(std::nullopt, std::nullopt, false);
    frmMainKontrol->TrayIcon1Click();
    EXPECT_FALSE(endedWith.has_value());
    EXPECT_TRUE(frmMainKontrol->isVisible());
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("Şirket listesi okunamadı: ")) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].endsWith("kavroData.fdb\nNeden: ADOSirket: no such table: fr_SirketKarti"))
        << ui.messages[0].toStdString();
    EXPECT_EQ(frmMainKontrol->insp_TableAdi->value(), "fr_2_21_") << "the grid keeps its values";
}

}  // namespace
}  // namespace paneltest
