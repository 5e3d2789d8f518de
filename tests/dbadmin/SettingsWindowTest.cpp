// The administration window as a settings editor: its components, loading on
// showing, the kind switch, saving from both buttons and the log dump.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

#include "widgets/RadioGroup.h"
#include "tests/dbadmin/WindowFixture.h"

using namespace dbadmintest;

namespace {

// Uses the fixture's in-memory settings table and provider. Tests fill it with useSettingsTable
// and read it back with stored().
class SettingsWindow : public WindowFixture {};

bool sqlTabVisible(TfrmBaglantiAyar& w) {
    return w.PageControl->isTabVisible(w.PageControl->indexOf(w.tab_SQLAyar));
}

// Exactly one message box was shown, and it told `text`.
void expectOneMessageContaining(const kavro::ui::RecordingUi& ui, const QString& text) {
    // A failed ASSERT here returns only from this helper, not from the calling test.
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join('|').toStdString();
    EXPECT_TRUE(ui.messages[0].contains(text)) << ui.messages[0].toStdString();
}

// Looks the column up by its header caption, so tests do not depend on column order. "<no column>"
// makes a wrong name show up as a mismatch.
QString gridText(TfrmBaglantiAyar& w, int row, const QString& column) {
    auto* model = w.DBGrid1->model();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == column) return model->index(row, c).data().toString();
    return "<no column>";
}

}  // namespace

TEST_F(SettingsWindow, ComponentsAtCreation) {
    TfrmBaglantiAyar& w = *window;
    EXPECT_EQ(w.objectName(), "frmBaglantiAyar");
    EXPECT_EQ(w.windowTitle(), "BAĞLANTI AYARLARI");
    EXPECT_EQ(w.size(), QSize(667, 499));

    const QStringList pages{"tab_Yapilandir", "tab_SQLAyar", "cxTabSheet1", "tbExtra", "tab_log", "cxTabSheet2"};
    const QStringList captions{"Ayar Yapılandır", "SQL Ayarları", "Access Ayarları",
                               "EXTRA",           "İŞLEMLER ",    " VERİ KONTROLÜ "};
    // Asserting the count first keeps the loop from indexing past the real pages.
    ASSERT_EQ(w.PageControl->count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(w.PageControl->widget(i)->objectName(), pages[i]);
        EXPECT_EQ(w.PageControl->tabText(i), captions[i]);
    }
    // The SQL tab is visible at creation even though the kind starts as Access (item 0).
    EXPECT_TRUE(sqlTabVisible(w));

    EXPECT_EQ(w.rdDB_Tipi->title(), "Veri Tabanı Türü ");
    EXPECT_EQ(w.rdDB_Tipi->itemIndex(), 0);
    EXPECT_EQ(w.rdDB_Tipi->button(1)->text(), "Microsoft SQL Databese");
    EXPECT_EQ(w.edtBa_TabloOnEki->text(), "fr");

    const std::pair<const char*, const char*> buttons[] = {{"cxButton1", "BAĞLANTI AYARLARINI KAYDET"},
                                                           {"btnBaglantiAyarYukle", "btnBaglantiAyarYukle"},
                                                           {"btnSQLServerList", "Yenile"},
                                                           {"btnSQLDatabaseList", "Yenile"},
                                                           {"btn_sqlAyarKaydet", "Bağlantıyı Kaydet"},
                                                           {"btnBaglantiTest", "Test Et"},
                                                           {"cxButton4", "Sıfırla"},
                                                           {"cxButton3", "DATABASE OLUŞTUR"},
                                                           {"btnSQL_iliskilendir", "DB İLİŞKİLENDİR"},
                                                           {"cxButton2", "DB ÇIKAR"},
                                                           {"edt_create_dirButton", " Dosya Seç"}};
    // findChild searches by object name. ASSERT_NE stops the test before a missing button would be
    // dereferenced.
    for (const auto& [name, caption] : buttons) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
    }

    EXPECT_TRUE(w.EdtServerName->isEditable());
    EXPECT_EQ(w.EdtServerName->currentText(), "");
    EXPECT_TRUE(w.rbTrustedConnection->isChecked());
    EXPECT_FALSE(w.rbLoginInfo->isChecked());
    EXPECT_EQ(w.rbLoginInfo->text(), "Use a specific user name and password");
    EXPECT_FALSE(w.CBInternetSQLAcik->isChecked());
    EXPECT_EQ(w.CBInternetSQLAcik->text(), "İnternet Veri Tabanınına Bağlan");
    EXPECT_EQ(w.EdtUserID->text(), "sa");
    EXPECT_EQ(w.EdtPassword->echoMode(), QLineEdit::Password);
    // The masking character comes from the style's password hint, as the window's style reports
    // it.
    EXPECT_EQ(w.EdtPassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.EdtPassword), '*');
    EXPECT_EQ(w.edt_DatabaseName->text(), "kavro_Data");
    EXPECT_EQ(w.edt_create_filedir->text(), "c:\\TamberonDB\\kavrodata.mdf");
    EXPECT_EQ(w.edt_create_dbsize->value(), 25);
    EXPECT_EQ(w.edt_create_dbLogsize->value(), 25);
    EXPECT_EQ(w.edt_create_max_dbsize->value(), 50);
    EXPECT_EQ(w.edt_create_max_dbLogsize->value(), 50);
    // At creation the log holds only its header line.
    EXPECT_EQ(w.logLines(), QStringList{"mmLogText"});
    // The grid already has its 12 columns before any table is loaded.
    EXPECT_EQ(w.DBGrid1->model()->columnCount(), 12);
}

