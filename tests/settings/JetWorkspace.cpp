#include "tests/settings/JetWorkspace.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include "config/PanelConfig.h"
#include "state/SharedState.h"
#include "jetsql/provider/JetProvider.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "settings/SettingsConnection.h"

namespace settingstest {

std::unique_ptr<QTemporaryDir> JetWorkspace::workspace_;
QString JetWorkspace::settingsPassword_;
QString JetWorkspace::dataPassword_;

void JetWorkspace::SetUpTestSuite() {
    jetsql::registerJetProvider();
    workspace_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(workspace_->isValid());
    const QString root = workspace_->path() + "/panel";
    QProcess tool;
    tool.start(QStringLiteral(KAVRO_JET_TOOL), {"init-workspace", root});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    const kavro::config::PanelConfig config =
        kavro::config::loadPanelConfig((root + "/app-data/" + kavro::config::kPanelConfigFileName).toStdString());
    settingsPassword_ = QString::fromStdString(config.settingsFilePassword);
    dataPassword_ = QString::fromStdString(config.dataFilePassword);
}

void JetWorkspace::TearDownTestSuite() {
    workspace_.reset();
}

void JetWorkspace::SetUp() {
    ASSERT_TRUE(workspace_ && tmp.isValid());
    kavro::state::resetSharedState();
    dirVeri_ = tmp.path() + "/Veri/";
    copyDataFolderTo(dirVeri_);
    my_aktifDizin.dir_veri = dirVeri_;
}

void JetWorkspace::copyDataFolderTo(const QString& dir) {
    ASSERT_TRUE(QDir().mkpath(dir)) << dir.toStdString();
    const QDir source(workspace_->path() + "/panel/Veri");
    for (const QString& name : source.entryList(QDir::Files)) {
        QFile::remove(dir + name);
        ASSERT_TRUE(QFile::copy(source.filePath(name), dir + name)) << name.toStdString();
    }
}

QString JetWorkspace::settingsFile() const {
    return dirVeri_ + kSettingsFileName;
}
QString JetWorkspace::dataFile() const {
    return dirVeri_ + "kavroData.fdb";
}
QString JetWorkspace::settingsConnection() const {
    return settingsConnectionString(dirVeri_, settingsPassword_);
}
QString JetWorkspace::dataConnection() const {
    return dataConnectionString(dirVeri_, "kavroData.fdb", dataPassword_);
}

void JetWorkspace::run(const QString& connectionString, const QString& sql) {
    TADOCommand command;
    command.SetConnectionString(connectionString);
    command.SetCommandText(sql);
    try {
        command.Execute();
    } catch (const EDatabaseError& e) {
        ADD_FAILURE() << e.Message().toStdString();
    }
}

QStringList JetWorkspace::exportedRows(const QString& file, const QString& table) {
    QProcess exporter;
    exporter.start("mdb-export", {"-H", "-d", ";", file, table});
    EXPECT_TRUE(exporter.waitForFinished(30000));
    EXPECT_EQ(exporter.exitCode(), 0) << exporter.readAllStandardError().toStdString();
    return QString::fromUtf8(exporter.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QByteArray JetWorkspace::contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace settingstest
