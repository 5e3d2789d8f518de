// The administration window's server tools for the MySQL kind against a
// private MariaDB server on loopback: the connection test, the database list,
// a typed statement and the transfer of the data file into the chosen database.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "MariaDbServer.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "mssql/MySqlProvider.h"
#include "widgets/RadioGroup.h"
#include "tests/dbadmin/WindowFixture.h"

using namespace dbadmintest;

namespace {

// Every test in this suite shares one MariaDB server through the static pointer. The first SetUp
// creates it and TearDownTestSuite deletes it. Databases created on it, such as `aktarim`, stay
// there for the tests that run after.
class MySqlTools : public WindowFixture {
protected:
    // Runs the base suite setup first, then registers the MySQL provider once before any test.
    static void SetUpTestSuite() {
        WindowFixture::SetUpTestSuite();
        kavro::mssql::registerMySqlProvider();
    }
    // The server starts with the first test, so a server that cannot start
    // fails that test (in SetUpTestSuite it would pass as skipped).
    void SetUp() override {
        WindowFixture::SetUp();
        // Only the first test reaches the lines below. Later tests reuse both the running server
        // and the data seeded into it.
        if (mariaDb) return;
        mariaDb = new kavrotest::MariaDbServer();
        // Seeds a database whose name contains a space, plus a three-row table. Two of its rows
        // have aktif=1 (Çay and Süt), and the query test depends on that.
        mariaDb->runAsRoot(
            "CREATE DATABASE firma; CREATE DATABASE `ikinci firma`;"
            "CREATE TABLE firma.kalem (ad VARCHAR(20), aktif TINYINT(1));"
            "INSERT INTO firma.kalem VALUES ('Çay', 1), ('Kahve', 0), ('Süt', 1);");
    }
    static void TearDownTestSuite() {
        delete mariaDb;
        mariaDb = nullptr;
    }

    // The MySQL kind chosen and the fields pointed at the server.
    void useMariaDb(const QString& password) {
        // Item 2 of rdDB_Tipi is the MySQL kind. The stored "mySQL" also maps to index 2 in the
        // settings tests.
        window->rdDB_Tipi->button(2)->click();
        window->EdtServerName->setCurrentText(QStringLiteral("127.0.0.1:%1").arg(mariaDb->port()));
        // Chooses login info, so the user and password fields are used instead of a trusted
        // connection.
        window->rbLoginInfo->setChecked(true);
        window->EdtUserID->setText(QString::fromStdString(mariaDb->user()));
        window->EdtPassword->setText(password);
    }
    QString realPassword() const { return QString::fromStdString(mariaDb->password()); }
    // Drops the first log line, which is the "mmLogText" header present from creation. log()[0] is
    // therefore the first line actually logged.
    QStringList log() const { return window->logLines().mid(1); }

