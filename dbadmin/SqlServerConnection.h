// The SQL Server connection string of the administration window and the
// connection test, as plain functions of the window's connection fields.
//
// The string is composed piece by piece in a fixed order: Initial Catalog,
// Data Source, Provider=SQLOLEDB.1, then either integrated security or the
// user name and password, and last the TCP network library when the internet
// switch is on. An empty database name stands for "master". Ordinary values
// go in exactly as typed; a value holding ';', '=', a quote or edge blanks is
// quoted by the OLE DB rules, so no value can add or change a key.
//
// The masked form is the same string with the password replaced by a fixed
// mask: it is what the window shows and logs. The real string holds the
// password and must never be shown or written anywhere.
#pragma once

#include <QString>

namespace kavro::dbadmin {

// What the window's connection fields hold when a string is composed.
struct SqlConnectionFields {
    QString serverName;      // text of EdtServerName
    bool loginInfo = false;  // rbLoginInfo selected: user name and password
    QString userId;          // text of EdtUserID
    QString password;        // text of EdtPassword
    bool internet = false;   // CBInternetSQLAcik ticked: force TCP/IP
};

// Shown in place of the password in the masked form.
inline const QString kPasswordMask = QStringLiteral("********");

QString sqlServerConnectionString(const SqlConnectionFields& fields, const QString& databaseName);
QString maskedSqlServerConnectionString(const SqlConnectionFields& fields, const QString& databaseName);

// Opens a connection with the string and closes it again. Answers whether
// both worked; on failure `reason` (when given) gets the provider's message,
// which never holds the password.
bool openAndCloseConnection(const QString& connectionString, QString* reason = nullptr);

}  // namespace kavro::dbadmin
