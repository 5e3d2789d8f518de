// The process-wide state of one run of the control panel.
//
// A few records and strings that every subsystem reads and writes directly on
// the user-interface thread: the workspace folders, the connection information
// with the table-name prefixes, the login flag, the database kind used for
// connecting and for SQL literals, and the two prefixes shown to the
// administrator. There are no accessors and no locking: everything runs on
// one thread. Fields keep the order in which the records declare them.
#pragma once

#include <QString>

#include "state/DatabaseKind.h"

// Connection information of the run.
struct tSQLConnInfo {
    QString ConnString;            // string the data connection was last opened with
    QString Db_Type;               // "Access", "msSQL" or "mySQL" (compared exactly)
    bool isClient = false;         // reset at every settings load, read by nobody
    QString tabloAdi_Main;         // main table-name prefix, e.g. "fr_"
    QString tabloAdi_SirketId;     // applied company id, decimal
    QString tabloAdi_DonemId;      // applied period id, decimal
    QString tabloAdi_SirketDonem;  // company/period prefix, e.g. "fr_1_1_"
    QString dbFileName;            // file name of the local data file
    QString dbFilePassword;        // database password of the local data file
    QString ty_serverName;         // saved server fields: the data connection's server kinds
    QString ty_dbName;
    QString ty_userName;
    QString ty_passWord;
    bool ty_rbTrustedConnection = false;
    bool ty_rbLoginInfo = false;
    bool ty_CBInternetSQLAcik = false;
};

// The workspace folders. Every set path ends in the platform's separator;
// seven fields are set by the folder set-up, the other seven stay empty.
struct tAktifDizin {
    QString dir_Root;
    QString dir_veri;
    QString dir_Yazdir;
    QString dir_Skin;
    QString dir_userData;
    QString dir_userResim;
    QString dir_Temp;
    QString dir_efatura;
    QString dir_iniFile;
    QString dir_iniFileMain;
    QString dir_Library;
    QString dir_Download;
    QString dir_appdata;
    QString dir_userDataSirket;
};

// The user of the run. userName is never set by the system.
struct tUserInfo {
    bool isLogin = false;
    QString userName;
};

extern tAktifDizin my_aktifDizin;
extern tSQLConnInfo myConnInfo;
extern TDBTipi my_DBType;  // set by the settings load from Db_Type: DbtAccess unless "msSQL"/"mySQL"
extern tUserInfo my_userInfo;
extern QString SQLTabloAdi;       // company/period prefix in force
extern QString SQLTabloAdi_Main;  // main prefix in force

namespace kavro::state {
// Puts every instance back to its initial value (all text empty, Booleans
// false, DbtAccess). The program never needs it; tests start each case with it.
void resetSharedState();
}  // namespace kavro::state
