// The settings load on the workspace's real settings file: the defaults, the
// first row of BaglantiAyar over them, the two prefixes; and the state it
// leaves when the file, its password, its table or a column is wrong.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/RecordingUi.h"
#include "settings/SettingsConnection.h"
#include "settings/SettingsLoad.h"
#include "sqlhelpers/FonkDBU.h"
#include "tests/settings/JetWorkspace.h"
#include "tests/sqlhelpers/QStringPrinter.h"

using namespace kavro::settings;

namespace settingstest {
namespace {

// One saved row as SQL literals, "Null" included.
struct SavedRow {
    QString tabloOnEki, server, database, user, password, trusted, loginInfo, internet, dbType;
};

const SavedRow kSqlServerRow{
    "'ab'", "'SUNUCU\\SQLEXPRESS'", "'Muhasebe'", "'kullanıcı'", "' Gizli;1 '", "True", "False", "True", "'msSQL'"};

class SettingsLoad : public JetWorkspace {
protected:
    void SetUp() override {
        JetWorkspace::SetUp();
        adoBaglantiAyar.setObjectName("adoBaglantiAyar");
        declareSettingsFields(adoBaglantiAyar);
    }

    // What an earlier run left in the shared state.
    static void presetEarlierState() {
        myConnInfo.ConnString = "önceki";
        myConnInfo.Db_Type = "mySQL";
        myConnInfo.isClient = true;
        myConnInfo.tabloAdi_Main = "xy_";
        myConnInfo.tabloAdi_SirketId = "7";
        myConnInfo.tabloAdi_DonemId = "9";
        myConnInfo.tabloAdi_SirketDonem = "xy_7_9_";
        myConnInfo.dbFileName = "başka.fdb";
        myConnInfo.dbFilePassword = "eski";
        myConnInfo.ty_serverName = "ÖNCEKİ";
        myConnInfo.ty_dbName = "EskiVT";
        myConnInfo.ty_userName = "eskiKullanici";
        myConnInfo.ty_passWord = "eskiSifre";
        myConnInfo.ty_rbTrustedConnection = true;
        myConnInfo.ty_rbLoginInfo = true;
        myConnInfo.ty_CBInternetSQLAcik = true;
        SQLTabloAdi_Main = "xy_";
        SQLTabloAdi = "xy_7_9_";
    }

    void insert(const SavedRow& r) {
        runOnSettings(QStringLiteral("INSERT INTO BaglantiAyar (ayarKodu, tabloOnEki, sqlserverName, sqldbName, "
                                     "sqluserName, sqlsifre, sqlTrustedConnection, sqlLoginInfo, sqlInternetSQLAcik, "
                                     "dbType) VALUES ('K', %1, %2, %3, %4, %5, %6, %7, %8, %9)")
                          .arg(r.tabloOnEki, r.server, r.database, r.user, r.password, r.trusted, r.loginInfo,
                               r.internet, r.dbType));
    }

    void load() { load(settingsConnection()); }
    void load(const QString& connectionString) {
        loadSavedSettings(adoBaglantiAyar, fonkDB, connectionString, dataPassword());
    }

    // What every load leaves, whatever the table holds.
    void expectLoadDefaults() const {
        EXPECT_TRUE(myConnInfo.ConnString.isEmpty());
        EXPECT_FALSE(myConnInfo.isClient);
        EXPECT_EQ(myConnInfo.dbFileName, "kavroData.fdb");
        EXPECT_EQ(myConnInfo.dbFilePassword, dataPassword());
        EXPECT_EQ(myConnInfo.tabloAdi_SirketId, "7") << "left alone";
        EXPECT_EQ(myConnInfo.tabloAdi_DonemId, "9") << "left alone";
        EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('|').toStdString();
    }

