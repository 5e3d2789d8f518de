#include "mssql/SqlServerLogin.h"

#include "mssql/SqlServerError.h"
#include "mssql/TextUtil.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"

namespace kavro::mssql {
namespace {

// The value of the first of `keys` present in the string (any letter case).
std::optional<std::string> valueOf(const ConnectionString& pairs, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (pairs.contains(QString::fromLatin1(key))) return pairs.value(QString::fromLatin1(key)).toStdString();
    }
    return std::nullopt;
}

bool isSqlServerProvider(std::string_view provider) {
    for (std::string_view known : {"SQLOLEDB", "SQLNCLI", "MSOLEDBSQL"}) {
        if (startsWithIgnoringCase(provider, known)) return true;
    }
    return false;
}

}  // namespace

ServerAddress parseDataSource(std::string_view dataSource) {
    const std::string name(dataSource);
    auto bad = [&](const std::string& why) -> SqlServerError {
        return SqlServerError(name, "Bad Data Source: " + why);
    };
    std::string_view s = trimBlanks(dataSource);
    if (startsWithIgnoringCase(s, "tcp:")) {
        s.remove_prefix(4);
    } else {
        for (std::string_view other : {"np:", "lpc:", "admin:", "via:"}) {
            if (startsWithIgnoringCase(s, other)) throw bad("only TCP/IP connections are available here");
        }
    }
    ServerAddress address;
    if (std::size_t comma = s.rfind(','); comma != std::string_view::npos) {
        address.port = parsePort(trimBlanks(s.substr(comma + 1)));
        if (!address.port) throw bad("the port after ',' must be a number from 1 to 65535");
        s = trimBlanks(s.substr(0, comma));
    }
    if (std::size_t slash = s.find('\\'); slash != std::string_view::npos) {
        address.instance = std::string(trimBlanks(s.substr(slash + 1)));
        if (address.instance.empty()) throw bad("the instance name after '\\' is empty");
        if (equalsIgnoringCase(address.instance, "MSSQLSERVER")) address.instance.clear();
        s = trimBlanks(s.substr(0, slash));
    }
    if (s.empty()) throw bad("no server is named");
    address.host = (s == "." || equalsIgnoringCase(s, "(local)")) ? "localhost" : std::string(s);
    return address;
}

SqlServerLogin loginFromOleDb(std::string_view connectionString) {
    ConnectionString pairs;
    try {
        pairs = ConnectionString::parse(
            QString::fromUtf8(connectionString.data(), static_cast<qsizetype>(connectionString.size())));
    } catch (const EDatabaseError& e) {
        throw SqlServerError({}, e.what());
    }
    return loginFromOleDb(pairs);
}

SqlServerLogin loginFromOleDb(const ConnectionString& pairs) {
    SqlServerLogin login;
    login.dataSource = valueOf(pairs, {"Data Source", "Server", "Address", "Addr", "Network Address"}).value_or("");
    auto bad = [&](const std::string& why) -> SqlServerError { return SqlServerError(login.dataSource, why); };

    if (auto provider = valueOf(pairs, {"Provider"}); provider && !provider->empty() && !isSqlServerProvider(*provider))
        throw bad("the provider '" + *provider + "' is not the SQL Server provider");
    if (trimBlanks(login.dataSource).empty()) throw bad("the connection string names no Data Source");
    login.address = parseDataSource(login.dataSource);
    login.database = valueOf(pairs, {"Initial Catalog", "Database"}).value_or("");

    std::string integrated = valueOf(pairs, {"Integrated Security", "Trusted_Connection"}).value_or("");
    if (equalsIgnoringCase(integrated, "SSPI") || equalsIgnoringCase(integrated, "true") ||
        equalsIgnoringCase(integrated, "yes")) {
        login.integratedSecurity = true;
    } else if (!integrated.empty() && !equalsIgnoringCase(integrated, "false") &&
               !equalsIgnoringCase(integrated, "no")) {
        throw bad("Integrated Security must be SSPI, true or false, not '" + integrated + "'");
    } else {
        login.userId = valueOf(pairs, {"User ID", "UID", "User"}).value_or("");
        login.password = valueOf(pairs, {"Password", "PWD"}).value_or("");
    }

    std::string library = valueOf(pairs, {"Network Library", "Network", "Net"}).value_or("");
    if (!library.empty() && !equalsIgnoringCase(library, "DBMSSOCN"))
        throw bad("the network library '" + library + "' is not available here; only TCP/IP (DBMSSOCN) is");

    if (auto timeout = valueOf(pairs, {"Connect Timeout", "Connection Timeout", "Timeout"})) {
        auto seconds = parseWholeNumber(trimBlanks(*timeout));
        if (!seconds || *seconds < 0 || *seconds > 86400)
            throw bad("Connect Timeout must be a number of seconds, not '" + *timeout + "'");
        login.connectTimeoutSeconds = static_cast<int>(*seconds);
    }
    login.applicationName = valueOf(pairs, {"Application Name", "App"}).value_or("");
    login.workstationId = valueOf(pairs, {"Workstation ID", "WSID"}).value_or("");
    return login;
}

}  // namespace kavro::mssql
