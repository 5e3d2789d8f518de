// The administration window's transfer of the Access data file into the
// server database the window names (the button on page "SQL Ayarları"): for
// SQL Server the database in "Database Name", for MySQL the connection's
// database. Asks first, asks again before replacing tables the database
// already has, shows a progress bar that can stop the transfer, and logs the
// verification of every table.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>

#include "dbadmin/BaglantiAyarU.h"
#include "jet/Database.h"
#include "mssql/MySqlProvider.h"
#include "mssql/OdbcSession.h"
#include "platform/data/ConnectionString.h"
#include "platform/ui/Ui.h"
#include "servers/Transfer.h"

namespace {

using kavro::ui::Answer;
using kavro::ui::services;

// Any stage other than the first three, "verifying" included, reads as being verified.
QString stageText(const std::string& stage) {
    if (stage == "creating") return QStringLiteral("oluşturuluyor");
    if (stage == "copying") return QStringLiteral("aktarılıyor");
    if (stage == "indexing") return QStringLiteral("indeksleri oluşturuluyor");
    return QStringLiteral("doğrulanıyor");
}

// A progress bar over the whole transfer; Cancel stops it at the next batch
// of rows (the transfer then drops what it made).
class TransferProgressBar {
public:
    explicit TransferProgressBar(QWidget* parent)
        : dialog_(QStringLiteral("Veriler aktarılıyor..."), QStringLiteral("Durdur"), 0, 1000, parent) {
        dialog_.setWindowTitle(QStringLiteral("Verileri Aktar"));
        dialog_.setObjectName(QStringLiteral("dlgVeriAktarIlerleme"));
        // Window-modal and shown at once: it blocks this window from the first progress report on.
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(0);
        dialog_.setValue(0);
    }

    void show(const kavro::servers::TransferProgress& p) {
        double part = 0;
        // While copying, the current table counts by rows done over rows total, capped at 1; a
        // zero total leaves it at 0, as does the creating stage.
        if (p.stage == "copying" && p.rowsTotal) part = std::min(1.0, double(p.rowsDone) / double(p.rowsTotal));
        // Indexing and verifying count the current table as fully done.
        if (p.stage == "indexing" || p.stage == "verifying") part = 1;
        // For table 3 of 4 with 50 of 200 rows copied: (2 + 0.25) / 4 = 0.5625, shown as 562; a
        // table count of 0 divides by 1.
        const double done = (double(p.tableNumber - 1) + part) / double(std::max<std::size_t>(p.tableCount, 1));
        // Capped at 999 so the bar never reaches its maximum, where the dialog's default
        // auto-reset and auto-close would hide it mid-transfer.
        dialog_.setValue(std::min(999, int(done * 1000)));
        QString label = QStringLiteral("%1 %2 (tablo %3 / %4)")
                            .arg(QString::fromStdString(p.table), stageText(p.stage))
                            .arg(p.tableNumber)
                            .arg(p.tableCount);
        if (p.stage == "copying") label += QStringLiteral(": %1 / %2 satır").arg(p.rowsDone).arg(p.rowsTotal);
        dialog_.setLabelText(label);
        // The transfer runs on this thread; processing events here is what lets a click on
        // "Durdur" be seen at all.
        QApplication::processEvents();
        // Cancel turns into a TransferError thrown out of the progress callback, so it leaves
        // transferToServer and reaches the outer catch of btnVeriAktarClick.
        if (dialog_.wasCanceled()) throw kavro::servers::TransferError("the administrator stopped the transfer");
    }

private:
    QProgressDialog dialog_;
};

// A session with the MySQL server of the window's MySQL connection string.
kavro::mssql::OdbcSession openMySql(const QString& connection, const std::string& label) {
    kavro::mssql::ConnectOptions options;
    options.utf8Text = true;
    // The window's connection string is parsed and rebuilt as an ODBC string naming the MariaDB
    // driver.
    const std::string odbc = kavro::mssql::mySqlOdbcConnectionString(ConnectionString::parse(connection),
                                                                     std::string(kavro::mssql::kMariaDbDriverName));
    return kavro::mssql::OdbcSession::connect(odbc, label, std::string(kavro::mssql::kMySqlProduct), options);
}

}  // namespace

