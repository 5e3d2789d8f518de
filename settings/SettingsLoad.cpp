#include "settings/SettingsLoad.h"

#include "state/SharedState.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOQuery.h"
#include "settings/OpenFailure.h"
#include "settings/ServerConnection.h"
#include "sqlhelpers/FonkDBU.h"

namespace kavro::settings {

void declareSettingsFields(TADOQuery& query) {
    struct Column {
        const char* name;
        TFieldType type;
        int size;
    };
    static const Column columns[] = {
        {"AyarID", ftAutoInc, 0},          {"ayarKodu", ftWideString, 20},       {"tabloOnEki", ftWideString, 20},
        {"accDBYolu", ftWideString, 225},  {"sqlserverName", ftWideString, 100}, {"sqldbName", ftWideString, 50},
        {"sqluserName", ftWideString, 50}, {"sqlsifre", ftWideString, 50},       {"sqlTrustedConnection", ftBoolean, 0},
        {"sqlLoginInfo", ftBoolean, 0},    {"sqlInternetSQLAcik", ftBoolean, 0}, {"dbType", ftWideString, 20},
    };
    for (const auto& c : columns) {
        TFieldDef def;
        def.Name = c.name;
        def.DataType = c.type;
        def.Size = c.size;
        def.ReadOnly = c.type == ftAutoInc;
        query.AddField(def);
    }
}

void loadSavedSettings(TADOQuery& adoBaglantiAyar, TFonkDB& fonkDB, const QString& connectionString,
                       const QString& dataFilePassword) {
    myConnInfo.ConnString.clear();
    myConnInfo.Db_Type = "Access";
    myConnInfo.tabloAdi_Main = "fr_";
    myConnInfo.tabloAdi_SirketDonem = "fr_1_1_";
    myConnInfo.isClient = false;
    myConnInfo.dbFileName = "kavroData.fdb";
    myConnInfo.dbFilePassword = dataFilePassword;
    my_DBType = DbtAccess;

    adoBaglantiAyar.SetConnectionString(connectionString);
    adoBaglantiAyar.SQL().SetText("Select * from baglantiAyar ");
    if (!fonkDB.fnkAdoAktif(&adoBaglantiAyar)) {
        // fnkAdoAktif keeps the reason to itself; a second open hands it over,
        // with the file it was about.
        try {
            adoBaglantiAyar.Open();
        } catch (const EDatabaseError& e) {
            throwOpenFailure(QStringLiteral("Ayar dosyası okunamadı"),
                             ConnectionString::parse(connectionString).value(QStringLiteral("Data Source")), e);
        }
    }

    if (adoBaglantiAyar.RecordCount() != 0) {
        myConnInfo.ty_serverName = adoBaglantiAyar.FieldByName("sqlserverName")->AsString();
        myConnInfo.ty_dbName = adoBaglantiAyar.FieldByName("sqldbName")->AsString();
        myConnInfo.ty_userName = adoBaglantiAyar.FieldByName("sqluserName")->AsString();
        myConnInfo.ty_passWord = adoBaglantiAyar.FieldByName("sqlsifre")->AsString();
        const QString prefix = adoBaglantiAyar.FieldByName("tabloOnEki")->AsString();
        myConnInfo.tabloAdi_Main = prefix + "_";
        myConnInfo.tabloAdi_SirketDonem = prefix + "_1_1_";
        myConnInfo.ty_rbTrustedConnection = adoBaglantiAyar.FieldByName("sqlTrustedConnection")->AsBoolean();
        myConnInfo.ty_rbLoginInfo = adoBaglantiAyar.FieldByName("sqlLoginInfo")->AsBoolean();
        myConnInfo.ty_CBInternetSQLAcik = adoBaglantiAyar.FieldByName("sqlInternetSQLAcik")->AsBoolean();
        myConnInfo.Db_Type = adoBaglantiAyar.FieldByName("dbType")->AsString();
        my_DBType = databaseKindOf(myConnInfo.Db_Type);
    }

    SQLTabloAdi_Main = myConnInfo.tabloAdi_Main;
    SQLTabloAdi = myConnInfo.tabloAdi_SirketDonem;
}

}  // namespace kavro::settings
