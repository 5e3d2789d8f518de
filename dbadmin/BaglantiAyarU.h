// The database administration window `frmBaglantiAyar` ("BAĞLANTI
// AYARLARI"): the editor of the saved connection settings (the first row of
// the settings table BaglantiAyar) and the server tools: connection string
// and test and the database list for SQL Server and MySQL, the server list,
// create, attach and drop for SQL Server.
//
// The program creates it once and shows it modally from the control panel's
// "Veri Tabanı İşlemleri". Every showing reloads the nine settings fields from
// the table (inserting a first row from the fields when the table is empty)
// and brings the first page to the front; both save buttons write the fields
// back, confirm, and dump the log memo to `_update.file` in the executable's
// folder (UTF-8). Everything else (the log, the lists, the create and attach
// fields) keeps its value between showings. The window never touches the
// shared state of the run other than reading the executable's folder.
//
// Secrets: the SQL Server password is never shown in the log memo, in the
// dump or in the settings grid; the log carries connection strings with the
// password masked. The real password only reaches the provider.
//
// Maintenance (beyond the settings editor): the integrity check of the
// settings file, the data file and the SQL Server database; the data file's
// description and its compaction; statements typed by the administrator; the
// administrator's password; the Access fields of the settings row back to a
// new workspace's values; the SQL Server fields cleared; the files of the
// named SQL Server database. Each action works on the files, the row and the
// server the window names and never on the shared state records; every one
// that changes something asks first, shows the wait cursor, logs what it did
// into the log memo and reports failures in a message box.
//
// Every component is a Qt object named as the window names it. Buttons run
// their handlers under the window's error display (a message box with the
// error's text); the public handler functions themselves let errors out.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dbadmin/MaintenanceTargets.h"
#include "dbadmin/ServerDiscovery.h"
#include "dbadmin/SettingsRow.h"
#include "dbadmin/SqlServerConnection.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;
namespace kavro::dbadmin {
class SettingsGridModel;
}  // namespace kavro::dbadmin
namespace kavro::widgets {
class RadioGroup;
}  // namespace kavro::widgets
class TADOCommand;
class TADOConnection;
class TADOQuery;

