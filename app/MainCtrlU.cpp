#include "app/MainCtrlU.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

#include "platform/ui/GeneralError.h"
#include "widgets/ScreenCentre.h"
#include "app/LoginCtrlPanelU.h"
#include "app/skin/SkinFile.h"
#include "state/SharedState.h"
#include "state/Workspace.h"
#include "widgets/DataSource.h"
#include "widgets/LookupBox.h"
#include "widgets/PropertyGrid.h"
#include "dbadmin/BaglantiAyarU.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "platform/data/DataError.h"
#include "settings/DataConnection.h"
#include "settings/OpenFailure.h"
#include "settings/SettingsConnection.h"
#include "settings/SettingsLoad.h"
#include "sqlhelpers/FonkDBU.h"
#include "sqlhelpers/frmFonkDB.h"

TfrmMainKontrol* frmMainKontrol = nullptr;

namespace {

const QString kSkinFileName = QStringLiteral("cxskin-default.skinres");

// A hidden button whose click runs `operation` under the general error display.
QPushButton* hiddenButton(const QString& name, QWidget* parent, std::function<void()> operation) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setVisible(false);
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, button,
                     [operation = std::move(operation)] { kavro::ui::runHandler(operation); });
    return button;
}

QIcon trayPicture() {
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(29, 78, 137));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(1, 1, 30, 30, 7, 7);
    painter.setPen(Qt::white);
    QFont font("DejaVu Sans", 16, QFont::Bold);
    painter.setFont(font);
    painter.drawText(picture.rect(), Qt::AlignCenter, "K");
    return QIcon(picture);
}

TADOQuery* namedQuery(const QString& name, const QString& sql, QObject* owner) {
    auto* query = new TADOQuery(owner);
    query->setObjectName(name);
    query->SQL().SetText(sql);
    return query;
}

// Opens `query` through the helper module. fnkAdoAktif keeps a failure's
// reason to itself; a second open hands it over, and the error then names the
// data file (or the server and database) and the reason (the log and the
// message box show it).
void openOnDataFile(TADOQuery& query, const QString& leadIn) {
    if (FonkDB->fnkAdoAktif(&query)) return;
    try {
        query.Open();
    } catch (const EDatabaseError& e) {
        kavro::settings::throwOpenFailure(leadIn, kavro::settings::dataConnectionTarget(), e);
    }
}

void addField(TADOQuery* query, const QString& name, TFieldType type, int size) {
    TFieldDef def;
    def.Name = name;
    def.DataType = type;
    def.Size = size;
    def.ReadOnly = type == ftAutoInc;
    query->AddField(def);
}

}  // namespace

TfrmMainKontrol::TfrmMainKontrol(const QString& executablePath, QWidget* parent)
    : QMainWindow(parent), executablePath_(executablePath) {
    endProgram = [](int code) { QCoreApplication::exit(code); };
    buildComponents();
    declareQueryFields();
    kavro::ui::runHandler([this] { FormCreate(); });
}

TfrmMainKontrol::~TfrmMainKontrol() {
    if (frmMainKontrol == this) frmMainKontrol = nullptr;
}

