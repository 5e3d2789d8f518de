// Turns the diagnostic records of an ODBC handle into a SqlServerError. The
// driver's prefixes ("[FreeTDS][SQL Server]") are dropped; the server's own
// messages (records with an error number) come first; a message repeated by
// several records appears once.
#pragma once

#include "mssql/SqlServerError.h"

#include <sql.h>
#include <string>
#include <vector>

namespace kavro::mssql {

struct DiagnosticRecord {
    std::string sqlState;
    long nativeError = 0;
    std::string message;
};

std::vector<DiagnosticRecord> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle);

// The error for a failed call on `handle`; `fallback` is the message when the
// driver left no record.
SqlServerError errorFrom(const std::string& server, SQLSMALLINT handleType, SQLHANDLE handle,
                         const std::string& fallback, const std::string& product = "SQL Server");

// A message without its leading bracketed driver prefixes.
std::string withoutDriverPrefix(const std::string& message);

}  // namespace kavro::mssql
