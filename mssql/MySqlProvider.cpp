#include "mssql/MySqlProvider.h"

#include "mssql/ServerDataSession.h"
#include "mssql/SqlServerError.h"
#include "platform/data/ConnectionString.h"

#include <charconv>
#include <optional>

namespace kavro::mssql {
namespace {

std::string valueOf(const ConnectionString& connection, const char* key, const char* alias = nullptr) {
    QString value = connection.value(QString::fromLatin1(key));
    if (value.isEmpty() && alias) value = connection.value(QString::fromLatin1(alias));
    return value.toStdString();
}

std::optional<unsigned long> wholeNumber(std::string_view text) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

[[noreturn]] void refuse(const std::string& server, const std::string& message) {
    throw SqlServerError(server, message, {}, 0, std::string(kMySqlProduct));
}

std::optional<int> connectTimeout(const ConnectionString& connection, const std::string& server) {
    const std::string text = valueOf(connection, "Connect Timeout");
    if (text.empty()) return std::nullopt;
    const auto seconds = wholeNumber(text);
    if (!seconds || *seconds > 3600) refuse(server, "the Connect Timeout '" + text + "' is not a number of seconds");
    return static_cast<int>(*seconds);
}

}  // namespace

MySqlAddress parseMySqlDataSource(std::string_view dataSource) {
    const std::string server(dataSource);
    if (dataSource.empty()) refuse("(no Data Source)", "the connection string names no server (Data Source)");
    MySqlAddress address;
    const std::size_t separator = dataSource.find_last_of(":,");
    address.host = std::string(dataSource.substr(0, separator));
    if (separator != std::string_view::npos) {
        const auto port = wholeNumber(dataSource.substr(separator + 1));
        if (!port || *port == 0 || *port > 65535) refuse(server, "the port in the Data Source is not a TCP port");
        address.port = static_cast<std::uint16_t>(*port);
    }
    if (address.host.empty()) refuse(server, "the Data Source names no host");
    return address;
}

std::string mariaDbQuote(std::string_view value) {
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    return quoted + "}";
}

std::string mySqlOdbcConnectionString(const ConnectionString& connection, const std::string& driver) {
    const MySqlAddress address = parseMySqlDataSource(valueOf(connection, "Data Source", "Server"));
    std::string text = "DRIVER=" + mariaDbQuote(driver) + ";SERVER=" + mariaDbQuote(address.host) +
                       ";PORT=" + std::to_string(address.port) + ";";
    const std::string database = valueOf(connection, "Initial Catalog", "Database");
    if (!database.empty()) text += "DATABASE=" + mariaDbQuote(database) + ";";
    text += "UID=" + mariaDbQuote(valueOf(connection, "User ID", "UID")) + ";";
    text += "PWD=" + mariaDbQuote(valueOf(connection, "Password", "PWD")) + ";";
    return text + "CHARSET=utf8mb4;";
}

MySqlProvider::MySqlProvider(ConnectOptions options) : options_(std::move(options)) {}

std::unique_ptr<DataSession> MySqlProvider::open(const ConnectionString& connection, const SessionOptions&) {
    try {
        const std::string server = valueOf(connection, "Data Source", "Server");
        const std::string driver = options_.driver.empty() ? std::string(kMariaDbDriverName) : options_.driver;
        ConnectOptions options = options_;
        options.loginTimeoutSeconds = connectTimeout(connection, server).value_or(options_.loginTimeoutSeconds);
        options.utf8Text = true;  // the connection's character set is utf8mb4
        return std::make_unique<ServerDataSession>(OdbcSession::connect(mySqlOdbcConnectionString(connection, driver),
                                                                        server, std::string(kMySqlProduct), options));
    } catch (const SqlServerError& e) {
        raiseDataError(e);
    }
}

void registerMySqlProvider(ConnectOptions options) {
    ProviderRegistry::add(QString::fromLatin1(kMySqlProviderName.data(), kMySqlProviderName.size()),
                          std::make_shared<MySqlProvider>(std::move(options)));
}

}  // namespace kavro::mssql
