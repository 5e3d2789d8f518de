// The control-panel window `frmMainKontrol`, the program's main window.
//
// It owns the one data connection (Bagla_MyConnect), the settings query and
// the company and period queries, the tray icon with its menu, and the
// configuration grid. Creation (FormCreate) sets up the workspace folders,
// reads the panel configuration, loads the skin and attaches the queries.
// Every time the window goes from hidden to shown it runs the show sequence:
// settings load, data connection, login gate, company and period choice,
// apply, grid. Closing only hides the window; "Programı Kapat" in the tray
// menu ends the program.
//
// Errors no handler catches are shown in a message box and end only the
// handler they came from. One departure: when the settings load, the data
// connection or the re-attachment fails at start, the panel would otherwise
// come up usable without a login, so it reports the error and ends with
// exit code kStartFailedExitCode instead.
//
// Hidden buttons are real hidden QPushButtons; clicking one runs the
// operation named after it.
#pragma once

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <functional>
#include <optional>
#include <memory>

#include "config/PanelConfig.h"

class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QPushButton;
class LookupBox;
namespace kavro::widgets {
class PropertyGrid;
class PropertyRow;
}  // namespace kavro::widgets
class TADOConnection;
class TADOQuery;
class TDataSource;

// The skin controller: the application-wide look. Its per-window question
// (skin the frame?) is always answered no: frames stay the window system's.
class TSkinController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool NativeStyle MEMBER NativeStyle)
    Q_PROPERTY(QString SkinName MEMBER SkinName)
public:
    using QObject::QObject;
    bool NativeStyle = true;
    QString SkinName;
};

namespace kavro::app {
// Exit code of a start whose settings load or data connection failed.
inline constexpr int kStartFailedExitCode = 1;
}  // namespace kavro::app

class TfrmMainKontrol : public QMainWindow {
    Q_OBJECT
public:
    // executablePath: where the workspace is (its folder); empty means the
    // running program's own path.
    explicit TfrmMainKontrol(const QString& executablePath = {}, QWidget* parent = nullptr);
    ~TfrmMainKontrol() override;

    // Components, named as the window names them.
    QPushButton* btnmnu_dbislemler;
    QGroupBox* cxGroupBox1;  // "İşlem Yapılacak Şirket"
    QLabel* cxLabel4;        // "Şirket :"
    LookupBox* cb_SirketSec;
    QLabel* cxLabel5;  // "Dönem  :"
    LookupBox* cb_DonemSec;
    QPushButton* btnSirketSecimUygula;
    kavro::widgets::PropertyGrid* cxVerticalGrid1;
    kavro::widgets::PropertyRow* insp_TableAdi;
    kavro::widgets::PropertyRow* insp_TableAdiMain;
    kavro::widgets::PropertyRow* insp_baglantiTuru;
    QPushButton* btnLoad_DevExp_Skin;
    QPushButton* btnBaglantiAyarYukle;
    QPushButton* btnAcSirket;
    QPushButton* btnAcSirketDonem;
    QPushButton* btnAyarYukle_insp;
    TSkinController* dxSkinController1;
    TADOConnection* Bagla_MyConnect;
    TADOQuery* adoBaglantiAyar;
    TDataSource* DSBaglantiAyar;
    TADOQuery* ADOSirket;
    TDataSource* DSSirket;
    TADOQuery* adoDonemList;
    TDataSource* dsDonemList;
    QSystemTrayIcon* TrayIcon1;
    QMenu* popmnu_tray;
    QAction* ProgramKapat1;  // "Programı Kapat"

    // How the program ends (QCoreApplication::exit by default). Tests replace it.
    std::function<void(int exitCode)> endProgram;

    // The panel configuration read at creation (empty when it could not be read).
    const kavro::config::PanelConfig& panelConfig() const { return config_; }

    // Operations of the window.
    void FormCreate();
    void FormShow();
    QString fnk_connstrAyardb() const;
    void fnk_BaglaDB();
    void TrayIcon1Click();

    // Around maintenance that replaces the data file: closes the data
    // connection, then opens it again and selects the company and period
    // that were current in the lists.
    void releaseDataConnection();
    void restoreDataConnection();
    // Reads the panel configuration again, so a changed administrator
    // password is the one the next login checks.
    void reloadPanelConfig();

public slots:
    void ProgramKapat1Click();
    void btnmnu_dbislemlerClick();
    void btnLoad_DevExp_SkinClick();
    void btnBaglantiAyarYukleClick();
    void btnAcSirketClick();
    void btnAcSirketDonemClick();
    void btnSirketSecimUygulaClick();
    void btnAyarYukle_inspClick();
    void cb_SirketSecChange();
    void cb_SirketSecKeyPress(QChar& key);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildComponents();
    void declareQueryFields();
    void attachQueries();
    bool startingUp_ = true;
    std::optional<int> releasedCompany_;
    std::optional<int> releasedPeriod_;
    bool ended_ = false;
    QString executablePath_;
    kavro::config::PanelConfig config_;
};

extern TfrmMainKontrol* frmMainKontrol;