TEST_F(SettingsWindow, FirstShowingWithAnEmptyTableWritesTheFieldsAndReadsThemBack) {
    useSettingsTable();
    // Page 4 is selected first, so the check below proves that showing switches to tab_Yapilandir.
    window->PageControl->setCurrentIndex(4);
    window->show();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("|").toStdString();
    ASSERT_EQ(table().rows.size(), 1);
    EXPECT_EQ(stored(0, "dbType"), "Access");
    EXPECT_EQ(stored(0, "tabloOnEki"), "fr");
    EXPECT_EQ(stored(0, "sqlserverName"), "");
    EXPECT_EQ(stored(0, "sqldbName"), "");
    EXPECT_EQ(stored(0, "sqluserName"), "sa");
    EXPECT_EQ(stored(0, "sqlsifre"), "");
    EXPECT_EQ(stored(0, "sqlTrustedConnection"), true);
    EXPECT_EQ(stored(0, "sqlLoginInfo"), false);
    EXPECT_EQ(stored(0, "sqlInternetSQLAcik"), false);
    // The inserted row leaves ayarKodu null. The other columns take the form's creation values.
    EXPECT_TRUE(stored(0, "ayarKodu").isNull());
    EXPECT_EQ(window->PageControl->currentWidget(), window->tab_Yapilandir);
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 0);
    EXPECT_TRUE(sqlTabVisible(*window));
    EXPECT_EQ(window->DBGrid1->model()->rowCount(), 1);
}

TEST_F(SettingsWindow, StoredKindsSelectTheirItemAndSwitchTheSqlPage) {
    struct Case {
        const char* stored;
        int index;
        bool sqlPage;
        const char* savedAs;
    };
    // In showing order: "Access" on the first showing changes nothing, so the
    // SQL page stays as created; afterwards the server items "msSQL" and
    // "mySQL" show it and "Access" hides it.
    const Case cases[] = {{"Access", 0, true, "Access"}, {"msSQL", 1, true, "msSQL"}, {"Access", 0, false, "Access"},
                          {"mySQL", 2, true, "mySQL"},   {"MSSQL", 2, true, "mySQL"}, {"access", 2, true, "mySQL"},
                          {"", 2, true, "mySQL"},        {"msSQL", 1, true, "msSQL"}, {"Access", 0, false, "Access"}};
    // A single row whose last column is dbType. Each case overwrites that column before showing.
    useSettingsTable({settingsRow("Access", true, false)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        table().rows[0].last() = QString::fromUtf8(c.stored);
        window->show();
        EXPECT_EQ(window->rdDB_Tipi->itemIndex(), c.index);
        EXPECT_EQ(sqlTabVisible(*window), c.sqlPage);
        // Saving stores the kind the window selected, not the text that was read.
        window->cxButton1->click();
        EXPECT_EQ(stored(0, "dbType"), c.savedAs);
        window->hide();
    }
}

TEST_F(SettingsWindow, ChoosingAKindByHandSwitchesTheSqlPageAndItsSqlServerParts) {
    TfrmBaglantiAyar& w = *window;
    const QList<QWidget*> sqlServerOnly{w.btnSQLServerList, w.rbTrustedConnection, w.CBInternetSQLAcik,
                                        w.edt_DatabaseName, w.cxButton3,           w.btnSQL_iliskilendir,
                                        w.cxButton2,        w.btnBilgileriGuncelle};
    const QList<QWidget*> shared{w.EdtServerName,   w.rbLoginInfo,       w.EdtUserID,
                                 w.EdtPassword,     w.cboDatabases,      w.btnSQLDatabaseList,
                                 w.btnBaglantiTest, w.btn_sqlAyarKaydet, w.btnVeriAktar};
    struct Case {
        int item;
        bool page, sqlServerParts;
    };
    // Ends on item 2 after item 1, so the SQL Server-only parts are disabled again when switching
    // back.
    for (const Case& c : {Case{2, true, false}, Case{0, false, true}, Case{1, true, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.item);
        w.rdDB_Tipi->button(c.item)->click();
        EXPECT_EQ(sqlTabVisible(w), c.page);
        for (QWidget* part : sqlServerOnly)
            EXPECT_EQ(part->isEnabledTo(&w), c.sqlServerParts) << part->objectName().toStdString();
        for (QWidget* part : shared) EXPECT_TRUE(part->isEnabledTo(&w)) << part->objectName().toStdString();
    }
}

TEST_F(SettingsWindow, TheRowFillsTheFieldsAndBothFlagsDecideTheRadioButtons) {
    struct Case {
        bool trusted, loginInfo;
        bool trustedShown, loginShown;
    };
    // When both flags are set, login info wins. When neither is set, both radios stay unchecked.
    // Saving stores what was shown, not what was read.
    const Case cases[] = {{true, true, false, true},
                          {false, false, false, false},
                          {true, false, true, false},
                          {false, true, false, true}};
    useSettingsTable({settingsRow("msSQL", true, true)});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trusted << c.loginInfo);
        // Columns 8 and 9 of the row hold the trusted and login-info flags.
        table().rows[0][8] = c.trusted;
        table().rows[0][9] = c.loginInfo;
        window->show();
        EXPECT_EQ(window->rbTrustedConnection->isChecked(), c.trustedShown);
        EXPECT_EQ(window->rbLoginInfo->isChecked(), c.loginShown);
        window->btn_sqlAyarKaydet->click();
        EXPECT_EQ(stored(0, "sqlTrustedConnection"), c.trustedShown);
        EXPECT_EQ(stored(0, "sqlLoginInfo"), c.loginShown);
        window->hide();
    }
    // The remaining fields come from the row settingsRow builds, read back on each showing.
    EXPECT_EQ(window->edtBa_TabloOnEki->text(), "ab");
    EXPECT_EQ(window->EdtServerName->currentText(), "SUNUCU");
    EXPECT_EQ(window->cboDatabases->currentText(), "kavro_Data");
    EXPECT_EQ(window->EdtUserID->text(), "kullanici");
    EXPECT_EQ(window->EdtPassword->text(), "s1r");
    EXPECT_TRUE(window->CBInternetSQLAcik->isChecked());
}

