#include "mssql/OdbcDiagnostics.h"

#include "mssql/Utf16.h"

#include <algorithm>
#include <sqlext.h>
#include <sqlucode.h>

namespace kavro::mssql {

std::string withoutDriverPrefix(const std::string& message) {
    std::size_t at = 0;
    while (at < message.size() && message[at] == '[') {
        std::size_t close = message.find(']', at);
        if (close == std::string::npos) break;
        at = close + 1;
    }
    return message.substr(at);
}

std::vector<DiagnosticRecord> diagnosticsOf(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<DiagnosticRecord> records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        std::u16string stateText(state, state + 5);
        std::u16string messageText(text.begin(),
                                   text.begin() + std::min<std::size_t>(static_cast<std::size_t>(length), text.size()));
        records.push_back({toUtf8(stateText), static_cast<long>(native), withoutDriverPrefix(toUtf8(messageText))});
    }
    return records;
}

SqlServerError errorFrom(const std::string& server, SQLSMALLINT handleType, SQLHANDLE handle,
                         const std::string& fallback, const std::string& product) {
    std::vector<DiagnosticRecord> records = diagnosticsOf(handleType, handle);
    if (records.empty()) return SqlServerError(server, fallback, {}, 0, product);
    std::stable_partition(records.begin(), records.end(), [](const DiagnosticRecord& r) { return r.nativeError != 0; });
    std::string message;
    std::vector<std::string> seen;
    for (const DiagnosticRecord& r : records) {
        if (r.message.empty() || std::find(seen.begin(), seen.end(), r.message) != seen.end()) continue;
        seen.push_back(r.message);
        if (!message.empty()) message += "\n";
        message += r.message;
    }
    const DiagnosticRecord& first = records.front();
    return SqlServerError(server, message.empty() ? fallback : message, first.sqlState, first.nativeError, product);
}

}  // namespace kavro::mssql
