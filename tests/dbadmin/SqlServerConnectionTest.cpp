// The server connection strings of the administration window (SQL Server and MySQL).
#include "dbadmin/SqlServerConnection.h"
#include "platform/data/ConnectionString.h"

#include <gtest/gtest.h>

using namespace kavro::dbadmin;

TEST(SqlServerConnectionString, RowsInTheirOrder) {
    struct Case {
        SqlConnectionFields fields;
        const char* database;
        const char* expected;
    };
    const Case cases[] = {
        {{"SRV", false, "sa", "x", false},
         "master",
         "Initial Catalog=master;Data Source=SRV;Provider=SQLOLEDB.1;Persist Security Info=False;Integrated "
         "Security=SSPI"},
        {{"SRV\\SQLEXPRESS", false, "sa", "", false},
         "",
         "Initial Catalog=master;Data Source=SRV\\SQLEXPRESS;Provider=SQLOLEDB.1;Persist Security Info=False;"
         "Integrated Security=SSPI"},
        {{"SRV", true, "", "", false},
         "master",
         "Initial Catalog=master;Data Source=SRV;Provider=SQLOLEDB.1;Persist Security Info=True;User ID=;Password="},
        {{"", true, "sa", "pw", true},
         "master",
         "Initial Catalog=master;Data Source=;Provider=SQLOLEDB.1;Persist Security Info=True;User ID=sa;Password=pw;"
         "Network Library=DBMSSOCN"},
        {{"SRV", false, "sa", "pw", true},
         "master",
         "Initial Catalog=master;Data Source=SRV;Provider=SQLOLEDB.1;Persist Security Info=False;"
         "Integrated Security=SSPI;Network Library=DBMSSOCN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(sqlServerConnectionString(c.fields, c.database), c.expected);
    }
}

TEST(SqlServerConnectionString, OddValuesAreQuotedAndReadBackWhole) {
    const SqlConnectionFields fields{"SRV;Provider=Other", true, " sa ", "p;w=\"'x", false};
    const QString text = sqlServerConnectionString(fields, "master");
    const ConnectionString parsed = ConnectionString::parse(text);
    EXPECT_EQ(parsed.value("Data Source"), "SRV;Provider=Other");
    EXPECT_EQ(parsed.value("Provider"), "SQLOLEDB.1");
    EXPECT_EQ(parsed.value("User ID"), " sa ");
    EXPECT_EQ(parsed.value("Password"), "p;w=\"'x");
    EXPECT_EQ(parsed.pairs().size(), 6);
}

TEST(SqlServerConnectionString, TheMaskedFormHidesOnlyThePassword) {
    const SqlConnectionFields fields{"SRV", true, "sa", "Çok;Gizli", true};
    const QString masked = maskedSqlServerConnectionString(fields, "master");
    EXPECT_FALSE(masked.contains("Gizli"));
    EXPECT_EQ(masked,
              "Initial Catalog=master;Data Source=SRV;Provider=SQLOLEDB.1;Persist Security Info=True;"
              "User ID=sa;Password=" +
                  kPasswordMask + ";Network Library=DBMSSOCN");
    EXPECT_TRUE(maskedSqlServerConnectionString({"SRV", true, "sa", "", false}, "master").endsWith("Password="));
}

TEST(MySqlConnectionString, LoginAlwaysByNameAndPasswordAndOddValuesReadBackWhole) {
    struct Case {
        SqlConnectionFields fields;
        const char* database;
        const char* expected;
    };
    const Case cases[] = {
        {{"db1:3307", false, "kavro", "pw", true},
         "firma",
         "Provider=MySQLProv;Data Source=db1:3307;Initial Catalog=firma;User ID=kavro;Password=pw"},
        {{"db1", true, "root", "", false}, "", "Provider=MySQLProv;Data Source=db1;User ID=root;Password="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(mySqlConnectionString(c.fields, c.database), c.expected);
    }
    const SqlConnectionFields odd{"h;Provider=SQLOLEDB.1", true, "u=1", "p;}w\"'", false};
    const ConnectionString parsed = ConnectionString::parse(mySqlConnectionString(odd, "a;b"));
    EXPECT_EQ(parsed.value("Provider"), "MySQLProv");
    EXPECT_EQ(parsed.value("Data Source"), "h;Provider=SQLOLEDB.1");
    EXPECT_EQ(parsed.value("Initial Catalog"), "a;b");
    EXPECT_EQ(parsed.value("User ID"), "u=1");
    EXPECT_EQ(parsed.value("Password"), "p;}w\"'");
    EXPECT_EQ(maskedMySqlConnectionString(odd, ""),
              "Provider=MySQLProv;Data Source=\"h;Provider=SQLOLEDB.1\";User ID=\"u=1\";Password=" + kPasswordMask);
}
