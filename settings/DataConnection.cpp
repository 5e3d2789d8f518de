#include "settings/DataConnection.h"

#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "settings/OpenFailure.h"
#include "settings/ServerConnection.h"
#include "settings/SettingsConnection.h"

namespace kavro::settings {
namespace {

ServerConnectionFields savedServerFields() {
    ServerConnectionFields fields;
    fields.serverName = myConnInfo.ty_serverName;
    fields.loginInfo = myConnInfo.ty_rbLoginInfo;
    fields.userId = myConnInfo.ty_userName;
    fields.password = myConnInfo.ty_passWord;
    fields.internet = myConnInfo.ty_CBInternetSQLAcik;
    return fields;
}

QString composedConnectionString() {
    switch (my_DBType) {
        case DbtAccess:
            return dataConnectionString(my_aktifDizin.dir_veri, myConnInfo.dbFileName, myConnInfo.dbFilePassword);
        case DbtMSSql:
            return sqlServerConnectionString(savedServerFields(), myConnInfo.ty_dbName);
        case DbtMySQL:
            return mySqlConnectionString(savedServerFields(), myConnInfo.ty_dbName);
    }
    return {};
}

}  // namespace

QString dataConnectionTarget() {
    if (my_DBType == DbtAccess) return my_aktifDizin.dir_veri + myConnInfo.dbFileName;
    return myConnInfo.ty_serverName + QStringLiteral(", veri tabanı ") + myConnInfo.ty_dbName;
}

void openDataConnection(TADOConnection& Bagla_MyConnect) {
    const QString composed = composedConnectionString();
    Bagla_MyConnect.Close();
    Bagla_MyConnect.SetConnectionString(composed);
    try {
        Bagla_MyConnect.Open();
    } catch (const EDatabaseError& e) {
        const QString leadIn = my_DBType == DbtAccess ? QStringLiteral("Veri dosyası açılamadı")
                                                      : QStringLiteral("Veritabanı sunucusuna bağlanılamadı");
        throwOpenFailure(leadIn, dataConnectionTarget(), e);
    }
    myConnInfo.ConnString = composed;
}

}  // namespace kavro::settings
