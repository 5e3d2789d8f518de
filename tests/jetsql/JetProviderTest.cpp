// The Jet provider under the data-access layer: connections opened with the
// workspace's connection strings as composed, queries with typed fields,
// Locate, and Post writing rows back to the Jet table.
#include <gtest/gtest.h>

#include <QDateTime>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/provider/JetProvider.h"
#include "jetsql/JetSqlSession.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "settings/SettingsConnection.h"

namespace jetsql {
namespace {

class JetProviderTest : public ::testing::Test {
protected:
    // Semicolon, equals sign, space and quotes all sit in the password. The composed connection
    // strings must carry it intact for the file to open.
    static constexpr const char* kPassword = "pw;with=odd 'chars'";

    void SetUp() override {
        // Registered before any connection in the fixture is opened.
        registerJetProvider();
        // The process id and test name make the directory unique. Removing it first clears
        // whatever an earlier run left.
        dir =
            std::filesystem::temp_directory_path() / ("kavro-provider-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The trailing slash is part of the directory handed to the connection-string builders,
        // which add the file name to it.
        dirVeri = QString::fromStdString(dir.string()) + "/";
        jet::CreateOptions options;
        options.password = kPassword;
        // The data file is created with the password, so every later open must supply it.
        jet::createDatabase(dir.string() + "/kavroData.fdb", options);
        JetSqlSession s(dir.string() + "/kavroData.fdb", {std::string(kPassword), false});
        s.execute(
            "CREATE TABLE fr_SirketKarti (SirketID COUNTER PRIMARY KEY, SirketAdi TEXT(225), "
            "Varsayilan YESNO, Silindi YESNO, Kurulus DATETIME, Sermaye CURRENCY)");
        // #1/2/2020# is read month first; the tests expect 2 January 2020.
        s.execute(
            "INSERT INTO fr_SirketKarti (SirketAdi, Varsayilan, Silindi, Kurulus, Sermaye) VALUES "
            "('Zeytin Gıda', False, False, #1/2/2020#, 1000)");
        s.execute("INSERT INTO fr_SirketKarti (SirketAdi, Varsayilan, Silindi) VALUES ('Şişli Ticaret', True, False)");
        // Rows 2 and 3 have Varsayilan True, and only row 3 has Silindi True. Queries that filter
        // Silindi = False therefore see rows 1 and 2.
        s.execute("INSERT INTO fr_SirketKarti (SirketAdi, Varsayilan, Silindi) VALUES ('Silinmiş', True, True)");
        connection.SetLoginPrompt(false);
        connection.SetMode(cmShareDenyNone);
        // Only configured here; each test opens it or uses it through a query or command.
        connection.SetConnectionString(dataConnectionString(dirVeri, "kavroData.fdb", kPassword));
    }
    void TearDown() override {
        // Closed before the directory holding its file is removed.
        connection.Close();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    QString dirVeri;
    TADOConnection connection;
};

TEST_F(JetProviderTest, OpensWithTheComposedConnectionStrings) {
    connection.Open();
    EXPECT_TRUE(connection.Connected());

    // The settings-file string: "Data Source =", engine type, locale and a trailing blank.
    std::filesystem::copy_file(dir / "kavroData.fdb", dir / "frm_ayar.fdb");
    TADOConnection settings;
    settings.SetLoginPrompt(false);
    settings.SetConnectionString(settingsConnectionString(dirVeri, kPassword));
    settings.Open();
    EXPECT_TRUE(settings.Connected());

    TADOConnection wrong;
    wrong.SetLoginPrompt(false);
    wrong.SetConnectionString(dataConnectionString(dirVeri, "kavroData.fdb", "not it"));
    try {
        wrong.Open();
        // FAIL() only runs if Open returns, that is, if the wrong password was accepted.
        FAIL() << "a wrong password opened the file";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("kavroData.fdb")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("password")) << e.Message().toStdString();
        // The message names the file and mentions the password but does not repeat the password
        // given.
        EXPECT_FALSE(e.Message().contains("not it")) << e.Message().toStdString();
    }
    EXPECT_FALSE(wrong.Connected());

    wrong.SetConnectionString(dataConnectionString(dirVeri, "missing.fdb", kPassword));
    // A missing file is refused with the same error type as a wrong password.
    EXPECT_THROW(wrong.Open(), EDatabaseError);
}

TEST_F(JetProviderTest, CompanyQueryHasTypedFieldsAndLocates) {
    TADOQuery q;
    q.SetConnection(&connection);
    // The SQL is added as separate lines with uneven spacing; the query must join them into one
    // statement.
    q.SQL().Add("Select ");
    q.SQL().Add("SirketID,SirketAdi,Varsayilan,Kurulus,Sermaye");
    q.SQL().Add("  FROM fr_SirketKarti ");
    q.SQL().Add("Where Silindi=False ");
    q.Open();
    // The deleted row is filtered out, leaving rows 1 and 2.
    ASSERT_EQ(2, q.RecordCount());
    EXPECT_EQ(ftAutoInc, q.FieldByName("SirketID")->DataType());
    EXPECT_TRUE(q.FieldByName("SirketID")->ReadOnly());
    EXPECT_EQ(ftWideString, q.FieldByName("SirketAdi")->DataType());
    // The size comes from the column's TEXT(225) declaration.
    EXPECT_EQ(225, q.FieldByName("SirketAdi")->Size());
    EXPECT_EQ(ftBoolean, q.FieldByName("Varsayilan")->DataType());
    EXPECT_EQ(ftDateTime, q.FieldByName("Kurulus")->DataType());
    EXPECT_EQ(ftCurrency, q.FieldByName("Sermaye")->DataType());
    EXPECT_EQ(QDateTime(QDate(2020, 1, 2), QTime(0, 0)), q.FieldByName("Kurulus")->Value().toDateTime());
    EXPECT_DOUBLE_EQ(1000.0, q.FieldByName("Sermaye")->Value().toDouble());

    // Of the two rows, only row 2 has Varsayilan True, so Locate lands on 'Şişli Ticaret'.
    EXPECT_TRUE(q.Locate("Varsayilan", true, loCaseInsensitive | loPartialKey));
    EXPECT_EQ("Şişli Ticaret", q.FieldByName("SirketAdi")->AsString());
    EXPECT_EQ(2, q.FieldByName("SirketID")->AsInteger());
    // Either the upper-case form with a dotted İ or the plain lower-case form is enough to move to
    // row 1.
    EXPECT_TRUE(q.Locate("SirketAdi", "ZEYTİN", loCaseInsensitive | loPartialKey) ||
                q.Locate("SirketAdi", "zeytin", loCaseInsensitive | loPartialKey));
    EXPECT_EQ(1, q.FieldByName("SirketID")->AsInteger());

    TADOQuery bad;
    bad.SetConnection(&connection);
    bad.SQL().Add("Select Nothing FROM fr_SirketKarti");
    try {
        bad.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        // A query over an unknown column fails on Open, and the message names the column.
        EXPECT_TRUE(e.Message().contains("no such column: Nothing")) << e.Message().toStdString();
    }
}

// Date/Time Extended columns of an Access 2019 file: date-time fields whose
// value is the ISO text with all seven decimals; calculated columns are
// read-only fields of their result's type.
TEST_F(JetProviderTest, ExtendedDatesAreDateTimeFieldsWithEveryDecimal) {
    const std::string file = "V2019_extDateTestV2019.accdb";
    // The fixture is copied into the test's directory so the connection string can name it like
    // the data file.
    std::filesystem::copy_file(std::string(KAVRO_FIXTURES_DIR) + "/" + file, dir / file);
    TADOConnection access;
    access.SetLoginPrompt(false);
    access.SetConnectionString(dataConnectionString(dirVeri, QString::fromStdString(file), kPassword));
    TADOQuery q;
    q.SetConnection(&access);
    q.SQL().Add("SELECT DateExt, DateNormalCalc FROM Table1 WHERE ID = 6");
    q.Open();
    ASSERT_EQ(1, q.RecordCount());
    EXPECT_EQ(ftDateTime, q.FieldByName("DateExt")->DataType());
    // The string form keeps all seven decimals stored in the file.
    EXPECT_EQ("2021-06-14T22:45:12.3456789", q.FieldByName("DateExt")->AsString());
    const QDateTime expected(QDate(2021, 6, 14), QTime(22, 45, 12, 345));
    // QDateTime holds milliseconds only, so the date-time form may be up to 1 ms away from
    // .3456789.
    EXPECT_LE(std::abs(expected.msecsTo(q.FieldByName("DateExt")->AsDateTime())), 1);
    EXPECT_EQ(ftDateTime, q.FieldByName("DateNormalCalc")->DataType());
    EXPECT_TRUE(q.FieldByName("DateNormalCalc")->ReadOnly());
    // The calculated column's result carries no fraction of a second.
    EXPECT_EQ(QDateTime(QDate(2021, 6, 14), QTime(22, 45, 12)), q.FieldByName("DateNormalCalc")->AsDateTime());
    access.Close();
}

TEST_F(JetProviderTest, ExpressionFieldsTakeTheJetTypeOfTheirValues) {
    TADOQuery q;
    q.SetConnection(&connection);
    q.SQL().Add(
        "SELECT Max(Kurulus) AS SonKurulus, Sum(Sermaye) AS Toplam, Kurulus + 1 AS Ertesi, "
        "CLng(Sermaye) AS Tam FROM fr_SirketKarti WHERE Kurulus Is Not Null GROUP BY SirketAdi");
    q.Open();
    ASSERT_EQ(1, q.RecordCount());
    EXPECT_EQ(ftDateTime, q.FieldByName("SonKurulus")->DataType());
    EXPECT_EQ(QDateTime(QDate(2020, 1, 2), QTime(0, 0)), q.FieldByName("SonKurulus")->Value().toDateTime());
    EXPECT_EQ(ftCurrency, q.FieldByName("Toplam")->DataType());
    EXPECT_DOUBLE_EQ(1000.0, q.FieldByName("Toplam")->Value().toDouble());
    // Adding 1 to a date gives a date one day later, 3 January 2020, and the field stays a
    // date-time field.
    EXPECT_EQ(ftDateTime, q.FieldByName("Ertesi")->DataType());
    EXPECT_EQ(QDateTime(QDate(2020, 1, 3), QTime(0, 0)), q.FieldByName("Ertesi")->Value().toDateTime());
    // CLng turns the currency value into a Long, reported as an integer field.
    EXPECT_EQ(ftInteger, q.FieldByName("Tam")->DataType());
}

TEST_F(JetProviderTest, PostInsertsAndUpdatesThroughTheTable) {
    TADOQuery q;
    q.SetConnection(&connection);
    q.SQL().SetText("SELECT * FROM fr_SirketKarti WHERE Silindi = False");
    q.Open();
    q.Insert();
    q.FieldByName("SirketAdi")->SetAsString("Ödemiş Tarım");
    q.FieldByName("Varsayilan")->SetAsBoolean(true);
    // Only the name and Varsayilan are set; Post writes a new row through the table.
    q.Post();
    // The three seed rows took 1 to 3, so the new row's autonumber is 4, read back into the field
    // after Post.
    EXPECT_EQ(4, q.FieldByName("SirketID")->AsInteger()) << "the autonumber comes back";
    // Silindi was never assigned and reads back as False.
    EXPECT_FALSE(q.FieldByName("Silindi")->AsBoolean());

    // First is row 1, 'Zeytin Gıda', the row edited below.
    q.First();
    q.Edit();
    q.FieldByName("SirketAdi")->SetAsString("Zeytin Gıda A.Ş.");
    q.FieldByName("Kurulus")->SetValue(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
    q.Post();

    TADOQuery check;
    check.SetConnection(&connection);
    check.SQL().SetText("SELECT SirketID, SirketAdi, Kurulus FROM fr_SirketKarti ORDER BY SirketID");
    check.Open();
    // This query has no filter, so it counts the three seed rows plus the inserted one.
    EXPECT_EQ(4, check.RecordCount());
    EXPECT_EQ("Zeytin Gıda A.Ş.", check.FieldByName("SirketAdi")->AsString());
    EXPECT_EQ(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)), check.FieldByName("Kurulus")->Value().toDateTime());
    // Last, in SirketID order, is the row inserted above.
    check.Last();
    EXPECT_EQ("Ödemiş Tarım", check.FieldByName("SirketAdi")->AsString());

