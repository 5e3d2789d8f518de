// A control panel for tests: a workspace in a temporary folder (panel
// configuration with test credentials, the default skin), the four objects
// created as the program creates them, a recording user interface, and
// the panel's end recorded instead of ending the test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "app/LoginCtrlPanelU.h"
#include "app/MainCtrlU.h"
#include "config/PanelConfig.h"
#include "state/SharedState.h"
#include "dbadmin/BaglantiAyarU.h"
#include "platform/ui/RecordingUi.h"
#include "sqlhelpers/FonkDBU.h"

namespace paneltest {

inline const char* kAdminUser = "yonetici";
inline const char* kAdminPassword = "Gizli-123";

class PanelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        kavro::state::resetSharedState();
        ASSERT_TRUE(tmp.isValid());
        root = tmp.path() + "/kurulum/";
        QDir().mkpath(root + "app-data/Skin");
        QDir().mkpath(root + "Veri");
        kavro::config::PanelConfig config;
        config.dataFilePassword = "veri-sifresi";
        config.settingsFilePassword = "ayar-sifresi";
        config.adminUser = kAdminUser;
        config.adminPasswordHash = kavro::config::hashPassword(kAdminPassword);
        config.discoveryTargets = {"127.0.0.1:9"};
        kavro::config::savePanelConfig(config, (root + "app-data/kavro-panel.conf").toStdString());
        QFile::copy(QString(KAVRO_SOURCE_DIR) + "/app/skin/cxskin-default.skinres",
                    root + "app-data/Skin/cxskin-default.skinres");
    }

    void TearDown() override {
        delete FonkDB;
        FonkDB = nullptr;
        delete frmMainKontrol;  // owns the login dialog and the administration window
        frmLogin = nullptr;
        frmBaglantiAyar = nullptr;
        qApp->setStyleSheet({});
    }

    // Creates the four objects in the program's order.
    void createPanel() {
        frmMainKontrol = new TfrmMainKontrol(root + "kavro-panel");
        frmMainKontrol->endProgram = [this](int code) { endedWith = code; };
        frmBaglantiAyar = new TfrmBaglantiAyar(frmMainKontrol);
        frmLogin = new TfrmLogin(frmMainKontrol);
        frmLogin->FormCreate();
        FonkDB = new TFonkDB();
        FonkDB->FormCreate(frmMainKontrol->Bagla_MyConnect);
    }

    // Answers the next login dialog: types the texts (unless null) and presses
    // the button; `thenClose` closes a dialog that is still open afterwards.
    void answerLogin(std::optional<QString> user, std::optional<QString> password, bool pressLogin = true,
                     bool thenClose = true) {
        QTimer::singleShot(0, frmLogin, [=, this] {
            if (user) frmLogin->EdtUserID->setText(*user);
            if (password) frmLogin->EdtPassword->setText(*password);
            if (pressLogin) frmLogin->btnGiris->click();
            loginStillOpenAfterPress = frmLogin->isVisible();
            if (thenClose && frmLogin->isVisible()) frmLogin->KAPAT->click();
        });
    }

    // Shows the panel (running the show sequence) with the right credentials.
    void showLoggedIn() {
        answerLogin(QString(kAdminUser), QString(kAdminPassword));
        frmMainKontrol->show();
    }

    QTemporaryDir tmp;
    QString root;
    kavro::ui::RecordingUi ui;
    std::optional<int> endedWith;
    bool loginStillOpenAfterPress = false;
};

}  // namespace paneltest
