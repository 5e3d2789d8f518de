// The administration window's maintenance actions on a real workspace (made
// by `kavro-jet init-workspace`: password-protected settings and data files,
// the panel configuration) and, for the SQL Server actions, the fake TDS
// server: each action with its confirmation refused and accepted, its log
// lines and its errors.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "config/PanelConfig.h"
#include "dbadmin/AdminStatement.h"
#include "dbadmin/DataFileCompact.h"
#include "dbadmin/DatabaseStatements.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/check/Checker.h"
#include "jetsql/provider/JetProvider.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/DisplayLocale.h"
#include "settings/SettingsConnection.h"
#include "tests/dbadmin/WindowFixture.h"
#include "widgets/RadioGroup.h"

using namespace dbadmintest;
using kavro::fake::Reply;
using kavro::ui::Answer;
using kavro::ui::Icon;

namespace {

class Maintenance : public WindowFixture {
protected:
    static void SetUpTestSuite() {
        WindowFixture::SetUpTestSuite();
        jetsql::registerJetProvider();
        kavro::ui::useTurkishDisplay();  // as the program starts
    }

    void SetUp() override {
        WindowFixture::SetUp();
        workspace = tmp.path() + "/panel";
        QProcess tool;
        tool.start(QStringLiteral(KAVRO_BINARY_DIR "/tools/kavro-jet/kavro-jet"), {"init-workspace", workspace});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        configFile = workspace + "/app-data/kavro-panel.conf";
        config = kavro::config::loadPanelConfig(configFile.toStdString());
        dirVeri = workspace + "/Veri/";
        const QString settings = settingsConnectionString(dirVeri, QString::fromStdString(config.settingsFilePassword));
        window->setSettingsConnection([settings] { return settings; });
        window->setMaintenanceTargets([this] { return targets(); });
    }

    kavro::dbadmin::MaintenanceTargets targets() const {
        kavro::dbadmin::MaintenanceTargets t;
        t.settingsFile = dirVeri + kSettingsFileName;
        t.settingsPassword = config.settingsFilePassword;
        t.dataFile = dataFile();
        t.dataPassword = config.dataFilePassword;
        t.panelConfigFile = configFile;
        return t;
    }

    QString dataFile() const { return dirVeri + "kavroData.fdb"; }
    QString dataConnection() const {
        return dataConnectionString(dirVeri, "kavroData.fdb", QString::fromStdString(config.dataFilePassword));
    }
    QString settingsConnection() const {
        return settingsConnectionString(dirVeri, QString::fromStdString(config.settingsFilePassword));
    }

    QVariant firstValue(const QString& connection, const QString& sql) {
        TADOQuery query;
        query.SetConnectionString(connection);
        query.SQL().SetText(sql);
        query.Open();
        return query.Fields()[0]->Value();
    }

    // The grid's two columns as "key=value" lines.
    static QStringList gridLines(const QTableWidget* grid) {
        QStringList lines;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->columnCount(); ++c)
                cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            lines << cells.join('=');
        }
        return lines;
    }

    QString log() const { return window->logLines().join('\n'); }

    // Clicks the check button and runs the event loop until the check ends.
    bool runCheck() {
        QEventLoop loop;
        QObject::connect(window.get(), &TfrmBaglantiAyar::databaseCheckFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        window->btnVeriTabaniKontrol->click();
        EXPECT_FALSE(window->btnVeriTabaniKontrol->isEnabled());  // the window waits without blocking
        loop.exec();
        return !window->databaseCheckRunning();
    }

    QString workspace;
    QString dirVeri;
    QString configFile;
    kavro::config::PanelConfig config;
};

}  // namespace

