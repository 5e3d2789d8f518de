#include "dbadmin/SqlServerConnection.h"

#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"

#include <exception>

namespace kavro::dbadmin {
namespace {

QString compose(const SqlConnectionFields& fields, const QString& databaseName, const QString& password) {
    const QString catalog = databaseName.isEmpty() ? QStringLiteral("master") : databaseName;
    QString text = "Initial Catalog=" + ConnectionString::quoteValue(catalog);
    text += ";Data Source=" + ConnectionString::quoteValue(fields.serverName);
    text += ";Provider=SQLOLEDB.1";
    if (!fields.loginInfo) {
        text += ";Persist Security Info=False;Integrated Security=SSPI";
    } else {
        text += ";Persist Security Info=True;User ID=" + ConnectionString::quoteValue(fields.userId);
        text += ";Password=" + password;
    }
    if (fields.internet) text += ";Network Library=DBMSSOCN";
    return text;
}

}  // namespace

QString sqlServerConnectionString(const SqlConnectionFields& fields, const QString& databaseName) {
    return compose(fields, databaseName, ConnectionString::quoteValue(fields.password));
}

QString maskedSqlServerConnectionString(const SqlConnectionFields& fields, const QString& databaseName) {
    return compose(fields, databaseName, fields.password.isEmpty() ? QString() : kPasswordMask);
}

bool openAndCloseConnection(const QString& connectionString, QString* reason) {
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(connectionString);
    try {
        connection.Open();
        connection.Close();
        return true;
    } catch (const EDatabaseError& e) {
        if (reason) *reason = e.Message();
    } catch (const std::exception& e) {
        if (reason) *reason = QString::fromUtf8(e.what());
    }
    if (connection.Connected()) connection.Close();
    return false;
}

}  // namespace kavro::dbadmin
