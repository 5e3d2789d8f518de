// The administration window's server tools: the connection string and test
// and the database list (SQL Server and MySQL), the server list, and create,
// attach and drop (SQL Server).
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <exception>

#include "dbadmin/BaglantiAyarU.h"
#include "dbadmin/DatabaseStatements.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"
#include "platform/ui/Ui.h"
#include "widgets/RadioGroup.h"

namespace {

using kavro::ui::Answer;
using kavro::ui::Icon;
using kavro::ui::services;

// The text of an error for the log and the message boxes.
QString errorText(const std::exception& e) {
    // An EDatabaseError gives its own Message(); any other exception falls back to what(), read as
    // UTF-8.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&e)) return db->Message();
    return QString::fromUtf8(e.what());
}

// A spin edit's value as its text says: a text that is not a whole number
// counts as 0.
int spinValue(const QSpinBox* spin) {
    bool ok = false;
    // cleanText drops the spin box's prefix and suffix, so " 50 " trims to 50, while an empty text
    // or one like "5a" makes toInt fail and yields 0.
    const int value = spin->cleanText().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A create, attach or drop names its database in `name`; an empty or blank
// name is refused with a message before anything reaches the server.
bool nameRefused(const QString& name) {
    // A name of only spaces, such as "   ", trims to empty and is refused just like "".
    if (!name.trimmed().isEmpty()) return false;
    services().showMessage(QStringLiteral("Veri tabanı adı boş! Önce \"Database Name\" alanına veri tabanının adını "
                                          "yazın; boş adla hiçbir ifade sunucuya gönderilmez."));
    return true;
}

}  // namespace

kavro::dbadmin::SqlConnectionFields TfrmBaglantiAyar::connectionFields() const {
    kavro::dbadmin::SqlConnectionFields f;
    f.serverName = EdtServerName->currentText();
    f.loginInfo = rbLoginInfo->isChecked();
    f.userId = EdtUserID->text();
    f.password = EdtPassword->text();
    f.internet = CBInternetSQLAcik->isChecked();
    return f;
}

bool TfrmBaglantiAyar::mySqlChosen() const {
    // Only the exact value "mySQL" selects MySQL; every other value of the kind group, an unknown
    // one included, is treated as SQL Server.
    return rdDB_Tipi->value() == QStringLiteral("mySQL");
}

QString TfrmBaglantiAyar::serverWideDatabase() const {
    // On MySQL the empty name makes the connection string name no database.
    return mySqlChosen() ? QString() : QStringLiteral("master");
}

QString TfrmBaglantiAyar::fnk_ConnStr(const QString& DBName) {
    // The wait cursor lasts for the whole call: both log lines and the building of the returned
    // string.
    kavro::ui::WaitCursor wait;
    const kavro::dbadmin::SqlConnectionFields fields = connectionFields();
    // Only the masked form reaches the log; the unmasked string goes back to the caller alone.
    appendLog(QStringLiteral("CONNECTİON STRİNG"));
    if (mySqlChosen()) {
        appendLog(kavro::dbadmin::maskedMySqlConnectionString(fields, DBName));
        return kavro::dbadmin::mySqlConnectionString(fields, DBName);
    }
    appendLog(kavro::dbadmin::maskedSqlServerConnectionString(fields, DBName));
    return kavro::dbadmin::sqlServerConnectionString(fields, DBName);
}

void TfrmBaglantiAyar::btnBaglantiTestClick() {
    const QString BaglantiMetni = fnk_ConnStr(serverWideDatabase());
    // With the login prompt off, a refused login raises an error into the catch below instead of
    // asking the administrator.
    ADOConnection1->SetLoginPrompt(false);
    ADOConnection1->SetConnectionString(BaglantiMetni);
    try {
        // Opening and at once closing is the whole test: success means the server accepted the
        // fields' credentials for the server-wide database.
        ADOConnection1->Open();
        ADOConnection1->Close();
    } catch (const std::exception& e) {
        // An error raised after the connection opened would otherwise leave it open for the next
        // test.
        if (ADOConnection1->Connected()) ADOConnection1->Close();
        // The reason on one line, so the administrator can act on it.
        appendLog(QStringLiteral("Bağlantı HATASI : ") + errorText(e).replace(u'\n', QStringLiteral(" / ")));
        services().showMessage(QStringLiteral("Bağlantı HATASI"));
        return;
    }
    services().showMessage(QStringLiteral("BAğlantı BAŞARILI Oldu"));
}

bool TfrmBaglantiAyar::fnk_SQLConnTest() {
    // Same connection string as the test button, but no log line of an error and no message box;
    // the result is whatever openAndCloseConnection answers.
    return kavro::dbadmin::openAndCloseConnection(fnk_ConnStr(serverWideDatabase()));
}

void TfrmBaglantiAyar::btnSQLServerListClick() {
    QStringList names;
    {
        kavro::ui::WaitCursor wait;
        // The cursor's scope ends with discovery, so the box is filled with the normal cursor;
        // discovery uses the targets and timeout from setDiscovery.
        kavro::dbadmin::ListAvailableSQLServers(names, discovery_);
    }
    // addItems appends, so each click adds the found servers after the items already listed,
    // repeats included.
    EdtServerName->addItems(names);
    // With nothing found and nothing listed before, the typed server name is left as it is.
    if (EdtServerName->count() == 0) return;
    EdtServerName->setCurrentIndex(0);
    EdtServerName->setEditText(EdtServerName->itemText(0));  // also when the first item was selected before
}

void TfrmBaglantiAyar::btnSQLDatabaseListClick() {
    // The selected item's text wins; the typed text is used only when no item is selected or the
    // item's text is empty.
    QString db =
        EdtServerName->currentIndex() >= 0 ? EdtServerName->itemText(EdtServerName->currentIndex()) : QString();
    if (db.isEmpty()) db = EdtServerName->currentText();
    if (db.isEmpty()) return;
    cboDatabases->clear();
    // The edit text is blanked too, so a failed listing leaves no database name from the earlier
    // server.
    cboDatabases->setCurrentText(QString());
    QStringList databases;
    // On failure DatabasesOnServer shows the error and adds nothing, so the box stays empty.
    DatabasesOnServer(databases, db);
    cboDatabases->addItems(databases);
    if (cboDatabases->count() > 0) cboDatabases->setCurrentIndex(0);
}

void TfrmBaglantiAyar::DatabasesOnServer(QStringList& Databases, const QString& ServerName) {
    Q_UNUSED(ServerName);  // the connection takes its server from EdtServerName
    const QString connectionString = fnk_ConnStr(serverWideDatabase());
    try {
        // Appends to Databases without clearing it; items the caller put there stay.
        Databases << kavro::dbadmin::listDatabasesOnServer(connectionString);
    } catch (const std::exception& e) {
        services().showMessage(errorText(e));
    }
}

void TfrmBaglantiAyar::edt_create_dirPropertiesButtonClick() {
    QString chosen = services().chooseFileToSave(QString(), QString(), QStringLiteral("*.mdf (*.mdf)"));
    if (chosen.isEmpty()) return;
    // A name typed without an extension, such as "shop", becomes "shop.mdf"; one with any
    // extension, even ".txt", is kept.
    if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".mdf");
    edt_create_filedir->setText(chosen);
}