TEST_F(Maintenance, TheAccessPageDescribesTheDataFileAndSavesItsPath) {
    window->show();
    EXPECT_TRUE(window->edtAccDBYolu->text().isEmpty());  // a new workspace has no path in its row

    window->btnAccessBilgi->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    const QStringList info = gridLines(window->grdAccessBilgi);
    EXPECT_EQ(info.value(0), "Dosya=" + dataFile());
    EXPECT_EQ(info.value(1), "Biçim=Jet 4");
    EXPECT_EQ(info.value(2), "Boyut=" + QLocale(QLocale::Turkish).toString(QFileInfo(dataFile()).size()) + " bayt");
    EXPECT_TRUE(info.value(2).contains('.')) << "Turkish thousands separator: " << info.value(2).toStdString();
    EXPECT_EQ(info.value(3), "Sıralama=Genel (0x0409)");
    EXPECT_EQ(info.value(4), "Şifreleme=Yok");
    EXPECT_EQ(info.value(5), "Son değişiklik=" + QFileInfo(dataFile()).lastModified().toString("d.MM.yyyy HH:mm"));
    EXPECT_TRUE(info.contains("Tablo fr_SirketKarti=4 satır")) << info.join('|').toStdString();
    EXPECT_TRUE(log().contains("ACCESS DOSYA BİLGİSİ : " + dataFile()));

    const QString other = tmp.path() + "/baska.mdb";
    ASSERT_TRUE(QFile::copy(dataFile(), other));
    ui.files.push_back(other);
    window->btnAccDBYoluSec->click();
    EXPECT_EQ(window->edtAccDBYolu->text(), other);
    EXPECT_EQ(gridLines(window->grdAccessBilgi).value(0), "Dosya=" + other);

    ui.answers = {Answer::No};
    window->btnAccDBYoluKaydet->click();
    EXPECT_TRUE(firstValue(settingsConnection(), "SELECT accDBYolu FROM BaglantiAyar").isNull());
    window->btnAccDBYoluKaydet->click();
    EXPECT_EQ(firstValue(settingsConnection(), "SELECT accDBYolu FROM BaglantiAyar").toString(), other);
    EXPECT_TRUE(log().contains("ACCESS VERİ DOSYASI YOLU KAYDEDİLDİ : " + other));

    window->hide();
    window->edtAccDBYolu->clear();
    window->show();
    EXPECT_EQ(window->edtAccDBYolu->text(), other);  // read back with the row

    window->edtAccDBYolu->setText(tmp.path() + "/yok.mdb");
    window->btnAccessBilgi->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("yok.mdb")) << ui.messages[0].toStdString();
}

TEST_F(Maintenance, CompactKeepsTheOldFileUnderADatedNameAndRefusesAFileInUse) {
    window->show();
    const QString path = tmp.path() + "/kopya.fdb";
    ASSERT_TRUE(QFile::copy(dataFile(), path));
    window->edtAccDBYolu->setText(path);
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    ui.answers = {Answer::No};
    window->btnSikistirOnar->click();
    EXPECT_EQ(ui.confirmationIcons, std::vector<Icon>{Icon::Question}) << "a question, not an error";
    EXPECT_EQ(QDir(tmp.path()).entryList({"kopya*"}, QDir::Files), QStringList{"kopya.fdb"});

    {
        const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        ASSERT_GE(holder, 0);
        window->btnSikistirOnar->click();
        ::close(holder);
    }
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("open in process")) << ui.messages[0].toStdString();
    EXPECT_TRUE(ui.messages[0].contains("(this program)")) << ui.messages[0].toStdString();
    EXPECT_EQ(QDir(tmp.path()).entryList({"kopya*"}, QDir::Files), QStringList{"kopya.fdb"});

    window->btnSikistirOnar->click();
    ASSERT_EQ(ui.messages.size(), 2) << ui.messages.join('|').toStdString();
    const QStringList files = QDir(tmp.path()).entryList({"kopya*"}, QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join('|').toStdString();
    const QString backup = tmp.path() + "/" + files[0 == files.indexOf("kopya.fdb") ? 1 : 0];
    EXPECT_TRUE(QFileInfo(backup).fileName().startsWith("kopya_" + QDate::currentDate().toString("yyyyMMdd")));
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    EXPECT_TRUE(log().contains("SIKIŞTIR VE ONAR TAMAMLANDI : " + path));
    const QString compacted =
        dataConnectionString(tmp.path() + "/", "kopya.fdb", QString::fromStdString(config.dataFilePassword));
    EXPECT_EQ(firstValue(compacted, "SELECT Count(*) FROM fr_SirketKarti").toInt(), 4);
}

