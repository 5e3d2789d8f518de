#include "mssql/OdbcSession.h"

#include "mssql/FreeTdsDriver.h"
#include "mssql/OdbcConnectionString.h"
#include "mssql/OdbcDiagnostics.h"
#include "mssql/OdbcStatement.h"
#include "mssql/Utf16.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace kavro::mssql {
namespace {

constexpr std::uint16_t kDefaultPort = 1433;

}  // namespace

struct OdbcSession::Handles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;

    ~Handles() {
        if (connected) SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};

OdbcSession::OdbcSession(const SqlServerLogin& login, const ConnectOptions& options)
    : server_(login.dataSource), queryTimeoutSeconds_(options.queryTimeoutSeconds) {
    const std::string driver = options.driver.empty() ? locateFreeTdsDriver() : options.driver;
    const std::string& host = login.address.host;
    std::uint16_t port = login.address.port.value_or(kDefaultPort);
    if (!login.address.instance.empty() && !login.address.port) {
        auto found = lookupInstancePort(host, login.address.instance, options.browserPort, options.browserTimeout);
        if (!found)
            throw SqlServerError(server_, "the SQL Server Browser of " + host + " (UDP port " +
                                              std::to_string(options.browserPort) +
                                              ") did not report a TCP port for the instance " + login.address.instance);
        port = *found;
    }

    connectWith(odbcConnectionString(login, driver, host, port),
                login.connectTimeoutSeconds.value_or(options.loginTimeoutSeconds));
}

OdbcSession OdbcSession::connect(const std::string& odbcConnectionString, std::string server, std::string product,
                                 const ConnectOptions& options) {
    OdbcSession session;
    session.server_ = std::move(server);
    session.product_ = std::move(product);
    session.queryTimeoutSeconds_ = options.queryTimeoutSeconds;
    session.utf8Text_ = options.utf8Text;
    session.connectWith(odbcConnectionString, options.loginTimeoutSeconds);
    return session;
}

void OdbcSession::connectWith(const std::string& odbcConnectionString, int loginTimeoutSeconds) {
    auto handles = std::make_unique<Handles>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handles->env)))
        throw SqlServerError(server_, "cannot start unixODBC", {}, 0, product_);
    SQLSetEnvAttr(handles->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, handles->env, &handles->dbc)))
        throw errorFrom(server_, SQL_HANDLE_ENV, handles->env, "cannot make an ODBC connection", product_);
    SQLSetConnectAttr(handles->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);

    std::u16string text = toUtf16(odbcConnectionString);
    std::vector<SQLWCHAR> wide(text.begin(), text.end());
    wide.push_back(0);
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnectW(handles->dbc, nullptr, wide.data(), static_cast<SQLSMALLINT>(wide.size() - 1),
                                     nullptr, 0, &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) throw errorFrom(server_, SQL_HANDLE_DBC, handles->dbc, "cannot connect", product_);
    handles->connected = true;
    handles_ = std::move(handles);
}

void OdbcSession::beginTransaction() {
    requireOpen();
    if (!SQL_SUCCEEDED(SQLSetConnectAttr(handles_->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)))
        throw errorFrom(server_, SQL_HANDLE_DBC, handles_->dbc, "cannot begin a transaction", product_);
}

void OdbcSession::commitTransaction() {
    endTransaction(true);
}

void OdbcSession::rollbackTransaction() {
    endTransaction(false);
}

void OdbcSession::endTransaction(bool commit) {
    requireOpen();
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, handles_->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    if (!SQL_SUCCEEDED(rc))
        throw errorFrom(server_, SQL_HANDLE_DBC, handles_->dbc,
                        commit ? "cannot commit the transaction" : "cannot roll the transaction back", product_);
    SQLSetConnectAttr(handles_->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
}

OdbcSession OdbcSession::open(std::string_view oledbConnectionString, const ConnectOptions& options) {
    return OdbcSession(loginFromOleDb(oledbConnectionString), options);
}

OdbcSession::~OdbcSession() = default;
OdbcSession::OdbcSession(OdbcSession&& other) noexcept = default;
OdbcSession& OdbcSession::operator=(OdbcSession&& other) noexcept = default;

void OdbcSession::close() {
    handles_.reset();
}

bool OdbcSession::isOpen() const {
    return handles_ != nullptr;
}

void* OdbcSession::connectionHandle() const {
    requireOpen();
    return handles_->dbc;
}

void OdbcSession::requireOpen() const {
    if (!handles_) throw SqlServerError(server_, "the connection is closed", {}, 0, product_);
}

std::int64_t OdbcSession::execute(std::string_view sql) {
    requireOpen();
    OdbcStatement statement(handles_->dbc, server_, queryTimeoutSeconds_, product_);
    statement.setUtf8Text(utf8Text_);
    statement.run(sql);
    std::int64_t total = -1;
    do {
        if (statement.hasColumns()) continue;
        std::int64_t count = statement.rowCount();
        if (count >= 0) total = (total < 0 ? 0 : total) + count;
    } while (statement.nextResult());
    return total;
}

QueryResult OdbcSession::query(std::string_view sql) {
    requireOpen();
    OdbcStatement statement(handles_->dbc, server_, queryTimeoutSeconds_, product_);
    statement.setUtf8Text(utf8Text_);
    statement.run(sql);
    QueryResult result;
    bool found = false;
    do {
        if (!found && statement.hasColumns()) {
            result = statement.readResultSet();
            found = true;
        }
    } while (statement.nextResult());
    return result;
}

void OdbcSession::forEachRow(std::string_view sql,
                             const std::function<void(const std::vector<ResultColumn>&, std::vector<Cell>&)>& row) {
    requireOpen();
    OdbcStatement statement(handles_->dbc, server_, queryTimeoutSeconds_, product_);
    statement.setUtf8Text(utf8Text_);
    statement.run(sql);
    bool found = false;
    do {
        if (!found && statement.hasColumns()) {
            statement.readRows(row);
            found = true;
        }
    } while (statement.nextResult());
}

std::vector<std::string> OdbcSession::listDatabases() {
    QueryResult result = query(kDatabaseListQuery);
    if (result.columns.empty())
        throw SqlServerError(server_, "the database list came back without columns", {}, 0, product_);
    std::vector<std::string> names;
    names.reserve(result.rows.size());
    for (auto& row : result.rows) {
        if (row.front()) names.push_back(std::move(*row.front()));
    }
    return names;
}

}  // namespace kavro::mssql