void TfrmBaglantiAyar::cxButton3Click() {
    using namespace kavro::dbadmin;
    // The length counts spaces too: "ab" is refused here with its own message, while "   " passes
    // and is refused by nameRefused.
    if (edt_DatabaseName->text().size() < 3) {
        services().showMessage(QStringLiteral("DB Name Çok Küçük!"));
        return;
    }
    if (nameRefused(edt_DatabaseName->text())) return;
    CreateDatabaseRequest request;
    request.databaseName = edt_DatabaseName->text();
    request.dataFilePath = edt_create_filedir->text();
    // Each size goes through spinValue, so an unreadable spin text is sent as 0.
    request.dataSizeMb = spinValue(edt_create_dbsize);
    request.logSizeMb = spinValue(edt_create_dbLogsize);
    request.maxDataSizeMb = spinValue(edt_create_max_dbsize);
    request.maxLogSizeMb = spinValue(edt_create_max_dbLogsize);
    // Only an explicit No stops; any other answer goes on to create.
    if (services().confirm(createConfirmationText(request.dataFilePath), Icon::Error) == Answer::No) return;

    // Built before the try so the error log can quote the full statement.
    const QString sqLSorgu = createDatabaseStatement(request);
    QString logText;
    try {
        // Runs against master, since the database being created does not exist yet.
        ADOCommand1->SetConnectionString(fnk_ConnStr(QStringLiteral("master")));
        ADOCommand1->SetCommandText(sqLSorgu);
        ADOCommand1->Execute();
        // Set only once Execute has returned without an error.
        logText = QStringLiteral("İŞLEM BAŞARIYLA TAMAMLANDI!");
    } catch (const std::exception& e) {
        logText =
            QStringLiteral("DBCreate ERROR \n") + errorText(e) + u'\n' + sqLSorgu + QStringLiteral("\n-----------");
    }
    appendLog(logText);
    // The same text goes to the log and the message box.
    services().showMessage(logText);
}