TEST(DataFileCompact, TheDatedNameStaysInTheFolderAndKeepsTheExtension) {
    const QDateTime when(QDate(2026, 12, 13), QTime(9, 5, 7));
    EXPECT_EQ(kavro::dbadmin::datedBackupPath("/v/kavroData.fdb", when), "/v/kavroData_20261213_090507.fdb");
    EXPECT_EQ(kavro::dbadmin::datedBackupPath("/v/veri", when), "/v/veri_20261213_090507");
    EXPECT_EQ(kavro::dbadmin::datedBackupPath("/v/a.b.mdb", when), "/v/a.b_20261213_090507.mdb");
}

TEST(DataFileCompact, AnEncryptedAccdbIsCompactedUnderTheConfiguredPassword) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/sifreli.accdb";
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVRO_SOURCE_DIR "/tests/fixtures/jet-encrypted/db2013-enc.accdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QDateTime when(QDate(2026, 12, 13), QTime(9, 5, 7));
    EXPECT_THROW(kavro::dbadmin::compactDataFile(path, "yanlış", when), std::exception);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"sifreli.accdb"});

    const kavro::dbadmin::CompactResult result = kavro::dbadmin::compactDataFile(path, "1234", when);
    EXPECT_TRUE(QFileInfo::exists(result.backupPath));
    auto db = jet::Database::open(path.toStdString(), {jet::OpenMode::ReadOnly, "1234"});
    ASSERT_NE(db->file().cipher(), nullptr);
    size_t rows = 0;
    for (jet::TableCursor c = db->scan("Customers"); c.next();) ++rows;
    EXPECT_EQ(rows, 7u);
    EXPECT_TRUE(jet::checkDatabase(*db).problems.empty());
    EXPECT_THROW(jet::Database::open(path.toStdString(), {jet::OpenMode::ReadOnly, std::nullopt}), jet::JetError);
}

TEST_F(Maintenance, TheQueryPanelShowsRowsAndAsksBeforeAChange) {
    window->show();
    window->mmSqlDbQuery->setPlainText("SELECT SirketAdi, VergiDairesi FROM fr_SirketKarti ORDER BY SirketID");
    window->btnSqlDbQueryCalistir->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    EXPECT_TRUE(ui.confirmations.isEmpty());
    EXPECT_EQ(window->grdSqlDbQuery->columnCount(), 2);
    ASSERT_EQ(window->grdSqlDbQuery->rowCount(), 4);
    EXPECT_EQ(window->grdSqlDbQuery->item(1, 0)->text(), "Ege Gıda Sanayi Ltd. Şti.");
    EXPECT_TRUE(log().contains("SQL DB QUERY (Access) : 4 satır"));

    window->mmSqlDbQuery->setPlainText("UPDATE fr_SirketKarti SET Telefon = '0' WHERE SirketID = 1");
    ui.answers = {Answer::No};
    window->btnSqlDbQueryCalistir->click();
    ASSERT_EQ(ui.confirmations.size(), 1);
    EXPECT_TRUE(ui.confirmations[0].contains("UPDATE fr_SirketKarti"));
    EXPECT_EQ(firstValue(dataConnection(), "SELECT Telefon FROM fr_SirketKarti WHERE SirketID = 1").toString(),
              "0312 555 01 01");

    window->btnSqlDbQueryCalistir->click();
    EXPECT_EQ(ui.messages, QStringList{"1 satır etkilendi."});
    EXPECT_EQ(firstValue(dataConnection(), "SELECT Telefon FROM fr_SirketKarti WHERE SirketID = 1").toString(), "0");

    window->mmSqlDbQuery->setPlainText("SELECT Nope FROM Yok");
    window->btnSqlDbQueryCalistir->click();
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(log().contains("SQL DB QUERY HATASI"));
}

