// The integrity check of a SQL Server database for the administration
// window: DBCC CHECKDB on the named database, as lines in Turkish (a line per
// error the server reports, then the summary). Never raises: a connection
// or a check that fails is reported in the lines. Safe to call off the
// user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

namespace kavro::dbadmin {

// The statement sent: the name bracket-quoted, informational messages off.
QString checkDatabaseStatement(const QString& databaseName);

QStringList checkSqlServerDatabaseLines(const QString& connectionString, const QString& databaseName);

}  // namespace kavro::dbadmin
