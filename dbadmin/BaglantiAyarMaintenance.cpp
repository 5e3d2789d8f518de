// The administration window's maintenance actions: the Access data file
// (path, description, compaction), the query panel, the administrator's
// password, the Access fields of the settings row, and the SQL Server
// fields and database files of page "SQL Ayarları".
#include <QComboBox>
#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>

#include "config/PanelConfig.h"
#include "dbadmin/AdminStatement.h"
#include "dbadmin/BaglantiAyarU.h"
#include "dbadmin/DataFileCompact.h"
#include "dbadmin/DatabaseStatements.h"
#include "dbadmin/JetFileReport.h"
#include "dbadmin/SettingsGridModel.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOQuery.h"
#include "platform/data/TField.h"
#include "platform/ui/DisplayLocale.h"
#include "platform/ui/Ui.h"
#include "settings/SettingsConnection.h"
#include "sqlhelpers/Dialect.h"
#include "widgets/RadioGroup.h"

namespace {

using kavro::ui::Answer;
using kavro::ui::services;

// The maintenance actions ask plain questions.
bool confirmed(const QString& question) {
    // Only Answer::Yes counts as confirmed; any other answer is taken as no.
    return services().confirm(question, kavro::ui::Icon::Question) == Answer::Yes;
}

// clear() drops the items and header labels before the new ones are set. Cells past the column
// count are dropped and short rows leave empty cells, so a row of three texts under two columns
// shows only its first two.
void fillGrid(QTableWidget* grid, const QStringList& columns, const QList<QStringList>& rows) {
    grid->clear();
    grid->setColumnCount(int(columns.size()));
    grid->setRowCount(int(rows.size()));
    grid->setHorizontalHeaderLabels(columns);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < columns.size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

// The values a new workspace's settings row has in its Access fields.
const QString kNewWorkspacePrefix = QStringLiteral("fr");
// The kind is the same text that the query panel compares with "Access".
const QString kNewWorkspaceKind = QStringLiteral("Access");

}  // namespace

// maintenanceTargets calls the provider anew on each use, so each action reads the workspace files
// as they are at that moment.
void TfrmBaglantiAyar::setMaintenanceTargets(std::function<kavro::dbadmin::MaintenanceTargets()> targets) {
    targets_ = std::move(targets);
}

// Either hook may be left empty; btnSikistirOnarClick checks each one before calling it.
void TfrmBaglantiAyar::setDataFileHandles(std::function<void()> release, std::function<void()> restore) {
    releaseDataFile_ = std::move(release);
    restoreDataFile_ = std::move(restore);
}

void TfrmBaglantiAyar::setAdminPasswordChanged(std::function<void()> changed) {
    adminPasswordChanged_ = std::move(changed);
}

// With no provider set, every call here throws, so an action that needs the targets fails before
// it changes anything.
kavro::dbadmin::MaintenanceTargets TfrmBaglantiAyar::maintenanceTargets() const {
    if (!targets_) throw EDatabaseError(QStringLiteral("the workspace files of the window are not known"));
    return targets_();
}

// An empty or blank typed path falls back to the workspace data file, e.g. "  " gives
// maintenanceTargets().dataFile.
QString TfrmBaglantiAyar::accessDataFile() const {
    const QString typed = edtAccDBYolu->text().trimmed();
    return typed.isEmpty() ? maintenanceTargets().dataFile : typed;
}

// ---- "Access Ayarları" ----------------------------------------------------

void TfrmBaglantiAyar::btnAccDBYoluSecClick() {
    // The dialog opens in the folder of the file the page would use now.
    const QString chosen =
        services().chooseFileToOpen(QStringLiteral("Access Veri Dosyası"), QFileInfo(accessDataFile()).absolutePath(),
                                    QStringLiteral("Jet (*.mdb *.accdb *.fdb);;Tümü (*)"));
    // An empty result means the dialog was cancelled; the field keeps its text.
    if (chosen.isEmpty()) return;
    edtAccDBYolu->setText(chosen);
    // The info grid is refilled at once for the chosen file.
    btnAccessBilgiClick();
}

void TfrmBaglantiAyar::btnAccDBYoluKaydetClick() {
    const QString path = edtAccDBYolu->text().trimmed();
    if (!confirmed(
            QStringLiteral("Access veri dosyasının yolu ayarlara kaydedilecek:\n%1\nDevam etmek istiyor musunuz?")
                .arg(path.isEmpty() ? QStringLiteral("(boş)") : path)))
        return;
    kavro::ui::WaitCursor wait;
    // The settings query is opened through the hidden button's handler when it is closed. Only the
    // first row is edited.
    if (!adoBaglantiAyar->Active()) btnBaglantiAyarYukleClick();
    adoBaglantiAyar->First();
    adoBaglantiAyar->Edit();
    // An empty path clears the field instead of storing an empty string.
    if (path.isEmpty())
        adoBaglantiAyar->FieldByName("accDBYolu")->Clear();
    else
        adoBaglantiAyar->FieldByName("accDBYolu")->SetAsString(path);
    adoBaglantiAyar->Post();
    // The log page's model is refreshed so DBGrid1 shows the saved value.
    DSBaglantiAyar->refresh(*adoBaglantiAyar);
    appendLog(QStringLiteral("ACCESS VERİ DOSYASI YOLU KAYDEDİLDİ : ") + path);
}

void TfrmBaglantiAyar::btnAccessBilgiClick() {
    kavro::ui::WaitCursor wait;
    const kavro::dbadmin::JetFileInfo info =
        kavro::dbadmin::describeJetFile(accessDataFile(), maintenanceTargets().dataPassword);
    using kavro::ui::displayNumber;
    QList<QStringList> rows{
        {QStringLiteral("Dosya"), info.path},
        {QStringLiteral("Biçim"), info.format},
        {QStringLiteral("Boyut"), displayNumber(info.sizeBytes) + QStringLiteral(" bayt")},
        {QStringLiteral("Sıralama"), info.sortOrder},
        {QStringLiteral("Şifreleme"), info.encryption},
        {QStringLiteral("Son değişiklik"), kavro::ui::displayText(QFileInfo(info.path).lastModified())},
        {QStringLiteral("Tablo sayısı"), displayNumber(info.tables.size())}};
    // One row per table follows the seven fixed rows, so three tables give ten rows.
    for (const kavro::dbadmin::JetTableRows& t : info.tables)
        rows.push_back({QStringLiteral("Tablo ") + t.name, displayNumber(qint64(t.rows)) + QStringLiteral(" satır")});
    fillGrid(grdAccessBilgi, {QStringLiteral("Bilgi"), QStringLiteral("Değer")}, rows);
    // arg(path, format) fills %1 and %2, and the two arg calls after it fill %3 and %4 in turn.
    appendLog(QStringLiteral("ACCESS DOSYA BİLGİSİ : %1 (%2, %3 bayt, %4 tablo)")
                  .arg(info.path, info.format)
                  .arg(info.sizeBytes)
                  .arg(info.tables.size()));
}

void TfrmBaglantiAyar::btnSikistirOnarClick() {
    const QString path = accessDataFile();
    if (!confirmed(QStringLiteral("%1\nsıkıştırılıp onarılacak; eski dosya yanında tarihli bir adla saklanacak.\n"
                                  "Devam etmek istiyor musunuz?")
                       .arg(path)))
        return;
    kavro::dbadmin::CompactResult result;
    {
        kavro::ui::WaitCursor wait;
        // The password is read before the handles are released, so a throw from maintenanceTargets
        // leaves them untouched.
        const std::string password = maintenanceTargets().dataPassword;
        if (releaseDataFile_) releaseDataFile_();
        try {
            result = kavro::dbadmin::compactDataFile(path, password, QDateTime::currentDateTime());
        } catch (const std::exception& e) {
            if (restoreDataFile_) restoreDataFile_();
            appendLog(QStringLiteral("SIKIŞTIRMA HATASI : ") + QString::fromUtf8(e.what()));
            // After restoring the handles and logging, the error is rethrown, so the success log
            // and the message below are skipped.
            throw;
        }
        if (restoreDataFile_) restoreDataFile_();
    }
    appendLog(QStringLiteral("SIKIŞTIR VE ONAR TAMAMLANDI : %1 (önce %2 bayt, sonra %3 bayt); eski dosya : %4")
                  .arg(path)
                  .arg(result.sizeBefore)
                  .arg(result.sizeAfter)
                  .arg(result.backupPath));
    // Refills the info grid with the file as it is after compaction.
    btnAccessBilgiClick();
    services().showMessage(QStringLiteral("Sıkıştırma ve onarım tamamlandı.\nEski dosya: ") + result.backupPath);
}

// ---- "EXTRA" ----------------------------------------------------------------

void TfrmBaglantiAyar::btnSqlDbQueryCalistirClick() {
    const QString typed = mmSqlDbQuery->toPlainText().trimmed();
    if (typed.isEmpty()) {
        services().showMessage(QStringLiteral("Çalıştırılacak bir SQL ifadesi yazın."));
        return;
    }
    const QString kind = rdDB_Tipi->value();
    // The text is translated to the chosen kind's dialect first, so returnsRows classifies the
    // statement that will actually run.
    const QString statement = kavro::sqlhelpers::translateDialect(typed, kind);
    const bool query = kavro::dbadmin::returnsRows(statement);
    // Only a statement that returns no rows asks for confirmation.
    if (!query &&
        !confirmed(
            QStringLiteral("Bu ifade veri tabanını değiştirebilir:\n%1\nÇalıştırmak istiyor musunuz?").arg(statement)))
        return;

    QString connection;
    // SQL Server and MySQL connect to the database picked in cboDatabases. Access builds the
    // string from the data file's folder with a trailing slash, its file name and the data
    // password. Any other kind throws.
    if (kind == QStringLiteral("msSQL") || kind == QStringLiteral("mySQL")) {
        connection = fnk_ConnStr(cboDatabases->currentText());
    } else if (kind == QStringLiteral("Access")) {
        const kavro::dbadmin::MaintenanceTargets targets = maintenanceTargets();
        const QFileInfo file(accessDataFile());
        connection = dataConnectionString(file.absolutePath() + u'/', file.fileName(),
                                          QString::fromStdString(targets.dataPassword));
    } else {
        throw EDatabaseError(QStringLiteral("SQL DB Query: the database kind '%1' has no connection here").arg(kind));
    }

    kavro::dbadmin::StatementResult result;
    try {
        // The wait cursor lives inside the try, so it ends before the error is logged and
        // rethrown.
        kavro::ui::WaitCursor wait;
        result = kavro::dbadmin::runStatement(connection, statement);
    } catch (const std::exception& e) {
        appendLog(QStringLiteral("SQL DB QUERY HATASI : ") + QString::fromUtf8(e.what()));
        throw;
    }
    // Row results fill the grid and log the row count; any other result empties the grid.
    if (result.rowsReturned) {
        fillGrid(grdSqlDbQuery, result.columns, result.rows);
        appendLog(QStringLiteral("SQL DB QUERY (%1) : %2 satır\n%3").arg(kind).arg(result.rows.size()).arg(statement));
        return;
    }
    fillGrid(grdSqlDbQuery, {}, {});
    // A negative count means unknown and shows as "?", so -1 gives "? satır etkilendi.".
    const QString affected = result.rowsAffected < 0 ? QStringLiteral("?") : QString::number(result.rowsAffected);
    appendLog(QStringLiteral("SQL DB QUERY (%1) : %2 satır etkilendi\n%3").arg(kind, affected, statement));
    services().showMessage(QStringLiteral("%1 satır etkilendi.").arg(affected));
}

void TfrmBaglantiAyar::btnYoneticiSifreSifirlaClick() {
    if (!confirmed(QStringLiteral("Yönetici şifresi değiştirilecek. Devam etmek istiyor musunuz?"))) return;
    // Cancelling either prompt ends the action with no message. The empty check comes only after
    // both entries, and the two entries must match exactly.
    const std::optional<QString> first = services().askPassword(QStringLiteral("Yeni yönetici şifresi:"));
    if (!first) return;
    const std::optional<QString> second = services().askPassword(QStringLiteral("Yeni yönetici şifresi (tekrar):"));
    if (!second) return;
    if (first->isEmpty()) {
        services().showMessage(QStringLiteral("Şifre boş olamaz."));
        return;
    }
    if (*first != *second) {
        services().showMessage(QStringLiteral("Şifreler aynı değil."));
        return;
    }
    {
        kavro::ui::WaitCursor wait;
        // The new password is written to the panel configuration file named by the targets before
        // adminPasswordChanged_ runs.
        kavro::config::changeAdminPassword(maintenanceTargets().panelConfigFile.toStdString(), first->toStdString());
    }
    if (adminPasswordChanged_) adminPasswordChanged_();
    appendLog(QStringLiteral("YÖNETİCİ ŞİFRESİ DEĞİŞTİRİLDİ"));
    services().showMessage(QStringLiteral("Yönetici şifresi değiştirildi."));
}

void TfrmBaglantiAyar::btnAccessAyarSifirlaClick() {
    if (!confirmed(QStringLiteral("Access ayarları (veri dosyası yolu, tablo ön eki, veri tabanı türü) yeni bir "
                                  "çalışma alanının değerlerine dönecek. Devam etmek istiyor musunuz?")))
        return;
    {
        kavro::ui::WaitCursor wait;
        // This is the same first-row edit as the path save, but it also writes the prefix and the
        // kind.
        if (!adoBaglantiAyar->Active()) btnBaglantiAyarYukleClick();
        adoBaglantiAyar->First();
        adoBaglantiAyar->Edit();
        adoBaglantiAyar->FieldByName("accDBYolu")->Clear();
        adoBaglantiAyar->FieldByName("tabloOnEki")->SetAsString(kNewWorkspacePrefix);
        adoBaglantiAyar->FieldByName("dbType")->SetAsString(kNewWorkspaceKind);
        adoBaglantiAyar->Post();
        // The load handler is called again after Post.
        btnBaglantiAyarYukleClick();
    }
    appendLog(QStringLiteral("ACCESS SERVER/CLIENT AYARLARI SIFIRLANDI (tabloOnEki=%1, dbType=%2, accDBYolu boş)")
                  .arg(kNewWorkspacePrefix, kNewWorkspaceKind));
}

// ---- "SQL Ayarları" -----------------------------------------------------------

void TfrmBaglantiAyar::cxButton4Click() {
    if (!confirmed(QStringLiteral("SQL Server alanları temizlenecek (kayıtlı ayarlar değişmez). Devam etmek istiyor "
                                  "musunuz?")))
        return;
    // Restores the values the SQL page has at creation: trusted connection, user "sa", empty
    // password and an unchecked internet box. The saved settings row is not touched.
    EdtServerName->setCurrentText(QString());
    // clear() empties the item list, and setCurrentText then empties the edit text as well.
    cboDatabases->clear();
    cboDatabases->setCurrentText(QString());
    rbTrustedConnection->setChecked(true);
    CBInternetSQLAcik->setChecked(false);
    EdtUserID->setText(QStringLiteral("sa"));
    EdtPassword->clear();
    appendLog(QStringLiteral("SQL SERVER ALANLARI SIFIRLANDI"));
}

void TfrmBaglantiAyar::btnBilgileriGuncelleClick() {
    const QString database = edt_DatabaseName->text();
    const QString statement = kavro::dbadmin::databaseFilesStatement(database);
    kavro::dbadmin::StatementResult result;
    {
        // The statement runs against master, not against the database it describes.
        const QString connection = fnk_ConnStr(QStringLiteral("master"));
        kavro::ui::WaitCursor wait;
        result = kavro::dbadmin::runStatement(connection, statement);
    }
    const kavro::dbadmin::DatabaseFiles files = kavro::dbadmin::databaseFilesFrom(result.columns, result.rows);
    // Rows 0 to 2 follow the order set by buildDatabaseInfoPanel.
    grdDatabaseBilgi->setItem(0, 0, new QTableWidgetItem(files.logicalName));
    grdDatabaseBilgi->setItem(1, 0, new QTableWidgetItem(files.dataFile));
    grdDatabaseBilgi->setItem(2, 0, new QTableWidgetItem(files.logFile));
    // The cells are written before this check, so a missing database still replaces the values
    // shown before.
    if (!files.found) {
        appendLog(QStringLiteral("VERİ TABANI BULUNAMADI : ") + database);
        services().showMessage(QStringLiteral("Veri tabanı bulunamadı: ") + database);
        return;
    }
    appendLog(
        QStringLiteral("VERİ TABANI BİLGİLERİ : %1 | %2 | %3").arg(files.logicalName, files.dataFile, files.logFile));
}