void TfrmMainKontrol::buildComponents() {
    setObjectName("frmMainKontrol");
    setWindowTitle("Tamberon Kavro Kontrol Paneli");
    setFont(QFont("Tahoma", 8));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    resize(720, 446);
    kavro::widgets::centreOnScreen(this);

    btnmnu_dbislemler = new QPushButton(QString::fromUtf8("Veri Tabanı İşlemleri"), client);
    btnmnu_dbislemler->setObjectName("btnmnu_dbislemler");
    btnmnu_dbislemler->setGeometry(8, 8, 289, 46);
    connect(btnmnu_dbislemler, &QPushButton::clicked, this,
            [this] { kavro::ui::runHandler([this] { btnmnu_dbislemlerClick(); }); });

    cxGroupBox1 = new QGroupBox(QString::fromUtf8("İşlem Yapılacak Şirket"), client);
    cxGroupBox1->setObjectName("cxGroupBox1");
    cxGroupBox1->setGeometry(305, 8, 407, 158);

    const QString labelStyle = "font-family: Tahoma; font-weight: bold; color: maroon;";
    QFont boxFont("Trebuchet MS");
    boxFont.setBold(true);
    boxFont.setPixelSize(19);

    cxLabel4 = new QLabel(QString::fromUtf8("Şirket :"), cxGroupBox1);
    cxLabel4->setObjectName("cxLabel4");
    cxLabel4->setStyleSheet(labelStyle);
    cxLabel4->setGeometry(12, 30, 70, 28);
    cb_SirketSec = new LookupBox(cxGroupBox1);
    cb_SirketSec->setObjectName("cb_SirketSec");
    cb_SirketSec->setFont(boxFont);
    cb_SirketSec->setGeometry(86, 28, 234, 32);

    cxLabel5 = new QLabel(QString::fromUtf8("Dönem  :"), cxGroupBox1);
    cxLabel5->setObjectName("cxLabel5");
    cxLabel5->setStyleSheet(labelStyle);
    cxLabel5->setGeometry(12, 68, 70, 28);
    cb_DonemSec = new LookupBox(cxGroupBox1);
    cb_DonemSec->setObjectName("cb_DonemSec");
    cb_DonemSec->setFont(boxFont);
    cb_DonemSec->setGeometry(86, 66, 125, 32);

    btnSirketSecimUygula = new QPushButton(QString::fromUtf8("Seçimi Uygula"), cxGroupBox1);
    btnSirketSecimUygula->setObjectName("btnSirketSecimUygula");
    btnSirketSecimUygula->setGeometry(12, 110, 287, 38);
    connect(btnSirketSecimUygula, &QPushButton::clicked, this,
            [this] { kavro::ui::runHandler([this] { btnSirketSecimUygulaClick(); }); });

    btnAcSirket = hiddenButton("btnAcSirket", cxGroupBox1, [this] { btnAcSirketClick(); });
    btnAcSirketDonem = hiddenButton("btnAcSirketDonem", cxGroupBox1, [this] { btnAcSirketDonemClick(); });

    cxVerticalGrid1 = new kavro::widgets::PropertyGrid(client);
    cxVerticalGrid1->setObjectName("cxVerticalGrid1");
    cxVerticalGrid1->setGeometry(305, 174, 407, 264);
    cxVerticalGrid1->setHeaderWidth(151);
    cxVerticalGrid1->addCategory("DB Konfigirasyon");
    insp_TableAdi = cxVerticalGrid1->addRow("insp_TableAdi", QString::fromUtf8("Tablo Adı"), "0");
    insp_TableAdiMain = cxVerticalGrid1->addRow("insp_TableAdiMain", QString::fromUtf8("Tablo Kökü"), "0");
    insp_baglantiTuru = cxVerticalGrid1->addRow("insp_baglantiTuru", QString::fromUtf8("Bağlantı Türü"), "0");

    btnLoad_DevExp_Skin = hiddenButton("btnLoad_DevExp_Skin", client, [this] { btnLoad_DevExp_SkinClick(); });
    btnBaglantiAyarYukle = hiddenButton("btnBaglantiAyarYukle", client, [this] { btnBaglantiAyarYukleClick(); });
    btnAyarYukle_insp = hiddenButton("btnAyarYukle_insp", client, [this] { btnAyarYukle_inspClick(); });

    setTabOrder(btnmnu_dbislemler, cb_DonemSec);
    setTabOrder(cb_DonemSec, cb_SirketSec);
    setTabOrder(cb_SirketSec, btnSirketSecimUygula);
    setTabOrder(btnSirketSecimUygula, cxVerticalGrid1);

    dxSkinController1 = new TSkinController(this);
    dxSkinController1->setObjectName("dxSkinController1");

    Bagla_MyConnect = new TADOConnection(this);
    Bagla_MyConnect->setObjectName("Bagla_MyConnect");
    Bagla_MyConnect->SetLoginPrompt(false);
    Bagla_MyConnect->SetMode(cmShareDenyNone);

    adoBaglantiAyar = namedQuery("adoBaglantiAyar", "Select * from BaglantiAyar", this);
    DSBaglantiAyar = new TDataSource("DSBaglantiAyar", adoBaglantiAyar, this);
    ADOSirket = namedQuery("ADOSirket", "Select * from fr_SirketKarti", this);
    DSSirket = new TDataSource("DSSirket", ADOSirket, this);
    adoDonemList = namedQuery("adoDonemList", "Select * from CalismaYili", this);
    dsDonemList = new TDataSource("dsDonemList", adoDonemList, this);

    cb_SirketSec->setListSource(ADOSirket, "SirketAdi");
    cb_DonemSec->setListSource(adoDonemList, "DonemKodu");
    cb_SirketSec->OnChange = [this] { cb_SirketSecChange(); };
    cb_SirketSec->OnKeyPress = [this](QChar& key) { cb_SirketSecKeyPress(key); };
    cb_DonemSec->OnKeyPress = [this](QChar& key) { cb_SirketSecKeyPress(key); };

    popmnu_tray = new QMenu(this);
    popmnu_tray->setObjectName("popmnu_tray");
    ProgramKapat1 = popmnu_tray->addAction(QString::fromUtf8("Programı Kapat"));
    ProgramKapat1->setObjectName("ProgramKapat1");
    connect(ProgramKapat1, &QAction::triggered, this, &TfrmMainKontrol::ProgramKapat1Click);

    TrayIcon1 = new QSystemTrayIcon(trayPicture(), this);
    TrayIcon1->setObjectName("TrayIcon1");
    TrayIcon1->setToolTip("Tamberon Kavro Kontrol Paneli");
    TrayIcon1->setContextMenu(popmnu_tray);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            kavro::ui::runHandler([this] { TrayIcon1Click(); });
        }
    });
    TrayIcon1->show();
}

