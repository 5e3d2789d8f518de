#include "settings/ServerConnection.h"

#include "mssql/MySqlProvider.h"
#include "platform/data/ConnectionString.h"

namespace kavro::settings {
namespace {

QString composeSqlServer(const ServerConnectionFields& fields, const QString& databaseName, const QString& password) {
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

QString composeMySql(const ServerConnectionFields& fields, const QString& databaseName, const QString& password) {
    QString text =
        "Provider=" + QString::fromLatin1(mssql::kMySqlProviderName.data(), mssql::kMySqlProviderName.size());
    text += ";Data Source=" + ConnectionString::quoteValue(fields.serverName);
    if (!databaseName.isEmpty()) text += ";Initial Catalog=" + ConnectionString::quoteValue(databaseName);
    text += ";User ID=" + ConnectionString::quoteValue(fields.userId);
    return text + ";Password=" + password;
}

QString mask(const ServerConnectionFields& fields) {
    return fields.password.isEmpty() ? QString() : kPasswordMask;
}

}  // namespace

QString sqlServerConnectionString(const ServerConnectionFields& fields, const QString& databaseName) {
    return composeSqlServer(fields, databaseName, ConnectionString::quoteValue(fields.password));
}

QString maskedSqlServerConnectionString(const ServerConnectionFields& fields, const QString& databaseName) {
    return composeSqlServer(fields, databaseName, mask(fields));
}

QString mySqlConnectionString(const ServerConnectionFields& fields, const QString& databaseName) {
    return composeMySql(fields, databaseName, ConnectionString::quoteValue(fields.password));
}

QString maskedMySqlConnectionString(const ServerConnectionFields& fields, const QString& databaseName) {
    return composeMySql(fields, databaseName, mask(fields));
}

TDBTipi databaseKindOf(const QString& kindText) {
    if (kindText == u"msSQL") return DbtMSSql;
    if (kindText == u"mySQL") return DbtMySQL;
    return DbtAccess;
}

}  // namespace kavro::settings
