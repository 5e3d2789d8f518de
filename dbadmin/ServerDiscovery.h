// The two lists of the administration window: the SQL Server instances that
// answer on the network and the databases of one server (SQL Server or MySQL).
//
// ListAvailableSQLServers asks the SQL Server Browser of each target (SQL
// Server Resolution Protocol, UDP 1434 unless a target names its port) and
// appends every instance found as "HOST" or "HOST\INSTANCE", in the order the
// answers arrive; rows that are not data sources or have no name are left out.
// It returns within the time-out plus a few milliseconds, whatever the
// network does; only a target written wrongly raises (SqlServerError), and
// then nothing is appended.
//
// listDatabasesOnServer opens a connection with the given string through the
// data-access layer and reads the server's catalog list, system databases
// included, in the server's order (sys.databases on SQL Server, SHOW
// DATABASES when the string names the MySQL provider); failures raise
// EDatabaseError naming the server.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace kavro::dbadmin {

// Where discovery sends its request and how long it waits for answers.
struct DiscoverySettings {
    std::vector<std::string> targets;  // "host" or "host:port"
    int timeoutMs = 2000;
};

void ListAvailableSQLServers(QStringList& Names, const DiscoverySettings& settings);

QStringList listDatabasesOnServer(const QString& connectionString);

}  // namespace kavro::dbadmin
