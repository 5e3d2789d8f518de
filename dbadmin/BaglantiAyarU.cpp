// The administration window's settings editor: creation, showing, load and
// save of the settings row, the kind switch and the log memo.
#include "dbadmin/BaglantiAyarU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QButtonGroup>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>

#include "state/SharedState.h"
#include "dbadmin/LogDump.h"
#include "widgets/RadioGroup.h"
#include "dbadmin/SettingsGridModel.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/GeneralError.h"
#include "widgets/ScreenCentre.h"
#include "platform/ui/Ui.h"

TfrmBaglantiAyar* frmBaglantiAyar = nullptr;

using kavro::dbadmin::SettingsValues;

TfrmBaglantiAyar::TfrmBaglantiAyar(QWidget* parent) : QDialog(parent) {
    buildComponents();
}

TfrmBaglantiAyar::~TfrmBaglantiAyar() {
    // A running check posts its lines to this window: it ends before the window does.
    if (checkThread_.joinable()) checkThread_.join();
}

void TfrmBaglantiAyar::setSettingsConnection(std::function<QString()> connectionString) {
    settingsConnection_ = std::move(connectionString);
}

void TfrmBaglantiAyar::setDiscovery(std::vector<std::string> targets, int timeoutMs) {
    discovery_.targets = std::move(targets);
    discovery_.timeoutMs = timeoutMs;
}

void TfrmBaglantiAyar::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    kavro::widgets::centreOnScreen(this);
    kavro::ui::runHandler([this] { FormShow(); });
}

// The load runs as a click of its button would, but its error ends the show
// handler before the page changes and reaches the general error display.
void TfrmBaglantiAyar::FormShow() {
    btnBaglantiAyarYukleClick();
    PageControl->setCurrentWidget(tab_Yapilandir);
}

void TfrmBaglantiAyar::btnBaglantiAyarYukleClick() {
    if (!settingsConnection_) throw EDatabaseError(QStringLiteral("the settings file of the workspace is not known"));
    try {
        kavro::dbadmin::openSettingsQuery(*adoBaglantiAyar, settingsConnection_());
    } catch (...) {
        DSBaglantiAyar->clear();  // the grid shows no rows of a closed query
        throw;
    }
    if (adoBaglantiAyar->RecordCount() == 0) {
        adoBaglantiAyar->Insert();
        kavro::dbadmin::writeSettingsRow(*adoBaglantiAyar, valuesFromControls());
        adoBaglantiAyar->Post();
    }
    const SettingsValues row = kavro::dbadmin::readSettingsRow(*adoBaglantiAyar);
    // The kind search selects each item in turn until one's value matches, so
    // an unknown kind leaves the last item selected.
    for (int i = 0; i < rdDB_Tipi->count(); ++i) {
        rdDB_Tipi->setItemIndex(i);
        if (rdDB_Tipi->value() == row.dbType) break;
    }
    showValues(row);
    edtAccDBYolu->setText(adoBaglantiAyar->FieldByName("accDBYolu")->AsString());
    DSBaglantiAyar->refresh(*adoBaglantiAyar);
}

// The page "SQL Ayarları" serves both server kinds; for MySQL the parts that
// only SQL Server has (the server discovery, integrated security, the TCP
// switch, the database files: create, attach, drop, file information) are
// disabled; the transfer goes into the connection's database on either kind.
void TfrmBaglantiAyar::rdDB_TipiPropertiesChange() {
    const bool mySql = rdDB_Tipi->itemIndex() == 2;
    PageControl->setTabVisible(PageControl->indexOf(tab_SQLAyar), rdDB_Tipi->itemIndex() == 1 || mySql);
    for (QWidget* sqlServerOnly :
         {static_cast<QWidget*>(btnSQLServerList), static_cast<QWidget*>(rbTrustedConnection),
          static_cast<QWidget*>(CBInternetSQLAcik), static_cast<QWidget*>(edt_DatabaseName), cxButton3->parentWidget(),
          btnSQL_iliskilendir->parentWidget(), btnBilgileriGuncelle->parentWidget()})
        sqlServerOnly->setEnabled(!mySql);
    btnVeriAktar->setText(mySql ? QStringLiteral("VERİLERİ MYSQL'E AKTAR")
                                : QStringLiteral("VERİLERİ SQL SERVER'A AKTAR"));
}

void TfrmBaglantiAyar::btn_sqlAyarKaydetClick() {
    kavro::dbadmin::saveSettingsRow(*adoBaglantiAyar, valuesFromControls());
    DSBaglantiAyar->refresh(*adoBaglantiAyar);
    kavro::ui::services().showMessage(QStringLiteral("BAğlantı Ayarları Kaydedildi!"));
    kavro::dbadmin::writeLogDump(my_aktifDizin.dir_Root + kavro::dbadmin::kLogDumpFileName, logLines());
}

SettingsValues TfrmBaglantiAyar::valuesFromControls() const {
    SettingsValues v;
    v.dbType = rdDB_Tipi->value();
    v.tabloOnEki = edtBa_TabloOnEki->text();
    v.sqlserverName = EdtServerName->currentText();
    v.sqldbName = cboDatabases->currentText();
    v.sqluserName = EdtUserID->text();
    v.sqlsifre = EdtPassword->text();
    v.sqlTrustedConnection = rbTrustedConnection->isChecked();
    v.sqlLoginInfo = rbLoginInfo->isChecked();
    v.sqlInternetSQLAcik = CBInternetSQLAcik->isChecked();
    return v;
}

void TfrmBaglantiAyar::showValues(const SettingsValues& v) {
    edtBa_TabloOnEki->setText(v.tabloOnEki);
    EdtServerName->setCurrentText(v.sqlserverName);
    cboDatabases->setCurrentText(v.sqldbName);
    EdtUserID->setText(v.sqluserName);
    EdtPassword->setText(v.sqlsifre);
    setRadioChecked(rbTrustedConnection, v.sqlTrustedConnection);
    setRadioChecked(rbLoginInfo, v.sqlLoginInfo);
    CBInternetSQLAcik->setChecked(v.sqlInternetSQLAcik);
}

// Selecting one button of the group clears the other; clearing a selected
// one leaves the group with none selected.
void TfrmBaglantiAyar::setRadioChecked(QRadioButton* button, bool checked) {
    if (checked) {
        button->setChecked(true);
        return;
    }
    if (!button->isChecked()) return;
    grpKullaniciBilgisi->setExclusive(false);
    button->setChecked(false);
    grpKullaniciBilgisi->setExclusive(true);
}

void TfrmBaglantiAyar::appendLog(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    mmLogText->appendPlainText(line);
}

QStringList TfrmBaglantiAyar::logLines() const {
    return mmLogText->toPlainText().split(u'\n');
}