TEST_F(SettingsWindow, ShowingAgainDiscardsUnsavedEditsButKeepsTheRest) {
    useSettingsTable({settingsRow("msSQL", false, true)});
    window->show();
    window->EdtServerName->setCurrentText("BASKA");
    window->edt_DatabaseName->setText("diger_db");
    window->hide();
    window->show();
    // Showing reloads the row-backed fields, which discards the unsaved server name.
    // edt_DatabaseName is not loaded from the row, so its edit stays.
    EXPECT_EQ(window->EdtServerName->currentText(), "SUNUCU");
    EXPECT_EQ(window->edt_DatabaseName->text(), "diger_db");
}

TEST_F(SettingsWindow, SavingChangesOnlyTheFirstRowAndKeepsTheUntouchedColumns) {
    // Two rows are stored; saving must touch only the first.
    useSettingsTable({settingsRow("msSQL", false, true), settingsRow("Access", true, false, "ikinci", "zz")});
    window->show();
    window->rdDB_Tipi->setItemIndex(0);
    window->edtBa_TabloOnEki->setText("yeni");
    window->EdtServerName->setCurrentText("SRV\\SQLEXPRESS");
    window->cboDatabases->setCurrentText("Muhasebe");
    window->EdtUserID->setText("");
    window->EdtPassword->setText("Yeni;Şifre");
    window->CBInternetSQLAcik->setChecked(false);
    window->cxButton1->click();

    EXPECT_EQ(ui.messages, QStringList{"BAğlantı Ayarları Kaydedildi!"});
    ASSERT_EQ(table().rows.size(), 2);
    EXPECT_EQ(stored(0, "dbType"), "Access");
    EXPECT_EQ(stored(0, "tabloOnEki"), "yeni");
    EXPECT_EQ(stored(0, "sqlserverName"), "SRV\\SQLEXPRESS");
    EXPECT_EQ(stored(0, "sqldbName"), "Muhasebe");
    // An emptied user ID is stored as an empty text.
    EXPECT_EQ(stored(0, "sqluserName"), "");
    EXPECT_EQ(stored(0, "sqlsifre"), "Yeni;Şifre");
    EXPECT_EQ(stored(0, "sqlInternetSQLAcik"), false);
    // Columns the form does not show, such as ayarKodu and accDBYolu, keep their stored values.
    EXPECT_EQ(stored(0, "ayarKodu"), "KOD");
    EXPECT_EQ(stored(0, "accDBYolu"), "C:\\acc.mdb");
    EXPECT_EQ(stored(1, "tabloOnEki"), "zz");
    EXPECT_EQ(stored(1, "sqlsifre"), "ikinci");
}