void TfrmMainKontrol::declareQueryFields() {
    kavro::settings::declareSettingsFields(*adoBaglantiAyar);
    addField(ADOSirket, "SirketID", ftAutoInc, 0);
    addField(ADOSirket, "SirketAdi", ftWideString, 225);
    addField(ADOSirket, "Varsayilan", ftBoolean, 0);
    addField(adoDonemList, "DonemID", ftAutoInc, 0);
    addField(adoDonemList, "BagliSirketID", ftInteger, 0);
    addField(adoDonemList, "Varsayilan", ftBoolean, 0);
    addField(adoDonemList, "DonemKodu", ftString, 20);
}

void TfrmMainKontrol::attachQueries() {
    ADOSirket->SetConnection(Bagla_MyConnect);
    adoDonemList->SetConnection(Bagla_MyConnect);
}

void TfrmMainKontrol::FormCreate() {
    my_userInfo.isLogin = false;
    if (executablePath_.isEmpty()) {
        setupWorkspaceFolders();
    } else {
        setupWorkspaceFolders(executablePath_);
    }
    myConnInfo.dbFileName = "kavroData.fdb";
    config_ =
        kavro::config::loadPanelConfig((my_aktifDizin.dir_appdata + kavro::config::kPanelConfigFileName).toStdString());
    myConnInfo.dbFilePassword = QString::fromStdString(config_.dataFilePassword);
    btnLoad_DevExp_SkinClick();
    attachQueries();
}

void TfrmMainKontrol::btnLoad_DevExp_SkinClick() {
    // A readable file without the skin loads nothing, and the switch to the
    // user skin happens all the same.
    const std::optional<QString> sheet = kavro::skin::loadSkin(my_aktifDizin.dir_Skin + kSkinFileName, "frm_cxSkin");
    dxSkinController1->NativeStyle = false;
    dxSkinController1->SkinName = "UserSkin";
    if (sheet) qApp->setStyleSheet(*sheet);
}

void TfrmMainKontrol::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TfrmMainKontrol::FormShow() {
    const bool atStart = startingUp_;
    startingUp_ = false;
    const bool connected = kavro::ui::runHandler([this] {
        btnBaglantiAyarYukleClick();
        fnk_BaglaDB();
        attachQueries();
    });
    if (!connected) {
        if (atStart) endProgram(kavro::app::kStartFailedExitCode);
        return;
    }
    if (frmLogin) frmLogin->exec();
    if (!my_userInfo.isLogin) {
        endProgram(0);
        return;
    }
    kavro::ui::runHandler([this] {
        btnAcSirketClick();
        btnSirketSecimUygulaClick();
        btnAyarYukle_inspClick();
    });
}

QString TfrmMainKontrol::fnk_connstrAyardb() const {
    return settingsConnectionString(my_aktifDizin.dir_veri, QString::fromStdString(config_.settingsFilePassword));
}

void TfrmMainKontrol::btnBaglantiAyarYukleClick() {
    if (config_.settingsFilePassword.empty()) {
        throw kavro::config::ConfigError("the panel configuration in " + my_aktifDizin.dir_appdata.toStdString() +
                                         " could not be read; the settings file cannot be opened");
    }
    kavro::settings::loadSavedSettings(*adoBaglantiAyar, *FonkDB, fnk_connstrAyardb(),
                                       QString::fromStdString(config_.dataFilePassword));
}

void TfrmMainKontrol::fnk_BaglaDB() {
    kavro::settings::openDataConnection(*Bagla_MyConnect);
}

