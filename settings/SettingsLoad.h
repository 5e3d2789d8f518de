// The settings load: the saved connection settings into the shared state.
//
// Runs at every showing of the control-panel window, before the data
// connection opens. It resets the defaults of myConnInfo and my_DBType
// (DbtAccess), opens the settings query on the settings file and copies the
// first row it delivers, my_DBType following the row's kind ("msSQL" and
// "mySQL" put the data connection on a server), then sets SQLTabloAdi_Main
// and SQLTabloAdi. It only reads the settings file.
//
// Failures: the open goes through fnkAdoAktif, which swallows them; when it
// answers false the load opens the query once more to learn why, and raises
// an EDatabaseError naming the settings file and the reason (OpenFailure.h).
// At that moment the defaults are in myConnInfo, the saved SQL Server fields
// are unchanged and the two prefix texts are as they were before the load.
#pragma once

#include <QString>

class TADOQuery;
class TFonkDB;

namespace kavro::settings {

// Declares on `query` the twelve fields of the settings table BaglantiAyar,
// in table order, with their types and sizes (AyarID an autonumber).
void declareSettingsFields(TADOQuery& query);

// The load itself. `connectionString` is the settings-file string,
// `dataFilePassword` the data file's password that becomes
// myConnInfo.dbFilePassword.
void loadSavedSettings(TADOQuery& adoBaglantiAyar, TFonkDB& fonkDB, const QString& connectionString,
                       const QString& dataFilePassword);

}  // namespace kavro::settings