TEST_F(Maintenance, TheQueryPanelShowsDatesAndNumbersTheTurkishWay) {
    window->show();
    window->mmSqlDbQuery->setPlainText("UPDATE fr_SirketKarti SET KayitTarihi = #2022-01-10 14:07:00# WHERE SirketID = 2");
    window->btnSqlDbQueryCalistir->click();
    EXPECT_EQ(ui.confirmationIcons, std::vector<Icon>{Icon::Question});
    ASSERT_EQ(ui.messages, QStringList{"1 satır etkilendi."});

    window->mmSqlDbQuery->setPlainText(
        "SELECT KayitTarihi, 1234.5 AS Tutar FROM fr_SirketKarti WHERE SirketID IN (1, 2) ORDER BY SirketID");
    window->btnSqlDbQueryCalistir->click();
    ASSERT_EQ(ui.messages.size(), 1) << ui.messages.join('|').toStdString();
    ASSERT_EQ(window->grdSqlDbQuery->rowCount(), 2);
    EXPECT_EQ(window->grdSqlDbQuery->item(0, 0)->text(), "10.01.2022") << "a date without a time";
    EXPECT_EQ(window->grdSqlDbQuery->item(1, 0)->text(), "10.01.2022 14:07");
    EXPECT_EQ(window->grdSqlDbQuery->item(0, 1)->text(), "1234,5");

    const QString written = firstValue(dataConnection(), "SELECT KayitTarihi FROM fr_SirketKarti WHERE SirketID = 2")
                                .toDateTime()
                                .toString(Qt::ISODate);
    EXPECT_EQ(written, "2022-01-10T14:07:00") << "the value itself is untouched";
}

TEST(DisplayLocale, QtsOwnButtonsSpeakTurkish) {
    ASSERT_TRUE(kavro::ui::useTurkishDisplay()) << "qtbase_tr from qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), "&Evet");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&No"), "&Hayır");
    EXPECT_EQ(QLocale().toString(QDate(2022, 1, 10), QLocale::ShortFormat), "10.01.2022");
}

TEST_F(Maintenance, TheQueryPanelRunsTheTranslatedTextOnSqlServer) {
    window->show();
    window->rdDB_Tipi->setItemIndex(1);
    useFakeServer();
    window->cboDatabases->setCurrentText("Muhasebe");
    server.answer("FROM Cari", Reply::rows(kavro::fake::textColumn("Unvan", {"Çağrı A.Ş.", "Öz Ltd."})));
    window->mmSqlDbQuery->setPlainText("Select Top 1 Unvan FROM Cari WHERE Aktif=True");
    window->btnSqlDbQueryCalistir->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0].database, "Muhasebe");
    ASSERT_EQ(server.countBatches("FROM Cari"), 1u);
    EXPECT_NE(server.batches().back().find("Aktif=1"), std::string::npos) << server.batches().back();
    ASSERT_EQ(window->grdSqlDbQuery->rowCount(), 2);
    EXPECT_EQ(window->grdSqlDbQuery->item(0, 0)->text(), "Çağrı A.Ş.");
}

TEST(AdminStatement, OnlyQueriesCountAsReturningRows) {
    const std::pair<const char*, bool> cases[] = {
        {"SELECT 1", true},
        {"  select * from t", true},
        {"(SELECT 1) UNION (SELECT 2)", true},
        {"-- note\nSELECT 1", true},
        {"/* a */ TRANSFORM Sum(x)", true},
        {"WITH c AS (SELECT 1) SELECT 1", true},
        {"UPDATE t SET a=1", false},
        {"DELETE FROM t", false},
        {"DROP TABLE t", false},
        {"SELECTED", false},
        {"", false},
        {"EXEC sp_who", false},
    };
    for (const auto& [text, rows] : cases) EXPECT_EQ(kavro::dbadmin::returnsRows(text), rows) << text;
}

