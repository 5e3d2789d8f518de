#include "mssql/OdbcConnectionString.h"

#include "mssql/SqlServerError.h"

namespace kavro::mssql {

std::string odbcQuote(std::string_view value) {
    if (value.find("};") != std::string_view::npos)
        throw SqlServerError({}, "a user name, password or name holding \"};\" cannot be passed to the FreeTDS driver");
    return "{" + std::string(value) + "}";
}

std::string odbcConnectionString(const SqlServerLogin& login, const std::string& driver, const std::string& host,
                                 std::uint16_t port) {
    std::string s =
        "DRIVER=" + odbcQuote(driver) + ";SERVER=" + odbcQuote(host) + ";PORT=" + std::to_string(port) + ";";
    if (!login.database.empty()) s += "DATABASE=" + odbcQuote(login.database) + ";";
    if (login.integratedSecurity) {
        s += "Trusted_Connection=Yes;";
    } else {
        s += "UID=" + odbcQuote(login.userId) + ";PWD=" + odbcQuote(login.password) + ";";
    }
    if (!login.applicationName.empty()) s += "APP=" + odbcQuote(login.applicationName) + ";";
    if (!login.workstationId.empty()) s += "WSID=" + odbcQuote(login.workstationId) + ";";
    return s + "TDS_Version=7.4;ClientCharset=UTF-8;";
}

}  // namespace kavro::mssql
