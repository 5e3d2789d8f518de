#include "mssql/ServerDataSession.h"

#include "mssql/SqlServerError.h"
#include "mssql/SqlServerProvider.h"
#include "platform/data/DataError.h"

namespace kavro::mssql {

void raiseDataError(const SqlServerError& error) {
    throw EDatabaseError(QString::fromUtf8(error.what()));
}

ServerDataSession::ServerDataSession(OdbcSession session) : session_(std::move(session)) {}

ResultSet ServerDataSession::query(const QString& sql) {
    try {
        return toResultSet(session_.query(sql.toStdString()));
    } catch (const SqlServerError& e) {
        raiseDataError(e);
    }
}

qint64 ServerDataSession::execute(const QString& sql) {
    try {
        return session_.execute(sql.toStdString());
    } catch (const SqlServerError& e) {
        raiseDataError(e);
    }
}

AppliedRow ServerDataSession::applyRow(const RowChange& change) {
    throw EDatabaseError(QStringLiteral("%1 %2: rows of %3 cannot be written back through this connection")
                             .arg(QString::fromStdString(session_.product()),
                                  QString::fromStdString(session_.serverName()), change.table));
}

}  // namespace kavro::mssql