TEST_F(Maintenance, TheAdministratorPasswordChangesOnlyWhenEnteredTwiceAlike) {
    int changed = 0;
    window->setAdminPasswordChanged([&changed] { ++changed; });
    const std::string oldHash = config.adminPasswordHash;
    const auto hash = [this] { return kavro::config::loadPanelConfig(configFile.toStdString()).adminPasswordHash; };

    ui.answers = {Answer::No};
    window->btnYoneticiSifreSifirla->click();
    EXPECT_TRUE(ui.passwordPrompts.isEmpty());

    ui.passwords = {QString("bir"), QString("iki")};
    window->btnYoneticiSifreSifirla->click();
    EXPECT_EQ(ui.messages.value(0), "Şifreler aynı değil.");
    ui.passwords = {QString(), QString()};
    window->btnYoneticiSifreSifirla->click();
    EXPECT_EQ(ui.messages.value(1), "Şifre boş olamaz.");
    ui.passwords = {QString("bir"), std::nullopt};
    window->btnYoneticiSifreSifirla->click();
    EXPECT_EQ(hash(), oldHash);
    EXPECT_EQ(changed, 0);

    ui.passwords = {QString("Yeni Şifre 1"), QString("Yeni Şifre 1")};
    window->btnYoneticiSifreSifirla->click();
    EXPECT_EQ(ui.messages.value(2), "Yönetici şifresi değiştirildi.");
    EXPECT_EQ(changed, 1);
    const kavro::config::PanelConfig after = kavro::config::loadPanelConfig(configFile.toStdString());
    EXPECT_TRUE(after.checkAdminPassword("Yeni Şifre 1"));
    EXPECT_FALSE(after.checkAdminPassword("Yeni Şifre 2"));
    EXPECT_NE(after.adminPasswordHash, oldHash);
    EXPECT_EQ(after.dataFilePassword, config.dataFilePassword);  // the rest of the file kept
    EXPECT_TRUE(log().contains("YÖNETİCİ ŞİFRESİ DEĞİŞTİRİLDİ"));
    EXPECT_FALSE(log().contains("Yeni Şifre"));
}

TEST_F(Maintenance, TheAccessSettingsGoBackToANewWorkspacesValues) {
    TADOCommand command;
    command.SetConnectionString(settingsConnection());
    command.SetCommandText(
        "INSERT INTO BaglantiAyar (ayarKodu, tabloOnEki, accDBYolu, sqlserverName, dbType) "
        "VALUES ('K1', 'ab', 'C:\\eski.mdb', 'SUNUCU', 'msSQL')");
    command.Execute();
    window->show();
    ASSERT_EQ(window->rdDB_Tipi->itemIndex(), 1);

    ui.answers = {Answer::No};
    window->btnAccessAyarSifirla->click();
    EXPECT_EQ(firstValue(settingsConnection(), "SELECT tabloOnEki FROM BaglantiAyar").toString(), "ab");

    window->btnAccessAyarSifirla->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    EXPECT_EQ(firstValue(settingsConnection(),
                         "SELECT tabloOnEki & '|' & dbType & '|' & IIf(accDBYolu Is Null, 'null', accDBYolu) "
                         "& '|' & sqlserverName FROM BaglantiAyar")
                  .toString(),
              "fr|Access|null|SUNUCU");
    EXPECT_EQ(window->rdDB_Tipi->itemIndex(), 0);  // the window shows the row again
    EXPECT_EQ(window->edtBa_TabloOnEki->text(), "fr");
    EXPECT_TRUE(log().contains("ACCESS SERVER/CLIENT AYARLARI SIFIRLANDI"));
}

