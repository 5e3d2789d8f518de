// OLE DB connection strings of the SQL Server provider read into a login, the
// Data Source forms, and the ODBC string handed to FreeTDS.
#include "mssql/OdbcConnectionString.h"
#include "mssql/SqlServerError.h"
#include "mssql/SqlServerLogin.h"

#include <gtest/gtest.h>

using namespace kavro::mssql;

TEST(SqlServerLogin, ABrokenStringRaisesWithoutShowingValues) {
    for (const char* text : {"Data Source=x;Password=\"se;cret", "Data Source=x;Password='secret' x;",
                             "Data Source=a;Password=se;cretword"}) {
        try {
            loginFromOleDb(text);
            ADD_FAILURE() << text;
        } catch (const SqlServerError& e) {
            EXPECT_EQ(std::string(e.what()).find("cret"), std::string::npos) << e.what();
        }
    }
}

TEST(DataSource, ReadsEveryForm) {
    struct Case {
        const char* text;
        const char* host;
        const char* instance;
        std::optional<std::uint16_t> port;
    };
    const Case cases[] = {
        {"srv", "srv", "", std::nullopt},
        {"srv,1500", "srv", "", 1500},
        {" tcp:srv , 1433 ", "srv", "", 1433},
        {"srv\\SQLEXPRESS", "srv", "SQLEXPRESS", std::nullopt},
        {"srv\\MSSQLSERVER", "srv", "", std::nullopt},
        {"srv\\KAVRO,1600", "srv", "KAVRO", 1600},
        {".", "localhost", "", std::nullopt},
        {"(local)\\SQLEXPRESS", "localhost", "SQLEXPRESS", std::nullopt},
        {"10.0.0.5", "10.0.0.5", "", std::nullopt},
    };
    for (const Case& c : cases) {
        ServerAddress a = parseDataSource(c.text);
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.instance, c.instance) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
}

TEST(DataSource, RefusesBadForms) {
    for (const char* text :
         {"", "  ", "srv,0", "srv,70000", "srv,abc", "srv,", "srv\\", "\\INST", "np:srv", "lpc:srv"}) {
        EXPECT_THROW(parseDataSource(text), SqlServerError) << "'" << text << "'";
    }
}

TEST(SqlServerLogin, ReadsTheStringsTheAdministrationWindowBuilds) {
    SqlServerLogin integrated = loginFromOleDb(
        "Initial Catalog=master;Data Source=SRV\\SQLEXPRESS;Provider=SQLOLEDB.1;Persist Security Info=False;"
        "Integrated Security=SSPI");
    EXPECT_EQ(integrated.dataSource, "SRV\\SQLEXPRESS");
    EXPECT_EQ(integrated.address.host, "SRV");
    EXPECT_EQ(integrated.address.instance, "SQLEXPRESS");
    EXPECT_EQ(integrated.database, "master");
    EXPECT_TRUE(integrated.integratedSecurity);
    EXPECT_TRUE(integrated.userId.empty());

    SqlServerLogin sql = loginFromOleDb(
        "Initial Catalog=master;Data Source=10.1.1.9,1433;Provider=SQLOLEDB.1;Persist Security Info=True;"
        "User ID=sa;Password=\"p;w=d\";Network Library=DBMSSOCN;Connect Timeout=9");
    EXPECT_FALSE(sql.integratedSecurity);
    EXPECT_EQ(sql.userId, "sa");
    EXPECT_EQ(sql.password, "p;w=d");
    EXPECT_EQ(sql.address.port, 1433);
    EXPECT_EQ(sql.connectTimeoutSeconds, 9);

    SqlServerLogin empty =
        loginFromOleDb("Initial Catalog=master;Data Source=srv;Provider=SQLOLEDB.1;User ID=;Password=");
    EXPECT_EQ(empty.userId, "");
    EXPECT_EQ(empty.password, "");
    EXPECT_FALSE(empty.connectTimeoutSeconds);
}

TEST(SqlServerLogin, RefusesWhatCannotBeHonoured) {
    const char* bad[] = {
        "Initial Catalog=master;Provider=SQLOLEDB.1",      // no server
        "Data Source=x;Provider=Microsoft.Jet.OLEDB.4.0",  // another provider
        "Data Source=x;Network Library=DBNMPNTW",          // named pipes
        "Data Source=x;Integrated Security=maybe",
        "Data Source=x;Connect Timeout=soon",
        "Data Source=x;Connect Timeout=-1",
    };
    for (const char* text : bad) EXPECT_THROW(loginFromOleDb(text), SqlServerError) << text;
}

TEST(OdbcConnectionString, QuotesEveryUserValue) {
    EXPECT_EQ(odbcQuote("plain"), "{plain}");
    EXPECT_EQ(odbcQuote(" a}b;c={d}"), "{ a}b;c={d}}");
    EXPECT_THROW(odbcQuote("x};y"), SqlServerError);

    SqlServerLogin login = loginFromOleDb("Data Source=srv;Initial Catalog=Muhasebe;User ID=sa;Password=\"x}y;PWD=z\"");
    EXPECT_EQ(odbcConnectionString(login, "/lib/libtdsodbc.so", "srv", 1433),
              "DRIVER={/lib/libtdsodbc.so};SERVER={srv};PORT=1433;DATABASE={Muhasebe};UID={sa};PWD={x}y;PWD=z};"
              "TDS_Version=7.4;ClientCharset=UTF-8;");

    SqlServerLogin sspi = loginFromOleDb("Data Source=srv;Integrated Security=SSPI;User ID=ignored");
    std::string odbc = odbcConnectionString(sspi, "FreeTDS", "srv", 1500);
    EXPECT_NE(odbc.find("Trusted_Connection=Yes;"), std::string::npos);
    EXPECT_EQ(odbc.find("UID="), std::string::npos);
    EXPECT_EQ(odbc.find("PWD="), std::string::npos);
    EXPECT_EQ(odbc.find("DATABASE="), std::string::npos);
}