    // A value the column cannot hold: Post fails, the query stays in edit with the value.
    q.Edit();
    // 300 characters do not fit the TEXT(225) column.
    q.FieldByName("SirketAdi")->SetAsString(QString(300, 'x'));
    EXPECT_THROW(q.Post(), EDatabaseError);
    // The failed Post leaves the query in edit mode instead of dropping the change.
    EXPECT_EQ(dsEdit, q.State());
}

TEST_F(JetProviderTest, CommandsReportRowsChanged) {
    TADOCommand command;
    command.SetConnection(&connection);
    command.SetCommandText("UPDATE fr_SirketKarti SET Varsayilan = False WHERE Varsayilan = True");
    // Rows 2 and 3 had Varsayilan True, so two rows change.
    EXPECT_EQ(2, command.Execute());
    command.SetCommandText("DELETE FROM fr_SirketKarti WHERE Silindi = True");
    // Only row 3 is marked deleted.
    EXPECT_EQ(1, command.Execute());
    command.SetCommandText("UPDATE fr_SirketKarti SET Nothing = 1");
    EXPECT_THROW(command.Execute(), EDatabaseError);
}

// A file this user may read but not write opens read-only: queries work and
// a write fails naming the file. Runs in a child process, which as root
// becomes an unprivileged user first (root may write any file).
TEST_F(JetProviderTest, AFileThatCannotBeWrittenOpensReadOnly) {
    const std::string file = dir.string() + "/kavroData.fdb";
    // The directory stays readable and searchable for everyone, and the owner keeps full rights so
    // TearDown can remove it.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
    // Every write bit is taken off the data file.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgid must come before setuid, since after giving up root the process can no longer
        // change its group. Each _exit code below names the check that failed, and _exit skips the
        // child's exit handlers.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        try {
            connection.Open();
            TADOQuery q;
            q.SetConnection(&connection);
            q.SQL().SetText("SELECT SirketAdi FROM fr_SirketKarti WHERE Silindi = False");
            q.Open();
            // Reading works: the two rows not marked deleted come back.
            if (q.RecordCount() != 2) ::_exit(11);
            TADOCommand command;
            command.SetConnection(&connection);
            command.SetCommandText("DELETE FROM fr_SirketKarti");
            try {
                // The delete must throw. Reaching the next line means the read-only file was
                // written.
                command.Execute();
                ::_exit(12);
            } catch (const EDatabaseError& e) {
                if (!e.Message().contains("kavroData.fdb")) ::_exit(13);
            }
        } catch (...) {
            ::_exit(14);
        }
        ::_exit(0);
    }
    int status = 0;
    // The parent takes the child's status and requires a normal exit with code 0.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    // Gives the owner back write permission on the file.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

}  // namespace
}  // namespace jetsql
