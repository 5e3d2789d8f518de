#include "mssql/SqlServerError.h"

namespace kavro::mssql {
namespace {

std::string describe(const std::string& server, const std::string& message) {
    return server.empty() ? message : "SQL Server " + server + ": " + message;
}

}  // namespace

SqlServerError::SqlServerError(std::string server, std::string message, std::string sqlState, long nativeError)
    : std::runtime_error(describe(server, message)),
      server_(std::move(server)),
      message_(std::move(message)),
      sqlState_(std::move(sqlState)),
      nativeError_(nativeError) {}

}  // namespace kavro::mssql
