// JetSqlSession: Access SQL over one open Jet file.
//
// The session owns the Jet database and an in-memory SQLite connection on
// which every Jet table it touches is a virtual table of the module "jet"
// (JetVirtualTable.h), made on the first statement that names it. A
// statement runs as follows:
//   CREATE/DROP TABLE, CREATE/DROP INDEX, ALTER TABLE
//                              parsed as Access DDL, run by the engine;
//   CREATE/DROP VIEW, PROCEDURE
//                              saved queries written or removed by the engine;
//   EXECUTE name [values]      the saved query's SQL, run as below;
//   anything else              rewritten to SQLite SQL (AccessSqlRewriter),
//                              the saved queries it names put before it as
//                              common table expressions, its parameters
//                              bound, and run on the virtual tables.
// Every statement is one transaction of the engine: a statement that fails
// part-way leaves the file as it was. Each statement sees the committed
// state of the file at its start (the engine's read scope is held while it
// runs): changes that other sessions or processes committed before are
// seen, schema changes included.
//
// Only what Access SQL can name is reachable: the statement may read the
// file's tables and call Access functions; SQLite's own tables (sqlite_*,
// dbstat, pragma_*), pragmas and functions are refused when the statement
// is prepared. System tables (MSys*) are read-only to SQL, as in Access:
// no statement or writeRow changes them, and DDL neither makes nor drops
// one; only the engine writes them.
//
// Errors: JetSqlError, whose message names the file and carries the
// message of the layer that refused (rewriter with the position in the
// statement, SQLite, or the engine); every error of SQLite or the engine
// quotes the statement as the caller wrote it, never its SQLite
// translation. Not thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jet/Database.h"
#include "jet/Value.h"
#include "jetsql/parse/InsertTarget.h"
#include "jetsql/parse/JetSqlParam.h"
#include "jetsql/values/JetText.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/JetExpressionEvaluator.h"
#include "jetsql/JetQuery.h"
#include "jetsql/JetVirtualTable.h"
#include "jetsql/SqliteDb.h"

