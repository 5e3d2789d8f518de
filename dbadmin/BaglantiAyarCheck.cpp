// The administration window's page " VERİ KONTROLÜ ": the integrity check of
// the settings file, the data file and, for the SQL Server kind, the named
// database, run on a thread of its own so the window stays responsive.
#include <QComboBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dbadmin/BaglantiAyarU.h"
#include "dbadmin/JetFileReport.h"
#include "dbadmin/SqlServerCheck.h"
#include "platform/ui/Ui.h"
#include "widgets/RadioGroup.h"

void TfrmBaglantiAyar::btnVeriTabaniKontrolClick() {
    if (databaseCheckRunning()) return;
    // A check that has finished but was never joined leaves checkThread_ joinable. Assigning a new
    // std::thread over a joinable one calls std::terminate, so the old thread is joined first.
    if (checkThread_.joinable()) checkThread_.join();
    // The targets, the database name and its connection string are read on the window's thread
    // before the worker starts. The worker gets them as copies in its capture list and reaches the
    // widgets only through queued calls.
    const kavro::dbadmin::MaintenanceTargets targets = maintenanceTargets();
    QString sqlConnection;
    const QString sqlDatabase = cboDatabases->currentText();
    // Only the msSQL kind with a database name chosen gets a connection string. In every other
    // case sqlConnection stays empty and the worker skips the SQL Server step.
    if (rdDB_Tipi->value() == QStringLiteral("msSQL") && !sqlDatabase.isEmpty())
        sqlConnection = fnk_ConnStr(sqlDatabase);

    mmVeriKontrol->clear();
    appendLog(QStringLiteral("VERİ TABANI KONTROLÜ BAŞLADI"));
    btnVeriTabaniKontrol->setEnabled(false);
    kavro::ui::services().setCursor(kavro::ui::Cursor::SqlWait);
    checkDone_ = false;

    checkThread_ = std::thread([this, targets, sqlConnection, sqlDatabase] {
        QStringList summaries;  // the last line of each check
        // The widgets belong to the window's thread, so show posts each append there with
        // Qt::QueuedConnection instead of touching mmVeriKontrol from the worker.
        const auto show = [this](const QStringList& lines) {
            QMetaObject::invokeMethod(
                this, [this, lines] { mmVeriKontrol->appendPlainText(lines.join(u'\n')); }, Qt::QueuedConnection);
        };
        // The last line of each check is kept as its summary. For example, two Jet checks and one
        // SQL Server check give three summary lines.
        const auto result = [&show, &summaries](const QStringList& lines) {
            summaries << lines.last();
            show(lines);
        };
        show({QStringLiteral("Ayar dosyası denetleniyor: ") + targets.settingsFile});
        result(kavro::dbadmin::checkJetFileLines(QStringLiteral("Ayar dosyası"), targets.settingsFile,
                                                 targets.settingsPassword));
        show({QStringLiteral("Veri dosyası denetleniyor: ") + targets.dataFile});
        result(
            kavro::dbadmin::checkJetFileLines(QStringLiteral("Veri dosyası"), targets.dataFile, targets.dataPassword));
        if (!sqlConnection.isEmpty()) {
            show({QStringLiteral("SQL Server veri tabanı denetleniyor: ") + sqlDatabase});
            result(kavro::dbadmin::checkSqlServerDatabaseLines(sqlConnection, sqlDatabase));
        }
        // This is posted last, so checkFinished runs after every append this thread queued has
        // reached the page.
        QMetaObject::invokeMethod(
            this, [this, summaries] { checkFinished(summaries); }, Qt::QueuedConnection);
    });
}

void TfrmBaglantiAyar::checkFinished(const QStringList& summaries) {
    // The worker posted this call as its last act, so the join returns once its lambda ends and
    // leaves checkThread_ free for the next click.
    if (checkThread_.joinable()) checkThread_.join();
    checkDone_ = true;
    btnVeriTabaniKontrol->setEnabled(true);
    kavro::ui::services().setCursor(kavro::ui::Cursor::Default);
    appendLog(QStringLiteral("VERİ TABANI KONTROLÜ BİTTİ\n") + summaries.join(u'\n'));
    emit databaseCheckFinished();
}
