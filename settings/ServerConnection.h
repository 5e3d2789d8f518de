// The connection strings of a server database (SQL Server or MySQL) built from
// the connection fields the administration window edits and the settings row
// keeps, and the database kind a kind text names.
//
// The SQL Server string is composed piece by piece in a fixed order: Initial
// Catalog, Data Source, Provider=SQLOLEDB.1, then either integrated security
// or the user name and password, and last the TCP network library when the
// internet switch is on. An empty database name stands for "master". The
// MySQL string names the MySQL provider, the server, the database (left out
// when empty), the user name and the password: MySQL always logs in with a
// user name and password, so the integrated-security and internet switches
// do not apply to it. Ordinary values go in exactly as typed; a value holding
// ';', '=', a quote or edge blanks is quoted by the OLE DB rules, so no value
// can add or change a key.
//
// The masked forms are the same strings with the password replaced by a fixed
// mask: they are what may be shown and logged. The real strings hold the
// password and must never be shown or written anywhere.
#pragma once

#include <QString>

#include "state/DatabaseKind.h"

namespace kavro::settings {

struct ServerConnectionFields {
    QString serverName;      // SQL Server: host[\instance][,port]; MySQL: host[:port] or host,port
    bool loginInfo = false;  // SQL Server: user name and password rather than integrated security
    QString userId;
    QString password;
    bool internet = false;  // SQL Server: force TCP/IP
};

// Shown in place of the password in the masked forms.
inline const QString kPasswordMask = QStringLiteral("********");

QString sqlServerConnectionString(const ServerConnectionFields& fields, const QString& databaseName);
QString maskedSqlServerConnectionString(const ServerConnectionFields& fields, const QString& databaseName);
QString mySqlConnectionString(const ServerConnectionFields& fields, const QString& databaseName);
QString maskedMySqlConnectionString(const ServerConnectionFields& fields, const QString& databaseName);

// DbtMSSql for "msSQL", DbtMySQL for "mySQL" (compared exactly), DbtAccess
// for every other text.
TDBTipi databaseKindOf(const QString& kindText);

}  // namespace kavro::settings
