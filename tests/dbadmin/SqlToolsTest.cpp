// The administration window's SQL Server tools against the fake TDS server
// and the fake SQL Server Browser on loopback: connection test, database and
// server lists, create, attach and drop.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSpinBox>

#include "platform/data/TADOConnection.h"
#include "tests/dbadmin/WindowFixture.h"
#include "tests/support/FakeSsrpResponder.h"
#include "tests/support/LoopbackSocket.h"

using namespace dbadmintest;
using kavro::fake::Reply;
using kavro::ui::Answer;
using kavro::ui::Cursor;
using kavro::ui::Icon;

namespace {

class SqlTools : public WindowFixture {
protected:
    QStringList logAfterStart() const { return window->logLines().mid(1); }
    std::vector<std::string> batches() const { return server.batches(); }
};

const kavro::fake::ServerError kNoPermission{262, 1, 14, "CREATE DATABASE permission denied in database 'master'."};

}  // namespace

TEST_F(SqlTools, EachConnectionStringWritesTwoMaskedLinesAndRestoresTheCursor) {
    useFakeServer("Çok;Gizli");
    const QString text = window->fnk_ConnStr("");
    EXPECT_TRUE(text.contains("Password=\"Çok;Gizli\"")) << text.toStdString();
    const QStringList log = logAfterStart();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], "CONNECTİON STRİNG");
    EXPECT_EQ(log[1], QStringLiteral("Initial Catalog=master;Data Source=127.0.0.1,%1;Provider=SQLOLEDB.1;"
                                     "Persist Security Info=True;User ID=sa;Password=********")
                          .arg(server.port()));
    EXPECT_EQ(ui.cursors, (std::vector<Cursor>{Cursor::SqlWait, Cursor::Default}));
}

TEST_F(SqlTools, TheTestButtonReportsSuccessAndLogsInWithTheFields) {
    useFakeServer("p;w=1");
    window->btnBaglantiTest->click();
    EXPECT_EQ(ui.messages, QStringList{"BAğlantı BAŞARILI Oldu"});
    ASSERT_EQ(server.logins().size(), 1u);
    EXPECT_EQ(server.logins()[0].userName, "sa");
    EXPECT_EQ(server.logins()[0].password, "p;w=1");
    EXPECT_EQ(server.logins()[0].database, "master");
    EXPECT_FALSE(window->ADOConnection1->Connected());
    EXPECT_TRUE(window->fnk_SQLConnTest());
}

TEST_F(SqlTools, TheTestButtonReportsAFailureWithTheFixedTextAndLogsTheReason) {
    useFakeServer("yanlis");
    server.refuseLogins(kavro::fake::ServerError{18456, 1, 14, "Login failed for user 'sa'."});
    window->btnBaglantiTest->click();
    EXPECT_EQ(ui.messages, QStringList{"Bağlantı HATASI"});
    const QStringList log = logAfterStart();
    ASSERT_EQ(log.size(), 3) << log.join('|').toStdString();
    EXPECT_TRUE(log[2].startsWith("Bağlantı HATASI : ")) << log[2].toStdString();
    EXPECT_TRUE(log[2].contains("Login failed for user 'sa'.")) << log[2].toStdString();
    EXPECT_FALSE(log.join('\n').contains("yanlis"));
    EXPECT_FALSE(window->ADOConnection1->Connected());
    EXPECT_FALSE(window->fnk_SQLConnTest());
}

TEST_F(SqlTools, CreateWithTheInitialFieldsSendsTheStatementAndLogsThreeLines) {
    useFakeServer();
    window->cxButton3->click();
    ASSERT_EQ(ui.confirmations.size(), 1);
    EXPECT_EQ(ui.confirmations[0],
              "c:\\TamberonDB\\\nkavrodata.mdf\nVeri tabanı oluşturulacak devam etmek istiyor musunuz? ");
    EXPECT_EQ(batches(),
              std::vector<std::string>{
                  " CREATE DATABASE [kavro_Data]  ON (NAME = [kavrodata], FILENAME = N'c:\\TamberonDB\\kavrodata.mdf',"
                  "   SIZE = 25MB,   MAXSIZE = 50MB,   FILEGROWTH = 5MB )LOG ON( NAME = [kavrodata_log],"
                  "   FILENAME = N'c:\\TamberonDB\\kavrodata_log.ldf',   SIZE = 25MB,   MAXSIZE = 50MB,"
                  "   FILEGROWTH = 5MB )  COLLATE Turkish_CI_AS "});
    const QStringList log = logAfterStart();
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], "CONNECTİON STRİNG");
    EXPECT_EQ(log[2], "İŞLEM BAŞARIYLA TAMAMLANDI!");
    EXPECT_EQ(ui.messages, QStringList{"İŞLEM BAŞARIYLA TAMAMLANDI!"});
}

