// A session of the data-access layer over an open OdbcSession: the one form
// the server providers (SQL Server, MySQL) give the datasets. Queries come
// back as static copies (toResultSet of SqlServerProvider.h), statements run
// as sent, rows cannot be written back. Every failure is an EDatabaseError
// whose text names the server kind and the server, never the password.
#pragma once

#include "mssql/OdbcSession.h"
#include "mssql/SqlServerError.h"
#include "platform/data/DataProvider.h"

namespace kavro::mssql {

class ServerDataSession : public DataSession {
public:
    explicit ServerDataSession(OdbcSession session);

    ResultSet query(const QString& sql) override;
    qint64 execute(const QString& sql) override;
    AppliedRow applyRow(const RowChange& change) override;

private:
    OdbcSession session_;
};

// The data layer's error for an error of a server session.
[[noreturn]] void raiseDataError(const SqlServerError& error);

}  // namespace kavro::mssql
