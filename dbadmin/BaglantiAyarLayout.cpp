// The components of the administration window: six pages in a page control,
// every named control with its caption and its value at creation, and the
// wiring of the buttons to their handlers.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>

#include "dbadmin/BaglantiAyarU.h"
#include "platform/ui/GeneralError.h"
#include "widgets/GradientHeader.h"
#include "widgets/PasswordEdit.h"
#include "widgets/RadioGroup.h"
#include "dbadmin/SettingsGridModel.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "settings/SettingsLoad.h"

using kavro::widgets::GradientHeader;
using kavro::widgets::RadioGroup;

namespace {

// Gives the object its Qt object name and returns the same pointer, so a control is created, named
// and stored in one expression. The object names are what QObject::findChild matches.
template <typename T>
T* named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}

// The caption is the shown text and the name is the object name. The two can differ, e.g.
// "cxButton1" shows "BAĞLANTI AYARLARINI KAYDET".
QPushButton* button(const QString& name, const QString& caption, QWidget* parent) {
    return named(new QPushButton(caption, parent), name);
}

// text is the value at creation, e.g. "sa" for EdtUserID or an empty string for EdtPassword.
QLineEdit* edit(const QString& name, const QString& text, QWidget* parent) {
    return named(new QLineEdit(text, parent), name);
}

// An integer spin edit without bounds.
QSpinBox* spinEdit(const QString& name, int value, QWidget* parent) {
    auto* spin = named(new QSpinBox(parent), name);
    // Replaces QSpinBox's default range of 0 to 99, so a value such as 250 is kept as typed rather
    // than clamped to 99.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setValue(value);
    spin->setMaximumWidth(64);  // the unbounded range would otherwise set a wide minimum
    return spin;
}