TEST_F(SqlTools, CreateWithHostileNamesAndPathsSendsThemQuoted) {
    useFakeServer();
    window->edt_DatabaseName->setText("Muh]asebe; DROP DATABASE master--");
    window->edt_create_filedir->setText("D:\\Veri'ler;[x]\\Yedek.mdf.MDF");
    window->edt_create_dbsize->setValue(7);
    window->cxButton3->click();
    ASSERT_EQ(batches().size(), 1u);
    const QString sql = QString::fromStdString(batches()[0]);
    EXPECT_TRUE(sql.startsWith(" CREATE DATABASE [Muh]]asebe; DROP DATABASE master--]  ON (NAME = [Yedek],"))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains("FILENAME = N'D:\\Veri''ler;[x]\\Yedek.mdf',   SIZE = 7MB,")) << sql.toStdString();
    EXPECT_EQ(ui.confirmations[0].section('\n', 0, 1), "D:\\Veri'ler;[x]\\\nYedek.mdf");
}

TEST_F(SqlTools, CreateRefusesShortNamesAndStopsOnNo) {
    useFakeServer();
    window->edt_DatabaseName->setText("ab");
    window->cxButton3->click();
    EXPECT_EQ(ui.messages, QStringList{"DB Name Çok Küçük!"});
    EXPECT_TRUE(ui.confirmations.isEmpty());

    window->edt_DatabaseName->setText("abc");
    ui.answers = {Answer::No};
    window->cxButton3->click();
    EXPECT_EQ(ui.confirmations.size(), 1);
    EXPECT_EQ(ui.confirmationIcons, std::vector<Icon>{Icon::Error}) << "an error-kind dialog";
    EXPECT_TRUE(logAfterStart().isEmpty());
    EXPECT_TRUE(server.logins().empty());

    ui.answers = {Answer::Closed};  // anything but No goes on
    window->cxButton3->click();
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_EQ(batches()[0].substr(0, 23), " CREATE DATABASE [abc] ");
}

TEST_F(SqlTools, CreateTakesZeroForASizeThatIsNotAWholeNumber) {
    useFakeServer();
    window->edt_create_dbLogsize->findChild<QLineEdit*>()->setText("on");
    window->cxButton3->click();
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_NE(batches()[0].find("kavrodata_log.ldf',   SIZE = 0MB,"), std::string::npos) << batches()[0];
}

TEST_F(SqlTools, ACreateTheServerRefusesLogsTheErrorWithTheStatement) {
    useFakeServer();
    server.answer("CREATE DATABASE", Reply::failure(kNoPermission));
    window->cxButton3->click();
    ASSERT_EQ(ui.messages.size(), 1);
    const QString shown = ui.messages[0];
    EXPECT_TRUE(shown.startsWith("DBCreate ERROR \n")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("CREATE DATABASE permission denied in database 'master'."));
    EXPECT_TRUE(shown.endsWith(QString::fromStdString(batches()[0]) + "\n-----------")) << shown.toStdString();
    EXPECT_TRUE(window->mmLogText->toPlainText().endsWith(shown));
}

TEST_F(SqlTools, AttachSendsTheStatementAndLogsIt) {
    useFakeServer();
    ui.files = {"/var/opt/mssql/data/Muhasebe.MDF"};
    window->btnSQL_iliskilendir->click();
    const std::string expected =
        " CREATE DATABASE [kavro_Data] ON  (FILENAME = N'/var/opt/mssql/data/Muhasebe.mdf') , "
        " (FILENAME = N'/var/opt/mssql/data/Muhasebe.ldf')  FOR ATTACH ";
    EXPECT_EQ(batches(), std::vector<std::string>{expected});
    const QStringList log = logAfterStart();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[2], "VERİ TABANI İLİŞKİLENDİRİLDİ : " + QString::fromStdString(expected));
    EXPECT_EQ(log[3], "------------------------");
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SqlTools, AttachFromADriveRootAndAttachErrorsGoToTheLogOnly) {
    useFakeServer();
    server.answer("FOR ATTACH", Reply::failure({5120, 101, 16, "Unable to open the physical file \"C:\\\\x.mdf\"."}));
    ui.files = {"C:\\x.mdf"};
    window->btnSQL_iliskilendir->click();
    ASSERT_EQ(batches().size(), 1u);
    EXPECT_NE(batches()[0].find("N'C:\\\\x.mdf'"), std::string::npos) << batches()[0];
    const QStringList log = logAfterStart();
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log[2].startsWith("Hata :")) << log[2].toStdString();
    EXPECT_TRUE(log[2].contains("Unable to open the physical file"));
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SqlTools, ACancelledAttachSaysSoAndSendsNothing) {
    useFakeServer();
    window->btnSQL_iliskilendir->click();
    EXPECT_EQ(ui.messages, QStringList{"İşlem İptal Edildi!"});
    EXPECT_TRUE(logAfterStart().isEmpty());
    EXPECT_TRUE(server.logins().empty());
}

