#include "state/SharedState.h"

tAktifDizin my_aktifDizin;
tSQLConnInfo myConnInfo;
TDBTipi my_DBType = DbtAccess;
tUserInfo my_userInfo;
QString SQLTabloAdi;
QString SQLTabloAdi_Main;

void kavro::state::resetSharedState() {
    my_aktifDizin = tAktifDizin{};
    myConnInfo = tSQLConnInfo{};
    my_DBType = DbtAccess;
    my_userInfo = tUserInfo{};
    SQLTabloAdi.clear();
    SQLTabloAdi_Main.clear();
}