QComboBox* editableList(const QString& name, QWidget* parent) {
    auto* combo = named(new QComboBox(parent), name);
    // The list is editable so a server or database missing from it can be typed in. NoInsert keeps
    // typed text out of the items, so the list holds only entries added by code.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

// The band over the SQL Server page. Its caption stands half the width of a
// bold "x" further in than the login dialog's, where this window has always
// shown it.
GradientHeader* headerBand(const QString& text, QWidget* parent) {
    // Unlike the other helpers, this one fixes the object name itself, lblSqlBaslik. The gradient
    // runs between two blues given as RGB values.
    auto* band =
        named(new GradientHeader(text, QColor(0x1d, 0x4e, 0x89), QColor(0x8f, 0xb3, 0xde), parent), "lblSqlBaslik");
    // Keeps the band at least 26 pixels tall whatever the font.
    band->setMinimumHeight(26);
    QFont bold = band->font();
    bold.setBold(true);
    // The margin comes from integer division: a bold "x" 7 pixels wide gives a left margin of 3
    // pixels.
    band->setContentsMargins(QFontMetrics(bold).horizontalAdvance(u'x') / 2, 0, 0, 0);
    return band;
}

// A read-only grid of texts with a header row.
QTableWidget* resultGrid(const QString& name, QWidget* parent) {
    auto* grid = named(new QTableWidget(parent), name);
    // With no edit trigger, cells change only through code such as fillGrid. The last column
    // stretches to fill the grid's width.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

}  // namespace

// The data components and DSBaglantiAyar are made before the pages, because buildLogPage hands
// DSBaglantiAyar to DBGrid1. connectHandlers runs last because it needs every button pointer that
// the page builders set.
void TfrmBaglantiAyar::buildComponents() {
    setObjectName("frmBaglantiAyar");
    setWindowTitle(QStringLiteral("BAĞLANTI AYARLARI"));
    // Children inherit this font unless given their own. buildSqlPage copies it to make its
    // 11-point edit.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(667, 499);

    // Each data component has the window as parent, so Qt deletes it together with the window.
    ADOConnection1 = named(new TADOConnection(this), "ADOConnection1");
    ADOCommand1 = named(new TADOCommand(this), "ADOCommand1");
    adoBaglantiAyar = named(new TADOQuery(this), "adoBaglantiAyar");
    adoBaglantiAyar->SQL().SetText("Select * from BaglantiAyar");
    // The query's fields are declared here, while it is built, before connectHandlers wires any
    // handler that could open it.
    kavro::settings::declareSettingsFields(*adoBaglantiAyar);
    DSBaglantiAyar = named(new kavro::dbadmin::SettingsGridModel(this), "DSBaglantiAyar");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = named(new QTabWidget(this), "PageControl");
    // The style sheet fixes every tab at 33 pixels high.
    PageControl->setStyleSheet("QTabBar::tab { height: 33px; }");
    layout->addWidget(PageControl);

    tab_Yapilandir = buildSettingsPage();
    tab_SQLAyar = buildSqlPage();
    cxTabSheet1 = buildAccessPage();
    tbExtra = buildExtraPage();
    tab_log = buildLogPage();
    cxTabSheet2 = buildCheckPage();
    // Tab indices follow this addTab order, from 0 for "Ayar Yapılandır" to 5 for " VERİ KONTROLÜ
    // ".
    PageControl->addTab(tab_Yapilandir, QStringLiteral("Ayar Yapılandır"));
    PageControl->addTab(tab_SQLAyar, QStringLiteral("SQL Ayarları"));
    PageControl->addTab(cxTabSheet1, QStringLiteral("Access Ayarları"));
    PageControl->addTab(tbExtra, QStringLiteral("EXTRA"));
    PageControl->addTab(tab_log, QStringLiteral("İŞLEMLER "));
    PageControl->addTab(cxTabSheet2, QStringLiteral(" VERİ KONTROLÜ "));

    connectHandlers();
}

QWidget* TfrmBaglantiAyar::buildSettingsPage() {
    auto* page = named(new QWidget(PageControl), "tab_Yapilandir");
    auto* layout = new QVBoxLayout(page);

    rdDB_Tipi = new RadioGroup("rdDB_Tipi", QStringLiteral("Veri Tabanı Türü "), page);
    const QStringList captions{QStringLiteral("Microsoft Data Access"), QStringLiteral("Microsoft SQL Databese"),
                               QStringLiteral("MySQL Database")};
    // Captions and databaseKindValues() are paired by index. The chosen item's value is what
    // rdDB_Tipi->value() returns and what the handlers compare with "msSQL", so that list must
    // hold at least three values.
    for (int i = 0; i < captions.size(); ++i) rdDB_Tipi->addItem(captions[i], kavro::dbadmin::databaseKindValues()[i]);
    // Index 0 makes "Microsoft Data Access" the kind shown at creation.
    rdDB_Tipi->setItemIndex(0);
    layout->addWidget(rdDB_Tipi);

    auto* other = named(new QGroupBox(QStringLiteral("Diğer Ayarlar"), page), "grpDigerAyarlar");
    auto* otherLayout = new QHBoxLayout(other);
    otherLayout->addWidget(new QLabel(QStringLiteral("Tablo Ön Eki :"), other));
    // "fr" is also the prefix that the EXTRA page's reset writes for a new workspace.
    edtBa_TabloOnEki = edit("edtBa_TabloOnEki", "fr", other);
    edtBa_TabloOnEki->setMaximumWidth(120);
    otherLayout->addWidget(edtBa_TabloOnEki);
    otherLayout->addStretch();
    layout->addWidget(other);

    // This button runs the same handler as btn_sqlAyarKaydet on the SQL page.
    cxButton1 = button("cxButton1", QStringLiteral("BAĞLANTI AYARLARINI KAYDET"), page);
    cxButton1->setMinimumHeight(40);
    layout->addWidget(cxButton1);
    // The button is hidden, has no layout and cannot take focus, so a user never reaches it. Its
    // handler, btnBaglantiAyarYukleClick, is still wired, and the maintenance actions call it
    // directly to open the settings row.
    btnBaglantiAyarYukle = button("btnBaglantiAyarYukle", "btnBaglantiAyarYukle", page);
    btnBaglantiAyarYukle->setVisible(false);
    btnBaglantiAyarYukle->setFocusPolicy(Qt::NoFocus);
    // The stretch keeps the controls at the top of the page.
    layout->addStretch();
    return page;
}

QWidget* TfrmBaglantiAyar::buildSqlPage() {
    auto* page = named(new QWidget(PageControl), "tab_SQLAyar");
    auto* layout = new QVBoxLayout(page);
    // There is no top margin, so the header band sits right under the tabs.
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(headerBand(QStringLiteral("Microsoft SQL Veritabanı İşlemleri"), page));
    auto* columns = new QHBoxLayout();
    layout->addLayout(columns);

    // Left: the connection settings.
    auto* connection = named(new QGroupBox(QStringLiteral("Bağlantı Ayarları"), page), "grpBaglantiAyarlari");
    // Grid rows: 0 caption, 1 server list and refresh, 2 user box, 3 caption, 4 database list and
    // refresh, 5 action buttons. Row 6 is an empty stretching row that keeps the others at the
    // top.
    auto* c = new QGridLayout(connection);
    auto* serverLabel = new QLabel(QStringLiteral("Sunucu İsmi (Listeden seçin veya elle girin)"), connection);
    serverLabel->setWordWrap(true);
    c->addWidget(serverLabel, 0, 0, 1, 2);
    EdtServerName = editableList("EdtServerName", connection);
    c->addWidget(EdtServerName, 1, 0);
    btnSQLServerList = button("btnSQLServerList", QStringLiteral("Yenile"), connection);
    c->addWidget(btnSQLServerList, 1, 1);

    auto* user = named(new QGroupBox(QStringLiteral("  Kullanıcı Bilgisi  "), connection), "grpKullaniciBilgisiKutusu");
    auto* u = new QFormLayout(user);
    rbTrustedConnection =
        named(new QRadioButton(QStringLiteral("Use Windows integrated security"), user), "rbTrustedConnection");
    rbLoginInfo = named(new QRadioButton(QStringLiteral("Use a specific user name and password"), user), "rbLoginInfo");
    // The group is owned by the window rather than by a widget. With both radio buttons in one
    // exclusive group, checking one unchecks the other, and checking rbTrustedConnection below
    // leaves exactly one checked from the start.
    grpKullaniciBilgisi = named(new QButtonGroup(this), "grpKullaniciBilgisi");
    grpKullaniciBilgisi->addButton(rbTrustedConnection);
    grpKullaniciBilgisi->addButton(rbLoginInfo);
    rbTrustedConnection->setChecked(true);
    CBInternetSQLAcik =
        named(new QCheckBox(QStringLiteral("İnternet Veri Tabanınına Bağlan"), user), "CBInternetSQLAcik");
    // "sa" is also the user name that cxButton4Click restores.
    EdtUserID = edit("EdtUserID", "sa", user);
    EdtPassword = edit("EdtPassword", QString(), user);
    kavro::widgets::showPasswordAsStars(EdtPassword);
    // Rows added without a label span the whole form width.
    u->addRow(rbTrustedConnection);
    u->addRow(rbLoginInfo);
    u->addRow(CBInternetSQLAcik);
    u->addRow(QStringLiteral("Kullanıcı adı"), EdtUserID);
    u->addRow(QStringLiteral("Şifre"), EdtPassword);
    c->addWidget(user, 2, 0, 1, 2);

    c->addWidget(new QLabel(QStringLiteral("Database İsmi"), connection), 3, 0, 1, 2);
    cboDatabases = editableList("cboDatabases", connection);
    c->addWidget(cboDatabases, 4, 0);
    btnSQLDatabaseList = button("btnSQLDatabaseList", QStringLiteral("Yenile"), connection);
    c->addWidget(btnSQLDatabaseList, 4, 1);

    auto* actions = new QHBoxLayout();
    btn_sqlAyarKaydet = button("btn_sqlAyarKaydet", QStringLiteral("Bağlantıyı Kaydet"), connection);
    btnBaglantiTest = button("btnBaglantiTest", QStringLiteral("Test Et"), connection);
    cxButton4 = button("cxButton4", QStringLiteral("Sıfırla"), connection);
    actions->addWidget(btn_sqlAyarKaydet);
    actions->addWidget(btnBaglantiTest);
    actions->addWidget(cxButton4);
    c->addLayout(actions, 5, 0, 1, 2);
    c->setRowStretch(6, 1);
    // The left column is a layout of its own so the database info panel can be appended under the
    // connection box at the end of the method.
    auto* left = new QVBoxLayout();
    left->addWidget(connection);
    columns->addLayout(left, 1);

    // Right: the database tools.
    auto* tools = new QVBoxLayout();
    // Both columns have stretch factor 1, so they share the page width equally.
    columns->addLayout(tools, 1);
    tools->addWidget(new QLabel(QStringLiteral("Database Name"), page));
    edt_DatabaseName = edit("edt_DatabaseName", "kavro_Data", page);
    // This is a copy of the window's 8-point Tahoma raised to 11 points, used only by the database
    // name edit.
    QFont large = font();
    large.setPointSize(11);
    edt_DatabaseName->setFont(large);
    tools->addWidget(edt_DatabaseName);

    auto* create = named(new QGroupBox(QStringLiteral("Database Oluştur"), page), "grpDatabaseOlustur");
    auto* g = new QGridLayout(create);
    g->addWidget(new QLabel(QStringLiteral("SQL Database Yolu"), create), 0, 0, 1, 3);
    edt_create_filedir = edit("edt_create_filedir", QStringLiteral("c:\\TamberonDB\\kavrodata.mdf"), create);
    edt_create_dirButton = button("edt_create_dirButton", QStringLiteral(" Dosya Seç"), create);
    g->addWidget(edt_create_filedir, 1, 0, 1, 2);
    g->addWidget(edt_create_dirButton, 1, 2);
    // The starting values are 25, 25, 50 and 50. Each spin box is unbounded and at most 64 pixels
    // wide.
    edt_create_dbsize = spinEdit("edt_create_dbsize", 25, create);
    edt_create_dbLogsize = spinEdit("edt_create_dbLogsize", 25, create);
    edt_create_max_dbsize = spinEdit("edt_create_max_dbsize", 50, create);
    edt_create_max_dbLogsize = spinEdit("edt_create_max_dbLogsize", 50, create);
    // The table places caption and spin box in rows 2 to 5. After the loop, row is 6, where the
    // create button spans all three columns.
    const std::pair<const char*, QSpinBox*> sizes[] = {{"dbFile Boyutu :", edt_create_dbsize},
                                                       {"Log Boyutu :", edt_create_dbLogsize},
                                                       {"Max Boyut :", edt_create_max_dbsize},
                                                       {"Log Max Boyutu :", edt_create_max_dbLogsize}};
    int row = 2;
    for (const auto& [caption, spin] : sizes) {
        // The captions are narrow UTF-8 literals, so they are read with fromUtf8.
        g->addWidget(new QLabel(QString::fromUtf8(caption), create), row, 0);
        g->addWidget(spin, row++, 1);
    }
    // Column 1 takes the spare width.
    g->setColumnStretch(1, 1);
    cxButton3 = button("cxButton3", QStringLiteral("DATABASE OLUŞTUR"), create);
    g->addWidget(cxButton3, row, 0, 1, 3);
    tools->addWidget(create);

    auto* attach = named(new QGroupBox(QStringLiteral("SQL Database İlişkilendir"), page), "grpDatabaseIliskilendir");
    auto* a = new QGridLayout(attach);
    btnSQL_iliskilendir = button("btnSQL_iliskilendir", QStringLiteral("DB İLİŞKİLENDİR"), attach);
    cxButton2 = button("cxButton2", QStringLiteral("DB ÇIKAR"), attach);
    a->addWidget(btnSQL_iliskilendir, 0, 0);
    a->addWidget(cxButton2, 0, 1);
    auto* note = new QLabel(QStringLiteral("ÖNEMLİ : DB yolunu değiştirmeniz verileri görememenize yol açar."), attach);
    note->setWordWrap(true);
    a->addWidget(note, 1, 0, 1, 2);
    tools->addWidget(attach);

    auto* transfer = named(new QGroupBox(QStringLiteral("Access Verilerini Aktar"), page), "grpVeriAktar");
    auto* t = new QVBoxLayout(transfer);
    btnVeriAktar = button("btnVeriAktar", QStringLiteral("VERİLERİ SQL SERVER'A AKTAR"), transfer);
    t->addWidget(btnVeriAktar);
    auto* transferNote = new QLabel(QStringLiteral("Veri dosyasının tabloları, ilişkileri ve satırları yukarıdaki "
                                                   "veri tabanına aktarılır ve geri okunarak doğrulanır."),
                                    transfer);
    transferNote->setWordWrap(true);
    t->addWidget(transferNote);
    tools->addWidget(transfer);

    // The panel is built last but placed in the left column, under the connection box.
    left->addWidget(buildDatabaseInfoPanel(page));
    tools->addStretch();
    return page;
}

// The grid has three fixed rows named by their vertical header labels. btnBilgileriGuncelleClick
// writes the logical name, data file and log file into rows 0, 1 and 2 by index, so both places
// must keep the same order.
QWidget* TfrmBaglantiAyar::buildDatabaseInfoPanel(QWidget* page) {
    auto* info = named(new QWidget(page), "pnlDatabaseBilgi");
    auto* i = new QHBoxLayout(info);
    i->setContentsMargins(0, 0, 0, 0);
    btnBilgileriGuncelle = button("btnBilgileriGuncelle", QStringLiteral("Bilgileri Güncelle"), info);
    grdDatabaseBilgi = named(new QTableWidget(3, 1, info), "grdDatabaseBilgi");
    grdDatabaseBilgi->setVerticalHeaderLabels({"Name", "FileDirDB", "FileDirLOG"});
    // With one column, the horizontal header is hidden and the column stretches to the full width.
    grdDatabaseBilgi->horizontalHeader()->setVisible(false);
    grdDatabaseBilgi->horizontalHeader()->setStretchLastSection(true);
    grdDatabaseBilgi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A maximum of 80 pixels keeps the three rows compact.
    grdDatabaseBilgi->setMaximumHeight(80);
    // Top alignment keeps the button level with the first row while the grid takes the rest of the
    // width.
    i->addWidget(btnBilgileriGuncelle, 0, Qt::AlignTop);
    i->addWidget(grdDatabaseBilgi, 1);
    return info;
}

QWidget* TfrmBaglantiAyar::buildAccessPage() {
    auto* page = named(new QWidget(PageControl), "cxTabSheet1");
    auto* layout = new QVBoxLayout(page);
    auto* file = named(new QGroupBox(QStringLiteral("Access Veri Dosyası"), page), "grpAccessDosya");
    auto* f = new QGridLayout(file);
    // The caption states the rule that accessDataFile applies: an empty or blank path means the
    // workspace's data file.
    f->addWidget(new QLabel(QStringLiteral("Dosya Yolu (boşsa çalışma alanının veri dosyası)"), file), 0, 0, 1, 3);
    edtAccDBYolu = edit("edtAccDBYolu", QString(), file);
    // At most 225 characters can be typed or set.
    edtAccDBYolu->setMaxLength(225);
    btnAccDBYoluSec = button("btnAccDBYoluSec", QStringLiteral(" Dosya Seç"), file);
    btnAccDBYoluKaydet = button("btnAccDBYoluKaydet", QStringLiteral("Yolu Kaydet"), file);
    f->addWidget(edtAccDBYolu, 1, 0);
    f->addWidget(btnAccDBYoluSec, 1, 1);
    f->addWidget(btnAccDBYoluKaydet, 1, 2);
    // Column 0 takes the spare width, so the path edit grows while the buttons keep their size.
    f->setColumnStretch(0, 1);
    layout->addWidget(file);

    btnAccessBilgi = button("btnAccessBilgi", QStringLiteral("Dosya Bilgilerini Göster"), page);
    layout->addWidget(btnAccessBilgi);
    grdAccessBilgi = resultGrid("grdAccessBilgi", page);
    // The grid starts with these two headers, and fillGrid sets them again each time it fills the
    // grid.
    grdAccessBilgi->setColumnCount(2);
    grdAccessBilgi->setHorizontalHeaderLabels({QStringLiteral("Bilgi"), QStringLiteral("Değer")});
    // The grid takes all spare height above the compaction button.
    layout->addWidget(grdAccessBilgi, 1);
    btnSikistirOnar = button("btnSikistirOnar", QStringLiteral("Sıkıştır ve Onar"), page);
    btnSikistirOnar->setMinimumHeight(40);
    layout->addWidget(btnSikistirOnar);
    return page;
}

QWidget* TfrmBaglantiAyar::buildExtraPage() {
    auto* page = named(new QWidget(PageControl), "tbExtra");
    auto* layout = new QVBoxLayout(page);
    btnYoneticiSifreSifirla = button("btnYoneticiSifreSifirla", QStringLiteral("Yönetici Şifresini Sıfırla"), page);
    btnAccessAyarSifirla =
        button("btnAccessAyarSifirla", QStringLiteral("Access Server/Client Ayarlarını Sıfırla"), page);
    layout->addWidget(btnYoneticiSifreSifirla);
    layout->addWidget(btnAccessAyarSifirla);
    auto* query = named(new QGroupBox(QStringLiteral("SQL DB Query"), page), "pnlSqlDbQuery");
    auto* q = new QVBoxLayout(query);
    mmSqlDbQuery = named(new QPlainTextEdit(query), "mmSqlDbQuery");
    q->addWidget(mmSqlDbQuery, 1);
    btnSqlDbQueryCalistir = button("btnSqlDbQueryCalistir", QStringLiteral("ÇALIŞTIR"), query);
    q->addWidget(btnSqlDbQueryCalistir);
    // This button is hidden, held by no member, placed in no layout and wired to no handler. Only
    // its group box owns it.
    button("btnSqlDbQueryGizli", QString(), query)->setVisible(false);
    grdSqlDbQuery = resultGrid("grdSqlDbQuery", query);
    // Stretch factors 1 and 2 give the result grid two thirds of the spare height and the editor
    // one third.
    q->addWidget(grdSqlDbQuery, 2);
    layout->addWidget(query, 1);
    return page;
}

QWidget* TfrmBaglantiAyar::buildLogPage() {
    auto* page = named(new QWidget(PageControl), "tab_log");
    auto* layout = new QVBoxLayout(page);
    mmLogText = named(new QPlainTextEdit(page), "mmLogText");
    mmLogText->setReadOnly(true);
    mmLogText->setPlainText("mmLogText");
    layout->addWidget(mmLogText, 1);
    DBGrid1 = named(new QTableView(page), "DBGrid1");
    // The grid shows DSBaglantiAyar, which buildComponents creates before this page is built.
    DBGrid1->setModel(DSBaglantiAyar);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(DBGrid1, 1);
    return page;
}

QWidget* TfrmBaglantiAyar::buildCheckPage() {
    auto* page = named(new QWidget(PageControl), "cxTabSheet2");
    auto* layout = new QVBoxLayout(page);
    btnVeriTabaniKontrol = button("btnVeriTabaniKontrol", QStringLiteral("VERİ TABANI KONTROLÜ BAŞLAT"), page);
    layout->addWidget(btnVeriTabaniKontrol);
    mmVeriKontrol = named(new QPlainTextEdit(page), "mmVeriKontrol");
    // The database check clears this editor and appends its lines through queued calls; the user
    // cannot edit it.
    mmVeriKontrol->setReadOnly(true);
    layout->addWidget(mmVeriKontrol, 1);
    return page;
}

void TfrmBaglantiAyar::connectHandlers() {
    using kavro::ui::runHandler;
    // Every button handler is run through runHandler the same way. The member function pointer is
    // captured by value, and the clicked signal's checked argument is not used.
    const auto on = [this](QPushButton* b, void (TfrmBaglantiAyar::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { runHandler([this, handler] { (this->*handler)(); }); });
    };
    on(btnBaglantiAyarYukle, &TfrmBaglantiAyar::btnBaglantiAyarYukleClick);
    // cxButton1 on the settings page and btn_sqlAyarKaydet on the SQL page run the same handler.
    on(cxButton1, &TfrmBaglantiAyar::btn_sqlAyarKaydetClick);
    on(btn_sqlAyarKaydet, &TfrmBaglantiAyar::btn_sqlAyarKaydetClick);
    on(btnBaglantiTest, &TfrmBaglantiAyar::btnBaglantiTestClick);
    on(btnSQLServerList, &TfrmBaglantiAyar::btnSQLServerListClick);
    on(btnSQLDatabaseList, &TfrmBaglantiAyar::btnSQLDatabaseListClick);
    on(edt_create_dirButton, &TfrmBaglantiAyar::edt_create_dirPropertiesButtonClick);
    on(cxButton3, &TfrmBaglantiAyar::cxButton3Click);
    on(btnSQL_iliskilendir, &TfrmBaglantiAyar::btnSQL_iliskilendirClick);
    on(cxButton2, &TfrmBaglantiAyar::cxButton2Click);
    on(cxButton4, &TfrmBaglantiAyar::cxButton4Click);
    on(btnBilgileriGuncelle, &TfrmBaglantiAyar::btnBilgileriGuncelleClick);
    on(btnVeriAktar, &TfrmBaglantiAyar::btnVeriAktarClick);
    on(btnAccDBYoluSec, &TfrmBaglantiAyar::btnAccDBYoluSecClick);
    on(btnAccDBYoluKaydet, &TfrmBaglantiAyar::btnAccDBYoluKaydetClick);
    on(btnAccessBilgi, &TfrmBaglantiAyar::btnAccessBilgiClick);
    on(btnSikistirOnar, &TfrmBaglantiAyar::btnSikistirOnarClick);
    on(btnSqlDbQueryCalistir, &TfrmBaglantiAyar::btnSqlDbQueryCalistirClick);
    on(btnYoneticiSifreSifirla, &TfrmBaglantiAyar::btnYoneticiSifreSifirlaClick);
    on(btnAccessAyarSifirla, &TfrmBaglantiAyar::btnAccessAyarSifirlaClick);
    on(btnVeriTabaniKontrol, &TfrmBaglantiAyar::btnVeriTabaniKontrolClick);
    // The radio group's index change also goes through runHandler, without passing on the new
    // index.
    connect(rdDB_Tipi, &RadioGroup::itemIndexChanged, this,
            [this] { runHandler([this] { rdDB_TipiPropertiesChange(); }); });
}
