// Handles: the environment, connection and statement behind the handles
// unixODBC hands to this driver, and what each one keeps between calls.
//
// A connection owns one session of the SQL layer over one Access file; its
// statements run on that session. Every entry point that touches a
// connection or one of its statements holds the connection's lock, so
// connections may be used from different threads at once and one connection
// from several threads in turn. Descriptors exist only as the handles ODBC
// 3 statements must offer (the driver manager asks for them); the
// descriptor functions themselves are not offered (SQLGetFunctions says so).
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jetsql/JetSqlSession.h"
#include "odbc/Diagnostics.h"
#include "odbc/ResultSet.h"
#include "odbc/ValueConversion.h"

namespace odbc {

class Connection;
class Statement;

struct Environment {
    Diagnostics diag;
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
    std::mutex mutex;
    std::set<Connection*> connections;
};

struct Descriptor {
    Statement* owner = nullptr;
    SQLINTEGER which = 0;  // SQL_ATTR_APP_ROW_DESC ...
};

class Connection {
public:
    explicit Connection(Environment& env) : env_(env) {}

    Diagnostics diag;
    std::recursive_mutex mutex;

    // Opens the file the attributes name (DBQ, with DefaultDir for a relative
    // one; PWD; ReadOnly). Returns the completed connection string.
    std::string connect(const std::string& connectionString);
    // SQLConnect: a DSN from odbc.ini, with the user's password.
    void connectDsn(const std::string& dsn, const std::string& password);
    void disconnect();
    bool connected() const { return session_ != nullptr; }
    jetsql::JetSqlSession& session();

    // Autocommit on (the default): each statement commits. Off: statements
    // gather in a transaction until endTransaction.
    void setAutocommit(bool on);
    bool autocommit() const { return autocommit_; }
    void endTransaction(bool commit);
    // Called before each statement runs: in manual-commit mode, opens the
    // transaction the statement joins.
    void beforeStatement();

    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }
    const std::string& path() const { return path_; }
    std::string databaseName() const;
    Environment& environment() { return env_; }

    std::set<Statement*> statements;
    SQLUINTEGER loginTimeout = 0;
    SQLUINTEGER connectionTimeout = 0;
    std::string currentCatalog;

private:
    void open(const std::string& path, const std::optional<std::string>& password, bool readOnly);

    Environment& env_;
    std::unique_ptr<jetsql::JetSqlSession> session_;
    std::string path_;
    bool autocommit_ = true;
    bool readOnly_ = false;
};

struct BoundColumn {
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLPOINTER target = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

struct BoundParameter {
    SQLSMALLINT io = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_DEFAULT;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

class Statement {
public:
    explicit Statement(Connection& connection);
    ~Statement();

    Diagnostics diag;
    Connection& connection;

    // Running statements.
    void prepare(const std::string& sql);
    // SQL_SUCCESS, SQL_NEED_DATA (a parameter's data comes with SQLPutData),
    // SQL_NO_DATA (a change that touched no row).
    SQLRETURN execute();
    SQLRETURN execDirect(const std::string& sql);
    SQLRETURN paramData(SQLPOINTER* token);
    void putData(SQLPOINTER data, SQLLEN length);
    void cancel();
    size_t parameterCount() const { return markers_; }
    bool hasResult() const { return result_ != nullptr; }
    SQLLEN rowCount() const { return rowCount_; }
    void closeCursor();
    // The statement's description of its result before it runs (after SQLPrepare).
    ResultSet* describedResult();

    // Catalog answers become the statement's result.
    void setResult(std::unique_ptr<ResultSet> result);

    // Results.
    const std::vector<ResultColumn>& columns();
    SQLRETURN fetch(SQLSMALLINT orientation, SQLLEN offset);
    SQLRETURN getData(SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                      SQLLEN* indicator);
    SQLRETURN moreResults();

    std::map<SQLUSMALLINT, BoundColumn> boundColumns;
    std::map<SQLUSMALLINT, BoundParameter> boundParameters;

    // Statement attributes.
    SQLULEN cursorType = SQL_CURSOR_FORWARD_ONLY;
    SQLULEN concurrency = SQL_CONCUR_READ_ONLY;
    SQLULEN rowArraySize = 1;
    SQLULEN rowBindType = SQL_BIND_BY_COLUMN;
    SQLULEN* rowBindOffset = nullptr;
    SQLUSMALLINT* rowStatus = nullptr;
    SQLULEN* rowsFetched = nullptr;
    SQLULEN paramsetSize = 1;
    SQLULEN paramBindType = SQL_PARAM_BIND_BY_COLUMN;
    SQLULEN* paramBindOffset = nullptr;
    SQLUSMALLINT* paramStatus = nullptr;
    SQLULEN* paramsProcessed = nullptr;
    SQLUSMALLINT* paramOperation = nullptr;
    SQLULEN maxRows = 0;
    SQLULEN maxLength = 0;
    SQLULEN queryTimeout = 0;
    SQLULEN retrieveData = SQL_RD_ON;
    SQLULEN useBookmarks = SQL_UB_OFF;
    SQLULEN noScan = SQL_NOSCAN_OFF;
    SQLULEN keysetSize = 0;
    std::string cursorName;

    Descriptor appRowDesc, appParamDesc, impRowDesc, impParamDesc;

private:
    SQLRETURN runParameterSets();
    void runOnce(size_t set);
    jetsql::NamedParams parametersOf(size_t set);
    jetsql::SqlParam parameterValue(SQLUSMALLINT number, const BoundParameter& p, size_t set);
    void writeRow(size_t rowInBlock, SQLRETURN& outcome);

    std::string sql_;
    size_t markers_ = 0;
    bool prepared_ = false;
    bool selects_ = false;
    jetsql::StatementKind kind_ = jetsql::StatementKind::Other;
    std::unique_ptr<ResultSet> result_;
    std::unique_ptr<ResultSet> described_;
    SQLLEN rowCount_ = -1;
    long rowsSeen_ = 0;   // for SQL_ATTR_MAX_ROWS
    long lastBlock_ = 0;  // rows in the rowset fetched last (scrolling moves from it)
    std::vector<PieceState> pieces_;
    // Data at execution: the parameters still to be sent, the one being sent,
    // and what SQLPutData gave for each.
    std::vector<SQLUSMALLINT> pendingData_;
    std::optional<SQLUSMALLINT> sendingData_;
    std::map<SQLUSMALLINT, std::string> sentData_;
    std::map<SQLUSMALLINT, bool> sentNull_;
};

}  // namespace odbc
