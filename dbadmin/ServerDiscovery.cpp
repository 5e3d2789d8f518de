#include "dbadmin/ServerDiscovery.h"

#include "mssql/MySqlProvider.h"
#include "mssql/OdbcSession.h"
#include "mssql/SsrpDiscovery.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"

#include <algorithm>
#include <chrono>

namespace kavro::dbadmin {

void ListAvailableSQLServers(QStringList& Names, const DiscoverySettings& settings) {
    const auto rows =
        mssql::discoverSqlServers(settings.targets, std::chrono::milliseconds(std::max(0, settings.timeoutMs)));
    QStringList found;
    for (const mssql::DataSourceRow& row : rows) {
        if (row.sourceType == 1 && !row.name.empty()) found << QString::fromStdString(row.name);
    }
    Names << found;
}

QStringList listDatabasesOnServer(const QString& connectionString) {
    TADOConnection connection;
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(connectionString);
    connection.Open();
    const bool mySql = ConnectionString::parse(connectionString)
                           .value(QStringLiteral("Provider"))
                           .compare(QLatin1StringView(mssql::kMySqlProviderName), Qt::CaseInsensitive) == 0;
    const std::string_view listQuery = mySql ? mssql::kMySqlDatabaseListQuery : mssql::kDatabaseListQuery;
    const ResultSet catalogs =
        connection.Session()->query(QString::fromUtf8(listQuery.data(), static_cast<qsizetype>(listQuery.size())));
    connection.Close();
    if (catalogs.columns.isEmpty()) {
        throw EDatabaseError(QStringLiteral("the server sent no catalog list"));
    }
    QStringList names;
    names.reserve(catalogs.rows.size());
    for (const QList<QVariant>& row : catalogs.rows) names << row.value(0).toString();
    return names;
}

}  // namespace kavro::dbadmin