void TfrmMainKontrol::releaseDataConnection() {
    releasedCompany_.reset();
    releasedPeriod_.reset();
    if (ADOSirket->Active() && !ADOSirket->IsEmpty())
        releasedCompany_ = ADOSirket->FieldByName("SirketID")->AsInteger();
    if (adoDonemList->Active() && !adoDonemList->IsEmpty())
        releasedPeriod_ = adoDonemList->FieldByName("DonemID")->AsInteger();
    Bagla_MyConnect->Close();
}

void TfrmMainKontrol::restoreDataConnection() {
    fnk_BaglaDB();
    attachQueries();
    if (!releasedCompany_) return;
    btnAcSirketClick();
    if (ADOSirket->Locate("SirketID", *releasedCompany_)) {
        cb_SirketSec->setDisplayText(ADOSirket->FieldByName("SirketAdi")->AsString());
        btnAcSirketDonemClick();
    }
    if (releasedPeriod_ && adoDonemList->Locate("DonemID", *releasedPeriod_))
        cb_DonemSec->setDisplayText(adoDonemList->FieldByName("DonemKodu")->AsString());
}

void TfrmMainKontrol::reloadPanelConfig() {
    config_ =
        kavro::config::loadPanelConfig((my_aktifDizin.dir_appdata + kavro::config::kPanelConfigFileName).toStdString());
}

void TfrmMainKontrol::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
}

void TfrmMainKontrol::TrayIcon1Click() {
    if (!isVisible()) show();
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void TfrmMainKontrol::ProgramKapat1Click() {
    endProgram(0);
}

void TfrmMainKontrol::btnmnu_dbislemlerClick() {
    if (frmBaglantiAyar) frmBaglantiAyar->exec();
}

void TfrmMainKontrol::btnAcSirketClick() {
    ADOSirket->SQL().Clear();
    ADOSirket->SQL().Add("Select ");
    ADOSirket->SQL().Add(fnkAdoFieldList(ADOSirket));
    ADOSirket->SQL().Add("  FROM " + SQLTabloAdi_Main + "SirketKarti ");
    ADOSirket->SQL().Add("Where Silindi=False ");
    openOnDataFile(*ADOSirket, QStringLiteral("Şirket listesi okunamadı"));
    ADOSirket->Locate("Varsayilan", true, loCaseInsensitive | loPartialKey);
    cb_SirketSec->setDisplayText(ADOSirket->FieldByName("SirketAdi")->AsString());
    btnAcSirketDonemClick();
}

void TfrmMainKontrol::btnAcSirketDonemClick() {
    const int companyId = ADOSirket->FieldByName("SirketID")->AsInteger();
    adoDonemList->SQL().Clear();
    adoDonemList->SQL().Add("Select ");
    adoDonemList->SQL().Add(fnkAdoFieldList(adoDonemList));
    adoDonemList->SQL().Add("  FROM " + SQLTabloAdi_Main + "SirketDonem ");
    adoDonemList->SQL().Add("Where Silindi=False and BagliSirketID=" + QString::number(companyId));
    openOnDataFile(*adoDonemList, QStringLiteral("Dönem listesi okunamadı"));
    adoDonemList->Last();
    cb_DonemSec->setDisplayText(adoDonemList->FieldByName("DonemKodu")->AsString());
}

void TfrmMainKontrol::btnSirketSecimUygulaClick() {
    const QString companyId = QString::number(ADOSirket->FieldByName("SirketID")->AsInteger());
    const QString periodId = QString::number(adoDonemList->FieldByName("DonemID")->AsInteger());
    myConnInfo.tabloAdi_SirketId = companyId;
    myConnInfo.tabloAdi_DonemId = periodId;
    myConnInfo.tabloAdi_SirketDonem = myConnInfo.tabloAdi_Main + companyId + "_" + periodId + "_";
    SQLTabloAdi = myConnInfo.tabloAdi_SirketDonem;
}

void TfrmMainKontrol::btnAyarYukle_inspClick() {
    insp_TableAdi->setValue(SQLTabloAdi);
    insp_TableAdiMain->setValue(SQLTabloAdi_Main);
    insp_baglantiTuru->setValue(myConnInfo.Db_Type);
}

void TfrmMainKontrol::cb_SirketSecChange() {
    btnAcSirketDonemClick();
}

void TfrmMainKontrol::cb_SirketSecKeyPress(QChar& key) {
    if (key == QChar(13)) {
        key = QChar(0);
        focusNextChild();
    }
}