TEST_F(Maintenance, ResetClearsTheSqlServerFieldsButNotTheSavedRow) {
    window->show();
    useFakeServer("gizli");
    window->cboDatabases->addItems({"A", "B"});
    window->CBInternetSQLAcik->setChecked(true);

    ui.answers = {Answer::No};
    window->cxButton4->click();
    EXPECT_EQ(window->EdtPassword->text(), "gizli");

    window->cxButton4->click();
    EXPECT_TRUE(window->EdtServerName->currentText().isEmpty());
    EXPECT_EQ(window->cboDatabases->count(), 0);
    EXPECT_TRUE(window->rbTrustedConnection->isChecked());
    EXPECT_FALSE(window->CBInternetSQLAcik->isChecked());
    EXPECT_EQ(window->EdtUserID->text(), "sa");
    EXPECT_TRUE(window->EdtPassword->text().isEmpty());
    EXPECT_TRUE(firstValue(settingsConnection(), "SELECT sqlserverName FROM BaglantiAyar").toString().isEmpty());
    EXPECT_TRUE(log().contains("SQL SERVER ALANLARI SIFIRLANDI"));
}

TEST_F(Maintenance, TheDatabaseFilesComeFromTheServer) {
    useFakeServer();
    window->edt_DatabaseName->setText("Muha'sebe");
    kavro::fake::ResultSet files{
        {{"name", kavro::fake::ColumnType::NVarChar},
         {"physical_name", kavro::fake::ColumnType::NVarChar},
         {"type_desc", kavro::fake::ColumnType::NVarChar}},
        {{"Muhasebe", "D:\\SQL\\Muhasebe.mdf", "ROWS"}, {"Muhasebe_log", "E:\\Log\\Muhasebe_log.ldf", "LOG"}}};
    server.answer("sys.master_files", Reply::rows(files));
    window->btnBilgileriGuncelle->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    EXPECT_EQ(QString::fromStdString(server.batches().back()).trimmed(),
              "SELECT name, physical_name, type_desc FROM sys.master_files WHERE database_id = DB_ID(N'Muha''sebe') "
              "ORDER BY file_id");
    EXPECT_EQ(window->grdDatabaseBilgi->item(0, 0)->text(), "Muhasebe");
    EXPECT_EQ(window->grdDatabaseBilgi->item(1, 0)->text(), "D:\\SQL\\Muhasebe.mdf");
    EXPECT_EQ(window->grdDatabaseBilgi->item(2, 0)->text(), "E:\\Log\\Muhasebe_log.ldf");

    server.answer("sys.master_files", Reply::rows({files.columns, {}}));
    window->btnBilgileriGuncelle->click();
    EXPECT_EQ(ui.messages, QStringList{"Veri tabanı bulunamadı: Muha'sebe"});
    EXPECT_TRUE(window->grdDatabaseBilgi->item(0, 0)->text().isEmpty());
}

TEST_F(Maintenance, TheCheckReportsASoundWorkspaceAndADamagedCopyOffTheWindowThread) {
    window->show();
    ASSERT_TRUE(runCheck());
    QString memo = window->mmVeriKontrol->toPlainText();
    EXPECT_TRUE(memo.contains("Ayar dosyası: " + dirVeri + kSettingsFileName + " SAĞLAM")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("Veri dosyası: " + dataFile() + " SAĞLAM")) << memo.toStdString();
    EXPECT_TRUE(window->btnVeriTabaniKontrol->isEnabled());
    EXPECT_TRUE(log().contains("VERİ TABANI KONTROLÜ BİTTİ"));

    // A page of the data file turned into one of no known kind.
    QFile data(dataFile());
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    ASSERT_TRUE(data.seek(data.size() - 4096));
    data.write(QByteArray(1, char(0x7f)));
    data.close();
    ASSERT_TRUE(runCheck());
    memo = window->mmVeriKontrol->toPlainText();
    const QStringList lines = memo.split('\n');
    const qsizetype problem = lines.indexOf(QRegularExpression("^SORUN: .*"));
    const qsizetype summary = lines.indexOf(QRegularExpression("^Veri dosyası: .* SORUN BULUNDU .*"));
    ASSERT_GE(problem, 0) << memo.toStdString();
    ASSERT_GT(summary, problem) << memo.toStdString();
}

