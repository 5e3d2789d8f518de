#include "mssql/SqlServerError.h"

namespace kavro::mssql {
namespace {

std::string describe(const std::string& product, const std::string& server, const std::string& message) {
    return server.empty() ? message : product + " " + server + ": " + message;
}

}  // namespace

SqlServerError::SqlServerError(std::string server, std::string message, std::string sqlState, long nativeError,
                               const std::string& product)
    : std::runtime_error(describe(product, server, message)),
      server_(std::move(server)),
      message_(std::move(message)),
      sqlState_(std::move(sqlState)),
      nativeError_(nativeError) {}

}  // namespace kavro::mssql