TEST_F(SettingsWindow, SavingTwiceDumpsTheWholeLogInUtf8WithoutThePassword) {
    useSettingsTable({settingsRow("msSQL", false, true, "Pa55;Gizli")});
    window->show();
    window->fnk_ConnStr("master");
    window->btn_sqlAyarKaydet->click();
    const QString first = dumpText();
    // The dump starts with the header line, then the "CONNECTİON STRİNG" heading, then the string
    // fnk_ConnStr built.
    EXPECT_TRUE(first.startsWith("mmLogText\nCONNECTİON STRİNG\nInitial Catalog=master;Data Source=SUNUCU;"))
        << first.toStdString();
    EXPECT_TRUE(first.endsWith("\n"));

    window->fnk_ConnStr("");
    window->cxButton1->click();
    const QString second = dumpText();
    // The second dump repeats the first and adds what was logged since, so each save writes the
    // whole log.
    EXPECT_TRUE(second.startsWith(first));
    EXPECT_EQ(second.count("CONNECTİON STRİNG"), 2);
    // The dump is the log's lines joined with newlines, with one newline at the end.
    EXPECT_EQ(second.split('\n'), window->logLines() + QStringList{""});

    for (const QString& text : {first, second, window->mmLogText->toPlainText()}) EXPECT_FALSE(text.contains("Gizli"));
    // The grid masks sqlsifre while the stored value stays unchanged.
    EXPECT_EQ(gridText(*window, 0, "sqlsifre"), "********");
    EXPECT_EQ(gridText(*window, 0, "sqlserverName"), "SUNUCU");
    EXPECT_EQ(stored(0, "sqlsifre"), "Pa55;Gizli");
}

TEST_F(SettingsWindow, ASettingsFileThatCannotBeOpenedIsReportedAndNothingIsWritten) {
    useSettingsTable({settingsRow("Access", true, false)});
    window->show();
    EXPECT_EQ(window->DBGrid1->model()->rowCount(), 1);
    window->hide();

    // The failed load ends the show handler: the page stays, the grid empties.
    window->PageControl->setCurrentWidget(window->tab_SQLAyar);
    // Makes the next open of the settings file fail with this text.
    provider.db().openError = "frm_ayar.fdb: wrong password";
    window->show();
    expectOneMessageContaining(ui, "frm_ayar.fdb: wrong password");
    // The failed load writes nothing: the one row is still the only one.
    EXPECT_EQ(table().rows.size(), 1);
    EXPECT_EQ(window->PageControl->currentWidget(), window->tab_SQLAyar);
    EXPECT_EQ(window->DBGrid1->model()->rowCount(), 0);
}

TEST_F(SettingsWindow, AFailedPostShowsItsErrorAndNeitherConfirmsNorDumps) {
    useSettingsTable({settingsRow("msSQL", false, true)});
    window->show();
    provider.db().applyError = "BaglantiAyar: the file is read-only";
    window->btn_sqlAyarKaydet->click();
    expectOneMessageContaining(ui, "the file is read-only");
    // A failed post writes no dump file.
    EXPECT_FALSE(QFile::exists(my_aktifDizin.dir_Root + "_update.file"));

    // Once the cause is gone the pending change is saved, still into the one row.
    provider.db().applyError.clear();
    window->EdtServerName->setCurrentText("SONRA");
    // The edit held since the failed save is posted along with the new server name.
    window->btn_sqlAyarKaydet->click();
    EXPECT_EQ(ui.messages.last(), "BAğlantı Ayarları Kaydedildi!");
    ASSERT_EQ(table().rows.size(), 1);
    EXPECT_EQ(stored(0, "sqlserverName"), "SONRA");
}

TEST_F(SettingsWindow, AFailedFirstInsertIsNotDoubledBySavingAgain) {
    useSettingsTable();
    // The first showing inserts a row into the empty table, and that insert fails here.
    provider.db().applyError = "disk full";
    window->show();
    expectOneMessageContaining(ui, "disk full");
    // This save runs while the error is still set. The next one runs after it is cleared. Neither
    // may add a second row.
    window->btn_sqlAyarKaydet->click();
    provider.db().applyError.clear();
    window->btn_sqlAyarKaydet->click();
    EXPECT_EQ(table().rows.size(), 1);
}

TEST_F(SettingsWindow, WithoutASettingsFileTheLoadSaysSo) {
    // With no settings table configured, showing reports one message that mentions the settings
    // file.
    window->show();
    expectOneMessageContaining(ui, "settings file");
}