TEST_F(Maintenance, AnAccdbDataFileIsDescribedCheckedAndCompacted) {
    // An Access 2010 file as the workspace's data file.
    ASSERT_TRUE(QFile::remove(dataFile()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KAVRO_FIXTURES_DIR "/V2010_testV2010.accdb"), dataFile()));
    QFile::setPermissions(dataFile(), QFile::ReadOwner | QFile::WriteOwner);
    window->show();
    window->btnAccessBilgi->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    EXPECT_EQ(gridLines(window->grdAccessBilgi).value(1), "Biçim=ACE 14");

    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(window->mmVeriKontrol->toPlainText().contains("Veri dosyası: " + dataFile() + " SAĞLAM"))
        << window->mmVeriKontrol->toPlainText().toStdString();

    const QVariant rows = firstValue(dataConnection(), "SELECT Count(*) FROM Table1");
    window->btnSikistirOnar->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith("Sıkıştırma ve onarım tamamlandı.")) << ui.messages[0].toStdString();
    EXPECT_EQ(firstValue(dataConnection(), "SELECT Count(*) FROM Table1"), rows);
    EXPECT_EQ(gridLines(window->grdAccessBilgi).value(1), "Biçim=ACE 14");
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(window->mmVeriKontrol->toPlainText().contains("Veri dosyası: " + dataFile() + " SAĞLAM"));
}

TEST_F(Maintenance, AnEncryptedDataFileIsCheckedWithTheConfiguredPassword) {
    ASSERT_TRUE(QFile::remove(dataFile()));
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(KAVRO_SOURCE_DIR "/tests/fixtures/jet-encrypted/db2013-enc.accdb"), dataFile()));
    QFile::setPermissions(dataFile(), QFile::ReadOwner | QFile::WriteOwner);
    std::string password = "wrong";
    window->setMaintenanceTargets([this, &password] {
        kavro::dbadmin::MaintenanceTargets t = targets();
        t.dataPassword = password;
        return t;
    });
    window->show();
    ASSERT_TRUE(runCheck());
    EXPECT_FALSE(window->mmVeriKontrol->toPlainText().contains("Veri dosyası: " + dataFile() + " SAĞLAM"));
    EXPECT_TRUE(window->mmVeriKontrol->toPlainText().contains("wrong password"))
        << window->mmVeriKontrol->toPlainText().toStdString();
    password = "1234";
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(window->mmVeriKontrol->toPlainText().contains("Veri dosyası: " + dataFile() + " SAĞLAM"))
        << window->mmVeriKontrol->toPlainText().toStdString();
}

TEST_F(Maintenance, TheCheckAsksTheServerForDbccCheckdbOnTheSqlServerKind) {
    window->show();
    window->rdDB_Tipi->setItemIndex(1);
    useFakeServer();
    window->cboDatabases->setCurrentText("Muhasebe");
    server.answer("DBCC CHECKDB", Reply::failure({8928, 1, 16, "Object ID 5: page (1:77) could not be processed."}));
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(server.batches().back(), "DBCC CHECKDB ([Muhasebe]) WITH NO_INFOMSGS");
    const QString memo = window->mmVeriKontrol->toPlainText();
    EXPECT_TRUE(memo.contains("SORUN: ")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("could not be processed")) << memo.toStdString();
    EXPECT_TRUE(memo.contains("SQL Server veri tabanı Muhasebe: DBCC CHECKDB SORUN BİLDİRDİ")) << memo.toStdString();
}
