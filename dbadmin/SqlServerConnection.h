// The server connection strings of the administration window and the
// connection test, as plain functions of the window's connection fields.
//
// The strings themselves are the settings layer's (settings/ServerConnection.h:
// the same composition serves the panel's data connection): the window's
// fields are its ServerConnectionFields. The masked forms are what the window
// shows and logs; the real strings hold the password and are never shown or
// written anywhere.
#pragma once

#include <QString>

#include "settings/ServerConnection.h"

namespace kavro::dbadmin {

// What the window's connection fields hold when a string is composed: server
// name (EdtServerName), user name and password selected (rbLoginInfo), user
// name (EdtUserID), password (EdtPassword), TCP forced (CBInternetSQLAcik).
using SqlConnectionFields = kavro::settings::ServerConnectionFields;

using kavro::settings::kPasswordMask;
using kavro::settings::maskedMySqlConnectionString;
using kavro::settings::maskedSqlServerConnectionString;
using kavro::settings::mySqlConnectionString;
using kavro::settings::sqlServerConnectionString;

// Opens a connection with the string and closes it again. Answers whether
// both worked; on failure `reason` (when given) gets the provider's message,
// which never holds the password.
bool openAndCloseConnection(const QString& connectionString, QString* reason = nullptr);

}  // namespace kavro::dbadmin
