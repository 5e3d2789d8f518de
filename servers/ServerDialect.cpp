#include "servers/ServerDialect.h"

#include "odbc/ConnectionString.h"

#include <algorithm>
#include <cctype>

namespace kavro::servers {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::string productName(ServerDialect dialect) {
    return dialect == ServerDialect::SqlServer ? "SQL Server" : "MySQL server";
}

std::optional<ServerDialect> dialectOfConnectionString(std::string_view odbcConnectionString) {
    const auto attributes = odbc::ConnectionString::parse(odbcConnectionString);
    const std::string driver = lower(attributes.get("DRIVER").value_or(""));
    if (driver.find("mariadb") != std::string::npos || driver.find("mysql") != std::string::npos ||
        driver.find("libmaodbc") != std::string::npos)
        return ServerDialect::MySql;
    if (driver.find("freetds") != std::string::npos || driver.find("sql server") != std::string::npos ||
        driver.find("libtdsodbc") != std::string::npos)
        return ServerDialect::SqlServer;
    return std::nullopt;
}

std::string serverLabelOf(std::string_view odbcConnectionString) {
    const auto attributes = odbc::ConnectionString::parse(odbcConnectionString);
    std::string label = attributes.get("SERVER").value_or("localhost");
    if (auto port = attributes.get("PORT")) label += ":" + *port;
    if (auto database = attributes.get("DATABASE")) label += "/" + *database;
    return label;
}

std::string quoteName(ServerDialect dialect, std::string_view name) {
    const char open = dialect == ServerDialect::SqlServer ? '[' : '`';
    const char close = dialect == ServerDialect::SqlServer ? ']' : '`';
    std::string quoted(1, open);
    for (char c : name) {
        quoted += c;
        if (c == close) quoted += c;
    }
    quoted += close;
    return quoted;
}

std::string quoteText(ServerDialect dialect, std::string_view text) {
    std::string quoted = dialect == ServerDialect::SqlServer ? "N'" : "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "''";
        else if (c == '\\' && dialect == ServerDialect::MySql)
            quoted += "\\\\";
        else if (c == '\0' && dialect == ServerDialect::MySql)
            quoted += "\\0";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace kavro::servers
