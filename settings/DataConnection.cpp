#include "settings/DataConnection.h"

#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "settings/OpenFailure.h"
#include "settings/SettingsConnection.h"

namespace kavro::settings {

void openDataConnection(TADOConnection& Bagla_MyConnect) {
    QString composed;
    if (my_DBType == DbtAccess) {
        composed = dataConnectionString(my_aktifDizin.dir_veri, myConnInfo.dbFileName, myConnInfo.dbFilePassword);
    }
    Bagla_MyConnect.Close();
    Bagla_MyConnect.SetConnectionString(composed);
    try {
        Bagla_MyConnect.Open();
    } catch (const EDatabaseError& e) {
        throwOpenFailure(QStringLiteral("Veri dosyası açılamadı"), my_aktifDizin.dir_veri + myConnInfo.dbFileName, e);
    }
    myConnInfo.ConnString = composed;
}

}  // namespace kavro::settings
