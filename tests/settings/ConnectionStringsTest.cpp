// The connection strings of the two workspace files: composed piece by piece
// as the panel has always written them, the path quoted only when it holds a
// character the OLE DB syntax gives a meaning to, and opened by the Jet
// provider as composed.
#include <gtest/gtest.h>

#include "platform/data/ConnectionString.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "settings/SettingsConnection.h"
#include "tests/settings/JetWorkspace.h"
#include "tests/sqlhelpers/QStringPrinter.h"

namespace settingstest {
namespace {

TEST(ConnectionStrings, ComposedExactlyAndQuotedOnlyWhenNeeded) {
    struct Case {
        QString dirVeri;
        QString settingsSource;  // the Data Source value as written
        QString dataSource;
    } cases[] = {
        {"/srv/kavro/Veri/", "/srv/kavro/Veri/frm_ayar.fdb", "/srv/kavro/Veri/kavroData.fdb"},
        {"C:\\App\\Veri\\", "C:\\App\\Veri\\frm_ayar.fdb", "C:\\App\\Veri\\kavroData.fdb"},
        {"/srv/Şirket Verisi/", "/srv/Şirket Verisi/frm_ayar.fdb", "/srv/Şirket Verisi/kavroData.fdb"},
        {"/srv/a;b/Veri/", "\"/srv/a;b/Veri/frm_ayar.fdb\"", "\"/srv/a;b/Veri/kavroData.fdb\""},
        {"/srv/\"x\";y/", "'/srv/\"x\";y/frm_ayar.fdb'", "'/srv/\"x\";y/kavroData.fdb'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dirVeri.toStdString());
        const QString settings = settingsConnectionString(c.dirVeri, "Pw1");
        EXPECT_EQ(settings,
                  "Provider=Microsoft.Jet.OLEDB.4.0;Data Source =" + c.settingsSource +
                      ";Jet OLEDB:Engine Type=5;Jet OLEDB:Database Password=Pw1;Locale Identifier=0x0000041f ");
        const QString data = dataConnectionString(c.dirVeri, "kavroData.fdb", "Pw1");
        EXPECT_EQ(data, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + c.dataSource +
                            ";Persist Security Info=False;Jet OLEDB:Database Password=Pw1 ");

        // Read back, each string names its file and password and nothing else.
        const ConnectionString parsedSettings = ConnectionString::parse(settings);
        EXPECT_EQ(parsedSettings.value("Data Source"), c.dirVeri + "frm_ayar.fdb");
        EXPECT_EQ(parsedSettings.value("Jet OLEDB:Database Password"), "Pw1");
        EXPECT_EQ(parsedSettings.pairs().size(), 5);
        const ConnectionString parsedData = ConnectionString::parse(data);
        EXPECT_EQ(parsedData.value("Data Source"), c.dirVeri + "kavroData.fdb");
        EXPECT_EQ(parsedData.value("Jet OLEDB:Database Password"), "Pw1");
        EXPECT_EQ(parsedData.pairs().size(), 4);
    }
}

class ConnectionStringsOnFiles : public JetWorkspace {};

TEST_F(ConnectionStringsOnFiles, TheProviderOpensBothFilesWithAndWithoutASemicolonInThePath) {
    for (const QString& dir : {tmp.path() + "/düz/Veri/", tmp.path() + "/a;b=c 'd'/Veri/"}) {
        SCOPED_TRACE(dir.toStdString());
        copyDataFolderTo(dir);

        TADOQuery settings;
        settings.SetConnectionString(settingsConnectionString(dir, settingsPassword()));
        settings.SQL().SetText("Select * from baglantiAyar ");
        ASSERT_NO_THROW(settings.Open());
        EXPECT_EQ(settings.RecordCount(), 0);
        EXPECT_EQ(settings.FieldCount(), 12);

        TADOConnection data;
        data.SetLoginPrompt(false);
        data.SetMode(cmShareDenyNone);
        data.SetConnectionString(dataConnectionString(dir, "kavroData.fdb", dataPassword()));
        ASSERT_NO_THROW(data.Open());
        TADOQuery companies;
        companies.SetConnection(&data);
        companies.SQL().SetText("Select count(*) AS Adet FROM fr_SirketKarti");
        companies.Open();
        EXPECT_EQ(companies.FieldByName("Adet")->AsInteger(), 4);
    }
}

}  // namespace
}  // namespace settingstest