void TfrmBaglantiAyar::btnVeriAktarClick() {
    const bool mySql = mySqlChosen();
    // MySQL's target is the database chosen in cboDatabases, SQL Server's the typed "Database
    // Name"; trimming makes a blank name count as empty.
    const QString database = (mySql ? cboDatabases->currentText() : edt_DatabaseName->text()).trimmed();
    if (database.isEmpty()) {
        services().showMessage(mySql ? QStringLiteral("Veri tabanı adı boş! Önce verilerin aktarılacağı veri "
                                                      "tabanını seçin.")
                                     : QStringLiteral("Veri tabanı adı boş! Önce \"Database Name\" alanına "
                                                      "verilerin aktarılacağı veri tabanının adını yazın."));
        return;
    }
    const QString path = accessDataFile();
    const QString server = EdtServerName->currentText();
    const QString question = QStringLiteral(
                                 "%1 dosyasındaki bütün tablolar ve satırlar\n%2 sunucusundaki %3 veri "
                                 "tabanına aktarılacak.\nDevam etmek istiyor musunuz?")
                                 .arg(path, server, database);
    // Only Yes goes on; a closed dialog stops as No does.
    if (services().confirm(question, kavro::ui::Icon::Question) != Answer::Yes) return;

    // The "server/database" label names the target in the log and in the session.
    const std::string label = (server + u'/' + database).toStdString();
    appendLog(QStringLiteral("VERİ AKTARIMI BAŞLADI : %1 -> %2").arg(path, QString::fromStdString(label)));
    kavro::servers::TransferOptions options;
    kavro::servers::TransferReport report;
    try {
        auto source =
            jet::Database::open(path.toStdString(), {jet::OpenMode::ReadOnly, maintenanceTargets().dataPassword});
        const kavro::servers::ServerDialect dialect =
            mySql ? kavro::servers::ServerDialect::MySql : kavro::servers::ServerDialect::SqlServer;
        kavro::mssql::OdbcSession session = mySql
                                                ? openMySql(fnk_ConnStr(database), label)
                                                : kavro::mssql::OdbcSession::open(fnk_ConnStr(database).toStdString());
        // At most two passes: the first without replacing; after a TablesExistError and a Yes, one
        // more with replace set, and a second such error is rethrown.
        for (;;) {
            // A new bar for each pass; the callback reaches it by reference.
            TransferProgressBar progress(this);
            options.progress = [&progress](const kavro::servers::TransferProgress& p) { progress.show(p); };
            try {
                report = kavro::servers::transferToServer(*source, session, dialect, label, options);
                // The loop is left only here, after a transfer that returned its report.
                break;
            } catch (const kavro::servers::TablesExistError& e) {
                // Already replacing: the conflict is not asked about again and goes to the outer
                // catch.
                if (options.replace) throw;
                QStringList names;
                for (const std::string& name : e.tables()) names << QString::fromStdString(name);
                const QString replace = QStringLiteral(
                                            "%1 veri tabanında aynı adlı tablolar var:\n%2\nBu tablolar "
                                            "silinip dosyadakilerle değiştirilsin mi?")
                                            .arg(database, names.join(QStringLiteral(", ")));
                if (services().confirm(replace, kavro::ui::Icon::Error) != Answer::Yes) {
                    appendLog(QStringLiteral("VERİ AKTARIMI YAPILMADI : aynı adlı tablolar var (%1)")
                                  .arg(names.join(QStringLiteral(", "))));
                    // A refusal is logged and ends the click without an error; the transfer did
                    // not start writing.
                    return;
                }
                options.replace = true;
            }
        }
    } catch (const std::exception& e) {
        appendLog(QStringLiteral("VERİ AKTARIMI HATASI : ") + QString::fromUtf8(e.what()));
        // Logged, then rethrown so the window's error display shows it; nothing after the loop
        // runs.
        throw;
    }
    for (const std::string& note : report.notes) appendLog(QStringLiteral("NOT : ") + QString::fromStdString(note));
    // Notes come first, then one verification line per line of the report.
    for (const std::string& line : report.lines())
        appendLog(QStringLiteral("DOĞRULAMA : ") + QString::fromStdString(line));
    const QString done = QStringLiteral(
                             "VERİ AKTARIMI TAMAMLANDI : %1 tablo, %2 satır; bütün değerler sunucudan "
                             "okunup dosyadakilerle karşılaştırıldı.")
                             .arg(report.tables.size())
                             .arg(report.rows);
    appendLog(done);
    services().showMessage(done);
}