void TfrmBaglantiAyar::btnSQL_iliskilendirClick() {
    if (nameRefused(edt_DatabaseName->text())) return;
    // A cancelled file dialog gives an empty path and stops before any connection string is built
    // or logged.
    const QString SQLFileDir = services().chooseFileToOpen(QString(), QString(), QString());
    if (SQLFileDir.isEmpty()) {
        services().showMessage(QStringLiteral("İşlem İptal Edildi!"));
        return;
    }
    const QString SQLConnString = fnk_ConnStr(QStringLiteral("master"));
    const QString SQLSorgu = kavro::dbadmin::attachDatabaseStatement(edt_DatabaseName->text(), SQLFileDir);
    // The success text is set beforehand and replaced only if Execute throws.
    QString logText = QStringLiteral("VERİ TABANI İLİŞKİLENDİRİLDİ : ") + SQLSorgu;
    try {
        ADOCommand1->SetConnectionString(SQLConnString);
        ADOCommand1->SetCommandText(SQLSorgu);
        ADOCommand1->Execute();
    } catch (const std::exception& e) {
        // On failure the log shows just the error, not the statement.
        logText = QStringLiteral("Hata :") + errorText(e);
    }
    appendLog(logText);
    // A separator closes each attach attempt in the log.
    appendLog(QStringLiteral("------------------------"));
}

void TfrmBaglantiAyar::cxButton2Click() {
    if (nameRefused(edt_DatabaseName->text())) return;
    const QString question =
        QStringLiteral("DB ÇIKARMA İŞLEMİ VERİLERİNİZİ SİLER\nBunu Yapmak İstediğinize eminmisiniz.");
    // The same question is asked twice; No to either answer stops the drop.
    if (services().confirm(question, Icon::Error) == Answer::No) return;
    if (services().confirm(question, Icon::Error) == Answer::No) return;
    const QString sqLSorgu = kavro::dbadmin::dropDatabaseStatement(edt_DatabaseName->text());
    try {
        // An empty database name is passed here, where create and attach pass "master".
        ADOCommand1->SetConnectionString(fnk_ConnStr(QString()));
        ADOCommand1->SetCommandText(sqLSorgu);
        ADOCommand1->Execute();
    } catch (const std::exception& e) {
        // A failure is shown only in a message box and not logged; a success shows nothing.
        services().showMessage(errorText(e));
    }
}
