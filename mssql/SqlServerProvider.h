// The SQL Server provider of the data-access layer: connection strings whose
// Provider is SQLOLEDB.1 (or another SQL Server provider name) open an
// OdbcSession. Results are static copies with Qt values (integers as
// qlonglong, bits as bool, floats as double, decimals as exact text, dates as
// QDateTime, text as QString) and cannot be written back: the panel only reads
// and runs statements on SQL Server. Every failure is an EDatabaseError whose
// text names the server and carries the server's message.
#pragma once

#include "mssql/OdbcSession.h"
#include "platform/data/DataProvider.h"

namespace kavro::mssql {

class SqlServerProvider : public DataProvider {
public:
    explicit SqlServerProvider(ConnectOptions options = {});
    std::unique_ptr<DataSession> open(const ConnectionString& connection, const SessionOptions& options) override;

private:
    ConnectOptions options_;
};

// Registers a SqlServerProvider under "SQLOLEDB.1".
void registerSqlServerProvider(ConnectOptions options = {});

// The data-layer form of a result of OdbcSession::query.
ResultSet toResultSet(const QueryResult& result);

}  // namespace kavro::mssql