class TfrmBaglantiAyar : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBaglantiAyar(QWidget* parent = nullptr);
    ~TfrmBaglantiAyar() override;

    // Where the settings file is: a function answering the settings-file
    // connection string (the control panel's fnk_connstrAyardb).
    void setSettingsConnection(std::function<QString()> connectionString);
    // Where server discovery asks and how long it waits. Until set, discovery
    // sends nothing and finds nothing.
    void setDiscovery(std::vector<std::string> targets, int timeoutMs);
    // The files the maintenance actions work on, asked for at each action.
    void setMaintenanceTargets(std::function<kavro::dbadmin::MaintenanceTargets()> targets);
    // Called around a compaction of the data file to close and reopen this
    // program's own connections to it.
    void setDataFileHandles(std::function<void()> release, std::function<void()> restore);
    // Called after the administrator's password has changed in the
    // configuration file.
    void setAdminPasswordChanged(std::function<void()> changed);

    // Pages.
    QTabWidget* PageControl;
    QWidget* tab_Yapilandir;
    QWidget* tab_SQLAyar;
    QWidget* cxTabSheet1;  // "Access Ayarları"
    QWidget* tbExtra;
    QWidget* tab_log;
    QWidget* cxTabSheet2;  // " VERİ KONTROLÜ "

    // "Ayar Yapılandır".
    kavro::widgets::RadioGroup* rdDB_Tipi;
    QLineEdit* edtBa_TabloOnEki;
    QPushButton* cxButton1;  // "BAĞLANTI AYARLARINI KAYDET"
    QPushButton* btnBaglantiAyarYukle;

    // "SQL Ayarları": connection settings.
    QComboBox* EdtServerName;
    QPushButton* btnSQLServerList;
    QButtonGroup* grpKullaniciBilgisi;
    QRadioButton* rbTrustedConnection;
    QRadioButton* rbLoginInfo;
    QCheckBox* CBInternetSQLAcik;
    QLineEdit* EdtUserID;
    QLineEdit* EdtPassword;
    QComboBox* cboDatabases;
    QPushButton* btnSQLDatabaseList;
    QPushButton* btn_sqlAyarKaydet;
    QPushButton* btnBaglantiTest;
    QPushButton* cxButton4;  // "Sıfırla"

    // "SQL Ayarları": create, attach, drop.
    QLineEdit* edt_DatabaseName;
    QLineEdit* edt_create_filedir;
    QPushButton* edt_create_dirButton;
    QSpinBox* edt_create_dbsize;
    QSpinBox* edt_create_dbLogsize;
    QSpinBox* edt_create_max_dbsize;
    QSpinBox* edt_create_max_dbLogsize;
    QPushButton* cxButton3;  // "DATABASE OLUŞTUR"
    QPushButton* btnSQL_iliskilendir;
    QPushButton* cxButton2;  // "DB ÇIKAR"
    QPushButton* btnBilgileriGuncelle;
    QTableWidget* grdDatabaseBilgi;
    QPushButton* btnVeriAktar;  // "VERİLERİ SQL SERVER'A AKTAR"

    // "Access Ayarları".
    QLineEdit* edtAccDBYolu;
    QPushButton* btnAccDBYoluSec;
    QPushButton* btnAccDBYoluKaydet;
    QPushButton* btnAccessBilgi;
    QTableWidget* grdAccessBilgi;
    QPushButton* btnSikistirOnar;

    // "EXTRA".
    QPushButton* btnYoneticiSifreSifirla;
    QPushButton* btnAccessAyarSifirla;
    QPlainTextEdit* mmSqlDbQuery;
    QPushButton* btnSqlDbQueryCalistir;
    QTableWidget* grdSqlDbQuery;

    // " VERİ KONTROLÜ ".
    QPushButton* btnVeriTabaniKontrol;
    QPlainTextEdit* mmVeriKontrol;

    // "İŞLEMLER ".
    QPlainTextEdit* mmLogText;
    QTableView* DBGrid1;  // the saved settings row

    // Data components.
    TADOConnection* ADOConnection1;  // the SQL Server connection test
    TADOCommand* ADOCommand1;        // statements on SQL Server
    TADOQuery* adoBaglantiAyar;
    kavro::dbadmin::SettingsGridModel* DSBaglantiAyar;

    // Operations of the window. Each raises what it does not handle itself.
    void FormShow();
    void btnBaglantiAyarYukleClick();
    void rdDB_TipiPropertiesChange();
    void btn_sqlAyarKaydetClick();

    // The connection string for database DBName of the server the fields
    // name, for the chosen kind (MySQL for "mySQL", SQL Server otherwise);
    // logs its masked form.
    QString fnk_ConnStr(const QString& DBName);
    void btnBaglantiTestClick();
    bool fnk_SQLConnTest();

    void btnSQLServerListClick();
    void btnSQLDatabaseListClick();
    void DatabasesOnServer(QStringList& Databases, const QString& ServerName);

    void edt_create_dirPropertiesButtonClick();
    void cxButton3Click();  // "DATABASE OLUŞTUR"
    void btnSQL_iliskilendirClick();
    void cxButton2Click();  // "DB ÇIKAR"
    void cxButton4Click();  // "Sıfırla"
    void btnBilgileriGuncelleClick();
    // Copies the Access data file's tables into the database named in
    // edt_DatabaseName on the window's server (servers/Transfer.h).
    void btnVeriAktarClick();

    void btnAccDBYoluSecClick();
    void btnAccDBYoluKaydetClick();
    void btnAccessBilgiClick();
    void btnSikistirOnarClick();

    void btnSqlDbQueryCalistirClick();
    void btnYoneticiSifreSifirlaClick();
    void btnAccessAyarSifirlaClick();

    // Starts the integrity check off the user-interface thread; its lines
    // reach mmVeriKontrol as each file's check ends.
    void btnVeriTabaniKontrolClick();
    bool databaseCheckRunning() const { return checkThread_.joinable() && !checkDone_; }

    // The lines of the log memo.
    QStringList logLines() const;

signals:
    void databaseCheckFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildComponents();
    QWidget* buildSettingsPage();
    QWidget* buildSqlPage();
    QWidget* buildDatabaseInfoPanel(QWidget* page);
    QWidget* buildAccessPage();
    QWidget* buildExtraPage();
    QWidget* buildLogPage();
    QWidget* buildCheckPage();
    void connectHandlers();

    void appendLog(const QString& text);
    kavro::dbadmin::SqlConnectionFields connectionFields() const;
    kavro::dbadmin::SettingsValues valuesFromControls() const;
    void showValues(const kavro::dbadmin::SettingsValues& values);
    void setRadioChecked(QRadioButton* button, bool checked);
    kavro::dbadmin::MaintenanceTargets maintenanceTargets() const;
    QString accessDataFile() const;
    bool mySqlChosen() const;
    // The database a connection to the server as a whole names: "master" on
    // SQL Server, none on MySQL.
    QString serverWideDatabase() const;
    void checkFinished(const QStringList& summaries);

    std::function<QString()> settingsConnection_;
    kavro::dbadmin::DiscoverySettings discovery_;
    std::function<kavro::dbadmin::MaintenanceTargets()> targets_;
    std::function<void()> releaseDataFile_;
    std::function<void()> restoreDataFile_;
    std::function<void()> adminPasswordChanged_;
    std::thread checkThread_;
    bool checkDone_ = true;
};

extern TfrmBaglantiAyar* frmBaglantiAyar;