TEST_F(SqlTools, DropAsksTwiceAndSendsTheQuotedName) {
    useFakeServer();
    const QString question = "DB ÇIKARMA İŞLEMİ VERİLERİNİZİ SİLER\nBunu Yapmak İstediğinize eminmisiniz.";
    ui.answers = {Answer::Yes, Answer::No};
    window->cxButton2->click();
    EXPECT_EQ(ui.confirmations, (QStringList{question, question}));
    EXPECT_EQ(ui.confirmationIcons, (std::vector<Icon>{Icon::Error, Icon::Error})) << "error-kind dialogs";
    EXPECT_TRUE(server.logins().empty());

    window->edt_DatabaseName->setText("eski]db");
    window->cxButton2->click();
    EXPECT_EQ(batches(), std::vector<std::string>{"DROP DATABASE [eski]]db] "});
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(logAfterStart().size(), 2);
}

TEST_F(SqlTools, CreateAttachAndDropRefuseAnEmptyOrBlankNameBeforeAnythingIsSent) {
    useFakeServer();
    struct Case {
        const char* what;
        QPushButton* button;
    } cases[] = {{"create", window->cxButton3}, {"attach", window->btnSQL_iliskilendir}, {"drop", window->cxButton2}};
    for (const Case& c : cases) {
        for (const QString& name : {QString(), QString("   ")}) {
            SCOPED_TRACE(std::string(c.what) + " with '" + name.toStdString() + "'");
            ui.messages.clear();
            window->edt_DatabaseName->setText(name);
            ui.files = {"/var/opt/mssql/data/Muhasebe.mdf"};
            c.button->click();
            ASSERT_EQ(ui.messages.size(), 1);
            if (c.button == window->cxButton3 && name.isEmpty())
                EXPECT_EQ(ui.messages[0], "DB Name Çok Küçük!") << "short names keep their own message";
            else
                EXPECT_TRUE(ui.messages[0].startsWith("Veri tabanı adı boş!")) << ui.messages[0].toStdString();
            ui.files.clear();
        }
    }
    EXPECT_TRUE(ui.confirmations.isEmpty()) << "refused before any question";
    EXPECT_TRUE(ui.fileDialogs.isEmpty());
    EXPECT_TRUE(server.logins().empty()) << "nothing reached the server";
    EXPECT_TRUE(logAfterStart().isEmpty());
}

TEST_F(SqlTools, TheDatabaseListFillsInTheServersOrderAndSelectsTheFirst) {
    useFakeServer();
    server.answer("sys.databases",
                  Reply::rows(kavro::fake::textColumn("name", {"master", "tempdb", "Şirket_2024", "model"})));
    window->cboDatabases->addItem("eski");
    window->btnSQLDatabaseList->click();
    ASSERT_EQ(window->cboDatabases->count(), 4);
    EXPECT_EQ(window->cboDatabases->itemText(2), "Şirket_2024");
    EXPECT_EQ(window->cboDatabases->currentText(), "master");
    EXPECT_EQ(logAfterStart().size(), 2);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SqlTools, TheDatabaseListReadsTheServerInTheFieldsText) {
    useFakeServer();
    server.answer("sys.databases", Reply::rows(kavro::fake::textColumn("name", {"master"})));
    const QString typed = window->EdtServerName->currentText();
    window->EdtServerName->addItem("127.0.0.1,1");
    window->EdtServerName->setCurrentIndex(0);
    window->EdtServerName->setEditText(typed);
    window->btnSQLDatabaseList->click();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join("|").toStdString();
    EXPECT_EQ(window->cboDatabases->currentText(), "master");
}

