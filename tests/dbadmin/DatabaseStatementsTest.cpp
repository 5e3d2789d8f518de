// The create, attach and drop statements and the names derived from paths.
#include "dbadmin/DatabaseStatements.h"

#include <gtest/gtest.h>

using namespace kavro::dbadmin;

TEST(DatabaseStatements, CreateWithTheInitialFields) {
    CreateDatabaseRequest r;
    r.databaseName = "kavro_Data";
    r.dataFilePath = "c:\\TamberonDB\\kavrodata.mdf";
    EXPECT_EQ(createDatabaseStatement(r),
              " CREATE DATABASE [kavro_Data]  ON (NAME = [kavrodata], FILENAME = N'c:\\TamberonDB\\kavrodata.mdf',"
              "   SIZE = 25MB,   MAXSIZE = 50MB,   FILEGROWTH = 5MB )LOG ON( NAME = [kavrodata_log],"
              "   FILENAME = N'c:\\TamberonDB\\kavrodata_log.ldf',   SIZE = 25MB,   MAXSIZE = 50MB,"
              "   FILEGROWTH = 5MB )  COLLATE Turkish_CI_AS ");
}

TEST(DatabaseStatements, CreateCarriesEachSizeInItsPlace) {
    CreateDatabaseRequest r{"abc", "/srv/sql/x.mdf", 1, 2, 3, -4};
    const QString sql = createDatabaseStatement(r);
    EXPECT_TRUE(sql.contains("N'/srv/sql/x.mdf',   SIZE = 1MB,   MAXSIZE = 3MB,")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("N'/srv/sql/x_log.ldf',   SIZE = 2MB,   MAXSIZE = -4MB,")) << sql.toStdString();
}

TEST(DatabaseStatements, NamesAndPathsCannotBreakOutOfTheirQuotes) {
    CreateDatabaseRequest r;
    r.databaseName = "x]; DROP DATABASE master; --";
    r.dataFilePath = "D:\\it's; [odd]\\a]b'c.mdf";
    const QString sql = createDatabaseStatement(r);
    EXPECT_TRUE(sql.startsWith(" CREATE DATABASE [x]]; DROP DATABASE master; --]  ON (NAME = [a]]b'c],"))
        << sql.toStdString();
    EXPECT_TRUE(sql.contains("FILENAME = N'D:\\it''s; [odd]\\a]b''c.mdf',")) << sql.toStdString();
    EXPECT_TRUE(sql.contains("( NAME = [a]]b'c_log],")) << sql.toStdString();

    EXPECT_EQ(dropDatabaseStatement("a]b"), "DROP DATABASE [a]]b] ");
    EXPECT_EQ(
        attachDatabaseStatement("n'1", "/data/o'k.mdf"),
        " CREATE DATABASE [n'1] ON  (FILENAME = N'/data/o''k.mdf') ,  (FILENAME = N'/data/o''k.ldf')  FOR ATTACH ");
}

TEST(DatabaseStatements, AttachNamesBaseMdfAndLdfInTheChosenFolder) {
    EXPECT_EQ(attachDatabaseStatement("kavro_Data", "D:\\SQLData\\kavrodata.mdf"),
              " CREATE DATABASE [kavro_Data] ON  (FILENAME = N'D:\\SQLData\\kavrodata.mdf') , "
              " (FILENAME = N'D:\\SQLData\\kavrodata.ldf')  FOR ATTACH ");
    // The log file picked gives the same statement; a root keeps its separator.
    EXPECT_EQ(attachDatabaseStatement("kavro_Data", "D:\\SQLData\\kavrodata.LDF"),
              attachDatabaseStatement("kavro_Data", "D:\\SQLData\\kavrodata.mdf"));
    EXPECT_TRUE(attachDatabaseStatement("d", "C:\\x.mdf").contains("N'C:\\\\x.mdf'"));
    EXPECT_TRUE(attachDatabaseStatement("d", "/x.mdf").contains("N'//x.ldf'"));
}

TEST(DatabaseStatements, DropWithAnEmptyName) {
    EXPECT_EQ(dropDatabaseStatement(""), "DROP DATABASE [] ");
}

TEST(DatabaseStatements, NamesFromPaths) {
    struct Case {
        const char* path;
        const char* base;
        const char* withSeparator;
        const char* withoutSeparator;
    };
    const Case cases[] = {
        {"D:\\Data\\Muhasebe.MDF", "Muhasebe", "D:\\Data\\", "D:\\Data"},
        {"D:\\Data\\Yedek.mdf.MDF", "Yedek", "D:\\Data\\", "D:\\Data"},
        {"D:\\Data\\Yedek", "Yedek", "D:\\Data\\", "D:\\Data"},
        {"C:\\x.mdf", "x", "C:\\", "C:\\"},
        {"/var/opt/mssql/data/kavro.v2.mdf", "kavro.v2", "/var/opt/mssql/data/", "/var/opt/mssql/data"},
        {"/x.mdf", "x", "/", "/"},
        {"x.mdf", "x", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(baseFileName(c.path), c.base);
        EXPECT_EQ(folderWithSeparator(c.path), c.withSeparator);
        EXPECT_EQ(folderWithoutSeparator(c.path), c.withoutSeparator);
    }
}

TEST(DatabaseStatements, PathWithoutExtensionStillNamesMdfAndLog) {
    CreateDatabaseRequest r;
    r.databaseName = "abc";
    r.dataFilePath = "E:\\db\\kayit";
    const QString sql = createDatabaseStatement(r);
    EXPECT_TRUE(sql.contains("N'E:\\db\\kayit.mdf'"));
    EXPECT_TRUE(sql.contains("N'E:\\db\\kayit_log.ldf'"));
}

TEST(DatabaseStatements, CreateConfirmation) {
    EXPECT_EQ(createConfirmationText("D:\\Data\\Muhasebe.MDF"),
              QStringLiteral("D:\\Data\\\nMuhasebe.mdf\nVeri tabanı oluşturulacak devam etmek istiyor musunuz? "));
}