    // Kept static because gtest builds a new fixture object for each test.
    static kavrotest::MariaDbServer* mariaDb;
};
kavrotest::MariaDbServer* MySqlTools::mariaDb = nullptr;

TEST_F(MySqlTools, TheTestButtonAndTheDatabaseListReachTheServerWithAMaskedString) {
    useMariaDb(realPassword());
    window->btnBaglantiTest->click();
    EXPECT_EQ(ui.messages, QStringList{"BAğlantı BAŞARILI Oldu"});
    // A successful test adds exactly two lines after the header. The connection string is the
    // second of them.
    ASSERT_EQ(log().size(), 2);
    // The password is replaced by eight asterisks, whatever its real length.
    EXPECT_EQ(log()[1], QStringLiteral("Provider=MySQLProv;Data Source=127.0.0.1:%1;User ID=%2;Password=********")
                            .arg(mariaDb->port())
                            .arg(QString::fromStdString(mariaDb->user())));
    EXPECT_TRUE(window->fnk_SQLConnTest());

    // Listing fills cboDatabases. A name with a space and the system schema must both appear. The
    // joined list is printed if a check fails.
    window->btnSQLDatabaseList->click();
    QStringList listed;
    for (int i = 0; i < window->cboDatabases->count(); ++i) listed << window->cboDatabases->itemText(i);
    EXPECT_TRUE(listed.contains("firma")) << listed.join('|').toStdString();
    EXPECT_TRUE(listed.contains("ikinci firma")) << listed.join('|').toStdString();
    EXPECT_TRUE(listed.contains("information_schema")) << listed.join('|').toStdString();
    // Still only the test button's message: a successful listing shows no message box.
    EXPECT_EQ(ui.messages.size(), 1) << ui.messages.join('|').toStdString();
    // Checks the whole log, header included, so the real password appears nowhere in it.
    EXPECT_FALSE(window->logLines().join('\n').contains(realPassword()));
}

TEST_F(MySqlTools, ATypedQueryRunsInTheChosenDatabaseInTheMySqlDialect) {
    useMariaDb(realPassword());
    // The chosen database makes the unqualified table name `kalem` resolve. `aktif=True` relies on
    // MySQL treating TRUE as 1, so two of the three rows match, ordered Çay before Süt.
    window->cboDatabases->setCurrentText("firma");
    window->mmSqlDbQuery->setPlainText("SELECT ad FROM kalem WHERE aktif=True ORDER BY ad");
    window->btnSqlDbQueryCalistir->click();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    ASSERT_EQ(window->grdSqlDbQuery->rowCount(), 2);
    EXPECT_EQ(window->grdSqlDbQuery->item(0, 0)->text(), "Çay");
    EXPECT_EQ(window->grdSqlDbQuery->item(1, 0)->text(), "Süt");
}

TEST_F(MySqlTools, AWrongPasswordGivesTheFixedTextAndLogsTheServersReasonWithoutIt) {
    useMariaDb("yanlis-sifre");
    window->btnBaglantiTest->click();
    EXPECT_EQ(ui.messages, QStringList{"Bağlantı HATASI"});
    // A failure adds three lines after the header. The third holds the fixed text followed by the
    // server's own reason.
    ASSERT_EQ(log().size(), 3) << log().join('|').toStdString();
    EXPECT_TRUE(log()[2].startsWith("Bağlantı HATASI : ")) << log()[2].toStdString();
    EXPECT_TRUE(log()[2].contains("Access denied")) << log()[2].toStdString();
    EXPECT_FALSE(window->fnk_SQLConnTest());

    // Listing after the failed login shows a second message naming the server as host:port, and
    // leaves the combo empty.
    window->btnSQLDatabaseList->click();
    ASSERT_EQ(ui.messages.size(), 2);
    EXPECT_TRUE(ui.messages[1].contains(QStringLiteral("MySQL server 127.0.0.1:%1").arg(mariaDb->port())))
        << ui.messages[1].toStdString();
    EXPECT_EQ(window->cboDatabases->count(), 0);
    // The wrong password must appear in neither the log nor any message.
    EXPECT_FALSE((window->logLines() + ui.messages).join('\n').contains("yanlis-sifre"));
}

}  // namespace

namespace {

TEST_F(MySqlTools, TheDataFileMovesIntoTheChosenDatabase) {
    const QString dataFile = tmp.path() + "/kavroData.fdb";
    {
        auto db = jet::createDatabase(dataFile.toStdString());
        jet::WriteTransaction t(*db);
        jet::TableSpec companies{"fr_SirketKarti", {}, {}};
        companies.columns = {{"SirketID", jet::ColumnType::Long, 0, true}, {"SirketAdi", jet::ColumnType::Text, 80}};
        companies.indexes = {{"PrimaryKey", {{"SirketID"}}, true, true}};
        t.createTable(companies);
        // SirketID is given an empty Value, and only the company name is supplied.
        t.insertRow("fr_SirketKarti", {jet::Value{}, std::string("Çınar Gıda A.Ş.")});
        t.commit();
    }
    // The window learns the data file's path only through this callback.
    window->setMaintenanceTargets([dataFile] {
        kavro::dbadmin::MaintenanceTargets targets;
        targets.dataFile = dataFile;
        return targets;
    });
    // The target database must exist before the transfer, so root creates it here.
    mariaDb->runAsRoot("CREATE DATABASE aktarim");
    useMariaDb(realPassword());
    // With the MySQL kind selected, the transfer button's caption names MySQL.
    EXPECT_EQ(window->btnVeriAktar->text(), "VERİLERİ MYSQL'E AKTAR");
    window->cboDatabases->setCurrentText("aktarim");
    window->btnVeriAktar->click();
    ASSERT_EQ(ui.messages.size(), 1);
    // The completion message counts what was moved: here one table and one row.
    EXPECT_TRUE(ui.messages[0].startsWith("VERİ AKTARIMI TAMAMLANDI : 1 tablo, 1 satır"))
        << ui.messages[0].toStdString();
    // queryAsRoot returns each row followed by a newline. The Turkish letters must survive the
    // transfer.
    EXPECT_EQ(mariaDb->queryAsRoot("SELECT SirketAdi FROM aktarim.fr_SirketKarti"), "Çınar Gıda A.Ş.\n");
    EXPECT_FALSE(window->logLines().join('\n').contains(realPassword()));
}

}  // namespace