namespace jetsql {

class SessionRowWriter;

class JetSqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A statement names a parameter (declared with PARAMETERS, or a bare name
// that is no column) that was given no value. For an undeclared one the
// message is that of any unknown name: "no such column: name" with its
// position and the statement.
class JetSqlMissingParameter : public JetSqlError {
public:
    JetSqlMissingParameter(const std::string& message, std::string parameter)
        : JetSqlError(message), parameter_(std::move(parameter)) {}
    const std::string& parameter() const { return parameter_; }

private:
    std::string parameter_;
};

struct JetSqlOpenOptions {
    std::optional<std::string> password;  // UTF-8
    bool readOnly = false;
    // When not 0, a statement that runs more than this many SQLite steps
    // (counted in thousands) is stopped and fails, saying so.
    uint64_t stepBudget = 0;
    // The regional settings that conversions between values and text follow.
    RegionalFormat regional = RegionalFormat::Turkish;
};

// One row to insert (no key) or to change (the key a query gave for it):
// only the named columns are set; an insert gives the others their
// DefaultValue, or null (Yes/No false, autonumbers numbered by the engine).
struct RowWrite {
    std::string table;
    std::optional<int64_t> key;
    std::vector<std::pair<std::string, SqlParam>> values;
};

// The row as the table now holds it.
struct WrittenRow {
    int64_t key = 0;
    std::shared_ptr<const jet::TableDef> def;
    std::vector<jet::Value> values;  // table order
};

class JetSqlSession final : private JetTableSource {
public:
    // Opens the file (checking its password). Throws jet::JetError.
    JetSqlSession(const std::string& path, const JetSqlOpenOptions& options = {});
    ~JetSqlSession() override;

    // Starts a statement that returns rows (SELECT, or EXECUTE of a saved
    // select query); other statements run to completion and return a query
    // without columns. `params` gives the values of the statement's
    // parameters by name (JetSqlMissingParameter for one it lacks).
    //
    // A saved select or union query is read by its name wherever a table
    // is: each one the statement names (directly or through another saved
    // query) is rewritten as a common table expression of the statement,
    // so it sees the file as the statement does. EXECUTE runs a saved
    // query (AccessParameters.h); pass-through queries are refused. A
    // crosstab (TRANSFORM ... PIVOT), written or saved, runs as the SELECT
    // it stands for (CrosstabQuery.h); a make-table query (SELECT ... INTO
    // table, written or saved) makes the table through the engine with the
    // Access types of the result's columns and fills it; a table or query
    // of that name already there is refused ("Table 'X' already exists."). CREATE VIEW/PROCEDURE and DROP VIEW/PROCEDURE
    // write and remove saved queries (SavedQueryParser.h).
    std::unique_ptr<JetQuery> query(std::string_view accessSql, const NamedParams& params = {});
    // Runs any statement; returns the number of rows it changed (0 for
    // SELECT and DDL).
    int64_t execute(std::string_view accessSql, const NamedParams& params = {});
    // Writes one row in its own transaction, values converted as SQL
    // converts them on assignment. Throws JetSqlError.
    WrittenRow writeRow(const RowWrite& row);

    // A transaction over several statements (a caller's manual commit).
    // Until it ends, each statement's changes stay in it: later statements
    // of this session see them, other sessions do not, and the file's
    // writer lock is held from its first change. A statement that fails
    // before it changed anything leaves the transaction as it was; one that
    // fails after cannot be undone alone, so the whole transaction is
    // rolled back and the error says so. Throws JetSqlError: a read-only
    // session, a transaction already open (begin), or a failed commit.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction() noexcept;
    bool inTransaction() const;

    const std::string& path() const;
    JetSortOrder sortOrder() const { return sql_.sortOrder(); }
    const JetSqlStats& statistics() const { return stats_; }
    jet::Database& engine() { return *db_; }
    // The SQLite text a statement runs as (for diagnostics and tests).
    std::string translate(std::string_view accessSql) const;

private:
    friend class JetQuery;

    // JetTableSource
    jet::Database& database() override { return *db_; }
    std::shared_ptr<const jet::TableDef> table(const std::string& jetName) override;
    JetSqlStats& stats() override { return stats_; }
    JetRowWriter* writer() override;
    std::string readOnlyReason() const override;

    SqliteStatement prepareWithTables(const std::string& sqliteSql);
    // The Jet type of the column named `name` among those the statement read,
    // when every column of that name it read has one type.
    std::optional<jet::ColumnType> readColumnType(const std::string& name);
    SqliteStatement prepareAuthorized(const std::string& sqliteSql);
    static int authorize(void* self, int action, const char* first, const char* second, const char* schema,
                         const char* view);
    int refuse(std::string reason);
    static int countSteps(void* self);
    void startStatement();
    // In a transaction over several statements, rows the transaction wrote
    // are found through indexes only once flushed: done before a statement
    // that reads.
    void prepareReads(bool readsTables);
    static bool readsTables(std::string_view accessSql, StatementKind kind);
    bool isSystemTable(const std::string& name) const;
    void refuseSystemTable(const std::string& name) const;
    // A failure while `accessSql` ran, worded for its author. Throws JetSqlError.
    [[noreturn]] void failStatement(std::string_view accessSql, const std::exception& e) const;
    void forgetStaleTables();
    bool createTableFor(const std::string& name);
    int64_t runDdl(std::string_view accessSql, StatementKind kind);
    int64_t runQueryDdl(std::string_view accessSql, StatementKind kind);

    // A parameter the prepared statement uses: its SQLite number, its name,
    // the type PARAMETERS declares for it (empty when undeclared) and its
    // place among EXECUTE's values.
    struct ParameterBinding {
        int number = 0;
        std::string name;
        std::string type;
        bool declared = false;
        std::size_t place = 0;
    };
    // A caller's statement made ready to run: PARAMETERS taken off, the
    // saved queries it names put before it; `bindings` says where its
    // parameters go. Runs inside the read scope.
    struct PreparedAccess {
        SqliteStatement statement;
        RewrittenStatement main;
        std::vector<ParameterBinding> bindings;
        std::size_t statementOffset = 0;  // where the statement starts after PARAMETERS
        std::size_t statementLength = 0;
        std::size_t parameterCount = 0;  // named by the statement, used or not
        bool reusable = true;  // false when its text depends on the data (a crosstab it reads)
    };
    PreparedAccess prepareUnbound(std::string_view accessSql, const NamedParams& named, bool positional);
    // Binds the values of `prepared`'s parameters (by name, or with
    // `positional` in EXECUTE's order).
    void bindParameters(SqliteStatement& statement, const std::vector<ParameterBinding>& bindings,
                        std::string_view accessSql, std::size_t statementOffset, std::size_t statementLength,
                        const NamedParams& named, const std::vector<SqlParam>* positional);
    PreparedAccess prepareAccess(std::string_view accessSql, const NamedParams& named,
                                 const std::vector<SqlParam>* positional);
    // An INSERT, UPDATE or DELETE the session has run, kept prepared to run
    // again with other values. What depends only on the text is kept for
    // good; the prepared statement holds while the catalog and the virtual
    // tables stay as they were when it was prepared (a DDL statement, a
    // rollback or another handle's commit that reloads the catalog makes it
    // prepared again).
    struct ChangePlan {
        StatementKind kind = StatementKind::Other;
        std::optional<InsertTarget> target;
        bool readsTables = true;
        std::optional<SqliteStatement> statement;
        std::vector<ParameterBinding> bindings;
        std::size_t statementOffset = 0;
        std::size_t statementLength = 0;
        uint64_t catalogGeneration = 0;
        uint64_t tablesDropped = 0;
        bool reusable = true;
    };
    ChangePlan& changePlanFor(std::string_view accessSql, StatementKind kind);
    std::unique_ptr<JetQuery> runSelect(std::string_view accessSql, const NamedParams& named,
                                        const std::vector<SqlParam>* positional);
    int64_t runChange(std::string_view accessSql, StatementKind kind, const NamedParams& named,
                      const std::vector<SqlParam>* positional, ChangePlan* plan = nullptr);
    // Prepares the plan's statement again when what it was prepared against changed.
    SqliteStatement& preparedStatementOf(std::string_view accessSql, ChangePlan& plan);
    std::unique_ptr<JetQuery> runExecute(std::string_view accessSql);
    // SELECT ... INTO table: the table made with the result's columns and
    // filled; returns the rows written (JetSqlSessionMakeTable.cpp).
    bool isMakeTable(std::string_view accessSql) const;
    int64_t runMakeTable(std::string_view accessSql, const NamedParams& named, const std::vector<SqlParam>* positional);
    // A crosstab query as the ordinary SELECT that gives its rows: its
    // columns found first when it lists none (CrosstabQuery.h).
    std::string crosstabAsSelect(std::string_view accessSql, const NamedParams& named,
                                 const std::vector<SqlParam>* positional);
    std::unique_ptr<JetQuery> noRows(std::string_view accessSql, int64_t changed);
    [[noreturn]] void fail(const std::string& message) const;
    // Said after an error that rolled an open transaction back.
    std::string lostTransactionNote() const;

    std::unique_ptr<jet::Database> db_;
    bool readOnly_;
    JetSqlStats stats_;
    std::unique_ptr<SessionRowWriter> writer_;
    // Virtual tables made so far: SQLite name -> the shape they were declared with.
    struct MadeTable {
        std::string jetName;
        std::string shape;
    };
    std::map<std::string, MadeTable> made_;
    uint64_t tablesDropped_ = 0;  // virtual tables dropped so far (their shape changed)
    int openQueries_ = 0;
    uint64_t stepBudget_ = 0;
    uint64_t stepsTaken_ = 0;           // in thousands, since the statement started
    bool authorizing_ = false;          // a caller's statement is being prepared
    std::string authorizationRefusal_;  // why the authorizer refused it
    // The saved queries the statement being prepared reads (as WITH name AS
    // (...)), lower case: reading one reads only the tables it reads.
    std::set<std::string> readQueries_;
    // The (table, column) pairs the statement being prepared reads.
    std::vector<std::pair<std::string, std::string>> readColumns_;
    SqliteDb sql_;
    std::unique_ptr<JetExpressionEvaluator> evaluator_;  // installed on db_; uses sql_
    // By statement text; after sql_, so that their statements end before it closes.
    std::map<std::string, ChangePlan, std::less<>> changePlans_;
};

}  // namespace jetsql