    kavro::ui::RecordingUi ui;
    TFonkDB fonkDB;
    TADOQuery adoBaglantiAyar;
};

TEST_F(SettingsLoad, CopiesTheFirstRowOverTheDefaults) {
    struct Expected {
        QString dbType, main, period, server, database, user, password;
        bool trusted, loginInfo, internet;
    };
    struct Case {
        const char* name;
        std::vector<SavedRow> rows;
        Expected expected;
    } cases[] = {
        {"empty table",
         {},
         {"Access", "fr_", "fr_1_1_", "ÖNCEKİ", "EskiVT", "eskiKullanici", "eskiSifre", true, true, true}},
        {"one row",
         {kSqlServerRow},
         {"msSQL", "ab_", "ab_1_1_", "SUNUCU\\SQLEXPRESS", "Muhasebe", "kullanıcı", " Gizli;1 ", true, false, true}},
        {"two rows: the first delivered",
         {kSqlServerRow, {"'cd'", "'İKİNCİ'", "Null", "Null", "Null", "False", "True", "False", "'mySQL'"}},
         {"msSQL", "ab_", "ab_1_1_", "SUNUCU\\SQLEXPRESS", "Muhasebe", "kullanıcı", " Gizli;1 ", true, false, true}},
        {"empty prefix",
         {{"''", "''", "''", "''", "''", "False", "False", "False", "'Access'"}},
         {"Access", "_", "_1_1_", "", "", "", "", false, false, false}},
        {"null columns",
         {{"Null", "Null", "Null", "Null", "Null", "Null", "Null", "Null", "Null"}},
         {"", "_", "_1_1_", "", "", "", "", false, false, false}},
        {"unknown kind kept as stored",
         {{"'fr'", "Null", "Null", "Null", "Null", "False", "True", "False", "'oracle '"}},
         {"oracle ", "fr_", "fr_1_1_", "", "", "", "", false, true, false}},
        {"kind in another letter case kept as stored",
         {{"'Şb'", "Null", "Null", "Null", "Null", "False", "False", "False", "'MSSQL'"}},
         {"MSSQL", "Şb_", "Şb_1_1_", "", "", "", "", false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runOnSettings("DELETE FROM BaglantiAyar");
        for (const SavedRow& row : c.rows) insert(row);
        const QByteArray before = contents(settingsFile());
        presetEarlierState();

        load();

        const Expected& e = c.expected;
        EXPECT_EQ(myConnInfo.Db_Type, e.dbType);
        EXPECT_EQ(myConnInfo.tabloAdi_Main, e.main);
        EXPECT_EQ(myConnInfo.tabloAdi_SirketDonem, e.period);
        EXPECT_EQ(SQLTabloAdi_Main, e.main);
        EXPECT_EQ(SQLTabloAdi, e.period);
        EXPECT_EQ(myConnInfo.ty_serverName, e.server);
        EXPECT_EQ(myConnInfo.ty_dbName, e.database);
        EXPECT_EQ(myConnInfo.ty_userName, e.user);
        EXPECT_EQ(myConnInfo.ty_passWord, e.password);
        EXPECT_EQ(myConnInfo.ty_rbTrustedConnection, e.trusted);
        EXPECT_EQ(myConnInfo.ty_rbLoginInfo, e.loginInfo);
        EXPECT_EQ(myConnInfo.ty_CBInternetSQLAcik, e.internet);
        expectLoadDefaults();

        EXPECT_TRUE(adoBaglantiAyar.Active()) << "the query stays open";
        EXPECT_EQ(adoBaglantiAyar.RecordCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(adoBaglantiAyar.RecNo(), c.rows.empty() ? 0 : 1);
        EXPECT_EQ(adoBaglantiAyar.SQL().Text(), "Select * from baglantiAyar \n");
        EXPECT_EQ(contents(settingsFile()), before) << "the load only reads";
        EXPECT_FALSE(QFile::exists(settingsFile() + "-journal"));
    }
}

TEST_F(SettingsLoad, ASecondLoadPicksUpTheChangedRow) {
    insert(kSqlServerRow);
    load();
    ASSERT_EQ(myConnInfo.ty_serverName, "SUNUCU\\SQLEXPRESS");

    runOnSettings(
        "UPDATE BaglantiAyar SET tabloOnEki = 'yeni', sqlserverName = '', sqldbName = Null, "
        "sqlTrustedConnection = False, dbType = 'Access'");
    load();
    EXPECT_EQ(SQLTabloAdi_Main, "yeni_");
    EXPECT_EQ(SQLTabloAdi, "yeni_1_1_");
    EXPECT_EQ(myConnInfo.Db_Type, "Access");
    EXPECT_EQ(myConnInfo.ty_serverName, "");
    EXPECT_EQ(myConnInfo.ty_dbName, "");
    EXPECT_EQ(myConnInfo.ty_userName, "kullanıcı");
    EXPECT_FALSE(myConnInfo.ty_rbTrustedConnection);
    EXPECT_EQ(adoBaglantiAyar.RecordCount(), 1);
}

// Each way the settings file can be wrong, after a good load: the open fails
// quietly inside fnkAdoAktif, the load raises an error naming the file and
// the reason (no row of the earlier open survives), and the load has put its
// defaults in place but not the two prefixes.
TEST_F(SettingsLoad, ABrokenSettingsFileLeavesTheDefaultsAndSaysWhy) {
    // Re-creates BaglantiAyar with `column` declared as `type` (or left out
    // when `type` is empty), holding one row with the given insert.
    auto withColumn = [this](const QString& column, const QString& type, const QString& insert) {
        return [this, column, type, insert] {
            QStringList columns{"AyarID COUNTER PRIMARY KEY", "ayarKodu TEXT(20)",        "tabloOnEki TEXT(20)",
                                "accDBYolu TEXT(225)",        "sqlserverName TEXT(100)",  "sqldbName TEXT(50)",
                                "sqluserName TEXT(50)",       "sqlsifre TEXT(50)",        "sqlTrustedConnection YESNO",
                                "sqlLoginInfo YESNO",         "sqlInternetSQLAcik YESNO", "dbType TEXT(20)"};
            for (QString& definition : columns)
                if (definition.startsWith(column + ' ')) definition = type.isEmpty() ? QString() : column + ' ' + type;
            columns.removeAll(QString());
            runOnSettings("DROP TABLE BaglantiAyar");
            runOnSettings("CREATE TABLE BaglantiAyar (" + columns.join(", ") + ")");
            runOnSettings("INSERT INTO BaglantiAyar " + insert);
            return settingsConnection();
        };
    };
    auto withoutColumn = [&](const QString& column) {
        return withColumn(column, QString(), "(tabloOnEki) VALUES ('ab')");
    };
    struct Case {
        const char* name;
        std::function<QString()> breakFile;  // answers the connection string to load with
        QString openErrorMentions;           // what the open's own error names
        QString reason = {};                 // the Turkish reason; empty: the engine's text follows
    } cases[] = {
        {"wrong password", [&] { return settingsConnectionString(dirVeri(), "yanlış-şifre"); }, "password",
         "veri tabanı şifresi yanlış."},
        {"missing file",
         [&] {
             QFile::remove(settingsFile());
             return settingsConnection();
         },
         kSettingsFileName, "dosya bulunamadı."},
        {"not a Jet file",
         [&] {
             QFile f(settingsFile());
             EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(4096, 'x'));
             return settingsConnection();
         },
         kSettingsFileName, "dosya bozuk ya da bir Access veri tabanı değil."},
        {"missing table",
         [&] {
             runOnSettings("DROP TABLE BaglantiAyar");
             return settingsConnection();
         },
         "baglantiAyar"},
        {"missing column sqlsifre", withoutColumn("sqlsifre"), "sqlsifre"},
        {"missing column dbType", withoutColumn("dbType"), "dbType"},
        {"missing column AyarID, which the load never reads", withoutColumn("AyarID"), "AyarID"},
        // A Boolean column of the wrong type fails the open, before the row's
        // texts could be half copied.
        {"sqlTrustedConnection as text",
         withColumn("sqlTrustedConnection", "TEXT(10)",
                    "(tabloOnEki, sqlserverName, sqlTrustedConnection) VALUES ('ab', 'YARIM', 'evet')"),
         "type mismatch for field 'sqlTrustedConnection'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyDataFolderTo(dirVeri());  // back to the workspace's files
        insert(kSqlServerRow);
        load();  // a good load first: the query is open on the row
        ASSERT_TRUE(adoBaglantiAyar.Active());
        const QString connectionString = c.breakFile();
        presetEarlierState();

        try {
            load(connectionString);
            ADD_FAILURE() << "the load did not fail";
        } catch (const EDatabaseError& e) {
            const QString lead = "Ayar dosyası okunamadı: " + settingsFile() + "\nNeden: ";
            EXPECT_TRUE(e.Message().startsWith(lead)) << e.Message().toStdString();
            if (!c.reason.isEmpty())
                EXPECT_EQ(e.Message().mid(lead.size()), c.reason);
            else
                EXPECT_TRUE(e.Message().contains(c.openErrorMentions, Qt::CaseInsensitive)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(settingsPassword()));
            EXPECT_FALSE(e.Message().contains("yanlış-şifre"));
        }
        EXPECT_EQ(myConnInfo.Db_Type, "Access");
        EXPECT_EQ(myConnInfo.tabloAdi_Main, "fr_");
        EXPECT_EQ(myConnInfo.tabloAdi_SirketDonem, "fr_1_1_");
        EXPECT_EQ(myConnInfo.ty_serverName, "ÖNCEKİ") << "SQL Server fields unchanged";
        EXPECT_TRUE(myConnInfo.ty_rbTrustedConnection);
        EXPECT_EQ(SQLTabloAdi_Main, "xy_") << "not set by a failed load";
        EXPECT_EQ(SQLTabloAdi, "xy_7_9_");
        expectLoadDefaults();
        EXPECT_FALSE(adoBaglantiAyar.Active());

        // The open's own error, which fnkAdoAktif swallowed, says what is wrong
        // and never shows the password.
        try {
            adoBaglantiAyar.Open();
            ADD_FAILURE() << "the query opened";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(c.openErrorMentions, Qt::CaseInsensitive)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(settingsPassword())) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains("yanlış-şifre")) << e.Message().toStdString();
        }
    }
}

}  // namespace
}  // namespace settingstest
