// The data connection: the control panel's one connection to the
// application's data, the local Jet data file or a server database.
//
// openDataConnection composes the connection string from the shared state by
// my_DBType (which the settings load sets from the settings row's kind):
// DbtAccess opens the data file (dir_veri + dbFileName with dbFilePassword),
// DbtMSSql the SQL Server database and DbtMySQL the MySQL database the saved
// server fields of myConnInfo name (ty_serverName, ty_dbName, ty_userName,
// ty_passWord, and for SQL Server ty_rbLoginInfo and ty_CBInternetSQLAcik),
// composed as the administration window composes them (ServerConnection.h).
// It closes the connection, gives it the string, opens it and records the
// string in myConnInfo.ConnString. A failed open leaves the connection closed
// with the new string and ConnString unchanged, and raises an EDatabaseError
// naming the data file, or the server and database, and the reason
// (OpenFailure.h); no message holds a password.
#pragma once

#include <QString>

class TADOConnection;

namespace kavro::settings {

void openDataConnection(TADOConnection& Bagla_MyConnect);

// What the data connection opens, for messages: the data file's path, or for
// a server "<server>, veri tabanı <database>".
QString dataConnectionTarget();

}  // namespace kavro::settings
