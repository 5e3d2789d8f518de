// A control panel over a real workspace made by `kavro-jet init-workspace`
// (the Jet provider, the settings file and the demo data file under their
// passwords), with helpers to run statements on its files and read the
// panel's lists.
#pragma once

#include <QProcess>

#include "PanelFixture.h"
#include "jetsql/provider/JetProvider.h"
#include "widgets/LookupBox.h"

namespace paneltest {

// The demo administrator's password: the one the template gives.
inline QString templatePassword() {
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

    // Runs one statement on the workspace's data file or its settings file.
    void sql(const QString& statement) { runOn("kavroData.fdb", config.dataFilePassword, statement); }
    void settingsSql(const QString& statement) { runOn("frm_ayar.fdb", config.settingsFilePassword, statement); }

    void runOn(const QString& fileName, const std::string& password, const QString& statement) {
        QProcess run;
        run.start(KAVRO_JET_TOOL,
                  {"sql", root + "Veri/" + fileName, statement, "--password", QString::fromStdString(password)});
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    }

    void showAsAdministrator() {
        answerLogin(QString::fromStdString(config.adminUser), templatePassword());
        frmMainKontrol->show();
    }

    // Creates the panel and shows it to the administrator; the start must
    // succeed without a message.
    TfrmMainKontrol& startCleanly() {
        createPanel();
        showAsAdministrator();
        EXPECT_FALSE(endedWith.has_value());
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("\n").toStdString();
        return *frmMainKontrol;
    }

    // Creates the panel and shows it; answers what it wrote to standard error.
    QString startCapturingErrors() {
        createPanel();
        testing::internal::CaptureStderr();
        frmMainKontrol->show();
        return QString::fromStdString(testing::internal::GetCapturedStderr());
    }

    // Ends the panel of the test and makes a new workspace in `folder`, the
    // shared state and the recorded messages back at their start.
    void startOverIn(const QString& folder) {
        PanelFixture::TearDown();
        ui.messages.clear();
        endedWith.reset();
        kavro::state::resetSharedState();
        makeWorkspace(folder);
    }

    QStringList entries(LookupBox* box) {
        box->refreshEntries();
        QStringList list;
        for (int i = 0; i < box->count(); ++i) list << box->itemText(i);
        return list;
    }

    kavro::config::PanelConfig config;
};

}  // namespace paneltest