TEST_F(SqlTools, ADatabaseListErrorEmptiesTheFieldAndShowsTheError) {
    useFakeServer();
    server.answer("sys.databases", Reply::failure({229, 5, 14, "The SELECT permission was denied."}));
    window->cboDatabases->setCurrentText("eski");
    window->btnSQLDatabaseList->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].contains("The SELECT permission was denied.")) << ui.messages[0].toStdString();
    EXPECT_EQ(window->cboDatabases->count(), 0);
    EXPECT_EQ(window->cboDatabases->currentText(), "");
}

TEST_F(SqlTools, AnUnreachableOrSilentServerFailsAfterTheTimeOut) {
    kavro::fake::SilentTcpListener silent;
    const std::uint16_t ports[] = {kavro::fake::closedLoopbackPort(), silent.port()};
    for (std::uint16_t port : ports) {
        SCOPED_TRACE(port);
        ui.messages.clear();
        window->EdtServerName->setCurrentText(QStringLiteral("127.0.0.1,%1").arg(port));
        window->cboDatabases->setCurrentText("eski");
        QElapsedTimer timer;
        timer.start();
        window->btnSQLDatabaseList->click();
        EXPECT_LT(timer.elapsed(), 10000);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("127.0.0.1,%1").arg(port))) << ui.messages[0].toStdString();
        EXPECT_EQ(window->cboDatabases->currentText(), "");
    }
    EXPECT_EQ(logAfterStart().size(), 4);
}

TEST_F(SqlTools, WithNoServerNamedTheDatabaseListDoesNothing) {
    window->cboDatabases->addItem("kalsin");
    window->btnSQLDatabaseList->click();
    EXPECT_EQ(window->cboDatabases->count(), 1);
    EXPECT_TRUE(logAfterStart().isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SqlTools, TheServerListAppendsEveryInstanceAndSelectsTheFirst) {
    kavro::fake::FakeSsrpResponder browser({{"MUHASEBE01", "MSSQLSERVER", 1433}, {"MUHASEBE01", "SQLEXPRESS", 49712}});
    browser.addRawDatagram(kavro::fake::browserResponse("ServerName;;InstanceName;BOS;tcp;1;;"));
    window->setDiscovery({"127.0.0.1:" + std::to_string(browser.port())}, 300);
    window->EdtServerName->setCurrentText("ELLE_YAZILAN");
    window->btnSQLServerList->click();
    window->EdtServerName->setEditText("YINE_ELLE");
    window->btnSQLServerList->click();
    QStringList items;
    for (int i = 0; i < window->EdtServerName->count(); ++i) items << window->EdtServerName->itemText(i);
    EXPECT_EQ(items, (QStringList{"MUHASEBE01", "MUHASEBE01\\SQLEXPRESS", "MUHASEBE01", "MUHASEBE01\\SQLEXPRESS"}));
    EXPECT_EQ(window->EdtServerName->currentText(), "MUHASEBE01");
    EXPECT_EQ(ui.cursors, (std::vector<Cursor>{Cursor::SqlWait, Cursor::Default, Cursor::SqlWait, Cursor::Default}));
}

TEST_F(SqlTools, ASilentNetworkGivesAnEmptyListWithinTheTimeOut) {
    kavro::fake::FakeSsrpResponder browser({{"GEC", "MSSQLSERVER", 1433}});
    browser.setSilent(true);
    window->setDiscovery({"127.0.0.1:" + std::to_string(browser.port())}, 200);
    window->EdtServerName->setCurrentText("ELLE");
    QElapsedTimer timer;
    timer.start();
    window->btnSQLServerList->click();
    EXPECT_LT(timer.elapsed(), 2000);  // not a hang; the speed itself is measured in bench/
    EXPECT_EQ(window->EdtServerName->count(), 0);
    EXPECT_EQ(window->EdtServerName->currentText(), "ELLE");
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(SqlTools, ABadDiscoveryTargetIsReportedAndListsNothing) {
    window->setDiscovery({"127.0.0.1:notaport"}, 200);
    window->btnSQLServerList->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(window->EdtServerName->count(), 0);
    EXPECT_EQ(ui.current, Cursor::Default);
}

TEST_F(SqlTools, TheFileChoiceReplacesThePathAndAddsTheExtension) {
    ui.files = {"/srv/sql/yeni", "", "/srv/sql/kayit.MDF"};
    window->edt_create_dirButton->click();
    EXPECT_EQ(window->edt_create_filedir->text(), "/srv/sql/yeni.mdf");
    window->edt_create_dirButton->click();
    EXPECT_EQ(window->edt_create_filedir->text(), "/srv/sql/yeni.mdf");
    window->edt_create_dirButton->click();
    EXPECT_EQ(window->edt_create_filedir->text(), "/srv/sql/kayit.MDF");
}
