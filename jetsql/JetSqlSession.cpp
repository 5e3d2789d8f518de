#include "jetsql/JetSqlSession.h"

#include "jetsql/parse/InsertTarget.h"
#include "jetsql/values/SqliteValue.h"

#include "jet/JetError.h"
#include "jet/write/Writer.h"
#include "jetsql/parse/AccessDdl.h"
#include "jetsql/parse/AccessFunctionNames.h"
#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/parse/CrosstabQuery.h"
#include "jetsql/JetDdl.h"
#include "jet/SavedQueries.h"
#include "jetsql/parse/AccessParameters.h"
#include "jetsql/JetDdlChanges.h"
#include "jetsql/parse/SavedQuerySql.h"
#include "jetsql/parse/SavedQueryParser.h"
#include "jetsql/JetSqliteValue.h"
#include "jetsql/JetRowReader.h"
#include "jetsql/SessionRowWriter.h"

#include <algorithm>
#include <set>

namespace jetsql {

namespace {

constexpr std::string_view kNoSuchTable = "no such table: ";

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// What a virtual table was declared with; a change means it must be declared again.
std::string shapeOf(const jet::TableDef& def) {
    std::string shape = std::to_string(def.tdefPage);
    for (const jet::Column& c : def.columns) shape += '|' + c.name + ':' + std::to_string(c.typeByte);
    return shape;
}

// True when each result row of a SELECT is one row of its table: no
// DISTINCT, grouping or set operation at the statement's own level.
bool rowsAreTableRows(std::string_view accessSql) {
    std::vector<Token> tokens;
    try {
        tokens = tokenizeAccessSql(accessSql);
    } catch (const AccessSqlError&) {
        return false;
    }
    int depth = 0;
    for (const Token& t : tokens) {
        if (t.isSymbol("("))
            ++depth;
        else if (t.isSymbol(")"))
            --depth;
        else if (depth == 0 && (t.is("DISTINCT") || t.is("GROUP") || t.is("HAVING") || t.is("UNION") ||
                                t.is("INTERSECT") || t.is("EXCEPT")))
            return false;
    }
    return true;
}

bool startsWithSelect(const std::string& sql) {
    return sql.size() > 7 && lower(sql.substr(0, 7)) == "select ";
}

// The SQLite functions a rewritten statement may call: the Access
// functions, the operator helpers and the few SQLite functions the rewriter
// writes itself. Lower case.
const std::set<std::string>& callableFunctions() {
    static const std::set<std::string> names = [] {
        std::set<std::string> out{"coalesce", "like"};
        for (const AccessFunctionInfo& f : accessFunctions())
            if (f.kind != FunctionKind::Rewritten) out.insert(lower(std::string(f.sqliteName)));
        for (std::string_view helper : kOperatorFunctions) out.insert(std::string(helper));
        out.insert("jet_round");
        return out;
    }();
    return names;
}

// Where the name that an error of SQLite ends with ("no such column: t.x")
// stands in the statement as written; npos when it is not found there.
std::size_t offsetOfNamedPart(std::string_view accessSql, const std::string& message) {
    const std::size_t colon = message.rfind(": ");
    if (colon == std::string::npos) return std::string::npos;
    std::string name = message.substr(colon + 2);
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
    if (name.empty()) return std::string::npos;
    return firstNameOffset(accessSql, name);
}

// SQLite's own words for a statement nested beyond what it can parse or
// plan, said in terms of the statement; empty for any other message.
std::string depthErrorOf(const std::string& message) {
    if (message.find("parser stack overflow") != std::string::npos)
        return "the statement nests function calls deeper than the SQL engine can parse (about 30 levels)";
    if (message.find("Expression tree is too large") != std::string::npos)
        return "an expression of the statement chains or nests more than 1000 operators, the SQL engine's limit";
    return {};
}

}  // namespace

JetSqlSession::JetSqlSession(const std::string& path, const JetSqlOpenOptions& options)
    : db_(jet::Database::open(
          path, {options.readOnly ? jet::OpenMode::ReadOnly : jet::OpenMode::ReadWrite, options.password})),
      readOnly_(options.readOnly),
      sql_(textSortOrderOf(db_->header()), options.regional) {
    if (!readOnly_)
        writer_ =
            std::make_unique<SessionRowWriter>(*db_, [this](const std::string& table) { refuseSystemTable(table); });
    evaluator_ = std::make_unique<JetExpressionEvaluator>(sql_);
    db_->setExpressionEvaluator(evaluator_.get());
    registerJetModule(sql_.handle(), *this);
    sqlite3_set_authorizer(sql_.handle(), &JetSqlSession::authorize, this);
    stepBudget_ = options.stepBudget;
    if (stepBudget_ > 0) sqlite3_progress_handler(sql_.handle(), 1000, &JetSqlSession::countSteps, this);
}

JetSqlSession::~JetSqlSession() {
    if (writer_) writer_->rollbackExplicit();
    db_->setExpressionEvaluator(nullptr);
}

const std::string& JetSqlSession::path() const {
    return db_->path();
}

std::shared_ptr<const jet::TableDef> JetSqlSession::table(const std::string& jetName) {
    return db_->table(jetName);
}

JetRowWriter* JetSqlSession::writer() {
    return writer_.get();
}

std::string JetSqlSession::readOnlyReason() const {
    return db_->path() + ": the database is open read-only";
}

void JetSqlSession::fail(const std::string& message) const {
    if (message.rfind(db_->path(), 0) == 0) throw JetSqlError(message + lostTransactionNote());
    throw JetSqlError(db_->path() + ": " + message + lostTransactionNote());
}

std::string JetSqlSession::lostTransactionNote() const {
    if (!writer_ || !writer_->lostTransaction()) return {};
    return "; the statement had changed rows when it failed, so the whole transaction was rolled back";
}

void JetSqlSession::beginTransaction() {
    if (!writer_) fail(readOnlyReason());
    if (writer_->explicitOpen()) fail("a transaction is already open");
    writer_->beginExplicit();
}

void JetSqlSession::commitTransaction() {
    if (!writer_) return;
    try {
        writer_->commitExplicit();
    } catch (const std::exception& e) {
        fail(std::string("the transaction could not be committed and was rolled back: ") + e.what());
    }
}

void JetSqlSession::rollbackTransaction() noexcept {
    if (writer_) writer_->rollbackExplicit();
}

bool JetSqlSession::inTransaction() const {
    return writer_ && writer_->explicitOpen();
}

bool JetSqlSession::isSystemTable(const std::string& name) const {
    const jet::CatalogEntry* entry = db_->catalog().findTable(name);
    if (entry && entry->kind == jet::ObjectKind::SystemTable) return true;
    return name.size() >= 4 && lower(name.substr(0, 4)) == "msys";
}

void JetSqlSession::refuseSystemTable(const std::string& name) const {
    if (isSystemTable(name))
        throw std::runtime_error("table '" + name +
                                 "' is a system table: SQL may read it but only the Jet engine changes it");
}

int JetSqlSession::countSteps(void* self) {
    auto& session = *static_cast<JetSqlSession*>(self);
    return ++session.stepsTaken_ * 1000 > session.stepBudget_ ? 1 : 0;
}

void JetSqlSession::startStatement() {
    stepsTaken_ = 0;
}

bool JetSqlSession::readsTables(std::string_view accessSql, StatementKind kind) {
    if (kind != StatementKind::Insert) return true;
    // INSERT ... VALUES reads no table.
    try {
        for (const Token& t : tokenizeAccessSql(accessSql))
            if (t.is("SELECT")) return true;
    } catch (const AccessSqlError&) {
        return true;
    }
    return false;
}

void JetSqlSession::prepareReads(bool reads) {
    // Flushing for a statement that reads nothing would only cost.
    if (!reads || !writer_ || !writer_->explicitOpen()) return;
    try {
        writer_->flushForReading();
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

int JetSqlSession::refuse(std::string reason) {
    if (authorizationRefusal_.empty()) authorizationRefusal_ = std::move(reason);
    return SQLITE_DENY;
}

// Checks a caller's statement as SQLite prepares it: it may read and write
// the file's tables (system tables read only) and call Access functions,
// nothing else.
int JetSqlSession::authorize(void* self, int action, const char* first, const char* second, const char*, const char*) {
    auto& session = *static_cast<JetSqlSession*>(self);
    if (!session.authorizing_) return SQLITE_OK;
    const std::string a = first ? first : "";
    const std::string b = second ? second : "";
    switch (action) {
        case SQLITE_SELECT:
            return SQLITE_OK;
        case SQLITE_READ:
            if (session.made_.count(lower(a))) {
                session.readColumns_.emplace_back(a, b);
                return SQLITE_OK;
            }
            // Count(*) FROM q, Exists (SELECT 1 FROM q): a saved query read without its columns.
            if (session.readQueries_.count(lower(a))) return SQLITE_OK;
            return session.refuse("'" + a + "' is not a table of the database");
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE: {
            auto made = session.made_.find(lower(a));
            if (made == session.made_.end()) return session.refuse("'" + a + "' is not a table of the database");
            if (session.isSystemTable(made->second.jetName))
                return session.refuse("table '" + made->second.jetName +
                                      "' is a system table: SQL may read it but only the Jet engine changes it");
            return SQLITE_OK;
        }
        case SQLITE_FUNCTION:
            if (callableFunctions().count(lower(b))) return SQLITE_OK;
            return session.refuse("'" + b + "' is not an Access function");
        case SQLITE_PRAGMA:
            return session.refuse("pragmas are not Access SQL");
        default:
            return session.refuse("this statement cannot run on an Access database");
    }
}

std::optional<jet::ColumnType> JetSqlSession::readColumnType(const std::string& name) {
    std::optional<jet::ColumnType> found;
    for (const auto& [table, columnName] : readColumns_) {
        if (lower(columnName) != lower(name)) continue;
        auto made = made_.find(lower(table));
        if (made == made_.end()) continue;
        const auto def = db_->table(made->second.jetName);
        const jet::Column* c = def ? def->findColumn(columnName) : nullptr;
        if (!c || (found && *found != c->type())) return std::nullopt;
        found = c->type();
    }
    return found;
}

SqliteStatement JetSqlSession::prepareAuthorized(const std::string& sqliteSql) {
    authorizationRefusal_.clear();
    readColumns_.clear();
    authorizing_ = true;
    try {
        SqliteStatement statement = sql_.prepare(sqliteSql);
        authorizing_ = false;
        return statement;
    } catch (...) {
        authorizing_ = false;
        throw;
    }
}

void JetSqlSession::failStatement(std::string_view accessSql, const std::exception& e) const {
    std::string message = e.what();
    if (const auto* sqlite = dynamic_cast<const SqliteError*>(&e)) {
        message = sqlite->detail();
        // A refusal of the authorizer fails the prepare, sometimes under another name.
        if (!authorizationRefusal_.empty())
            message = authorizationRefusal_;
        else if ((sqlite->code() & 0xff) == SQLITE_AUTH)
            message = "the statement reaches beyond the database's tables and the Access functions";
        else if (const std::string depth = depthErrorOf(message); !depth.empty())
            message = depth;
        else if ((sqlite->code() & 0xff) == SQLITE_INTERRUPT && stepBudget_ > 0 && stepsTaken_ * 1000 > stepBudget_)
            message =
                "the statement ran more than its budget of " + std::to_string(stepBudget_) + " steps and was stopped";
        else if ((sqlite->code() & 0xff) == SQLITE_TOOBIG)
            message =
                "a value would be longer than the " + std::to_string(kMaxValueBytes) + " bytes one value may hold";
        else if (const std::size_t at = offsetOfNamedPart(accessSql, message); at != std::string::npos)
            message = AccessSqlError(message, at, accessSql).what();
        // SQLite names a function as registered ("misuse of aggregate: jet_avg()"): say it as written.
        for (const AccessFunctionInfo& f : accessFunctions()) {
            const std::string registered = std::string(f.sqliteName) + "(";
            if (f.sqliteName.rfind("jet_", 0) != 0) continue;
            for (std::size_t at = message.find(registered); at != std::string::npos; at = message.find(registered, at))
                message.replace(at, registered.size(), std::string(f.accessName) + "(");
        }
    } else if (const auto* missing = dynamic_cast<const JetSqlMissingParameter*>(&e)) {
        throw *missing;
    } else if (dynamic_cast<const JetSqlError*>(&e)) {
        throw JetSqlError(message + lostTransactionNote());
    }
    fail(message + " in: " + std::string(accessSql));
}

std::string JetSqlSession::translate(std::string_view accessSql) const {
    try {
        return rewriteAccessSql(accessSql);
    } catch (const AccessSqlError& e) {
        fail(e.what());
    }
}

void JetSqlSession::forgetStaleTables() {
    if (openQueries_ > 0) return;  // a running statement still reads them; they stay as they are
    for (auto it = made_.begin(); it != made_.end();) {
        std::string shape;
        try {
            shape = shapeOf(*db_->table(it->second.jetName));
        } catch (const jet::JetError& e) {
            if (e.code() != jet::JetErrc::NotFound) throw;
        }
        if (shape == it->second.shape) {
            ++it;
            continue;
        }
        sql_.exec("DROP TABLE " + sqliteIdentifier(it->first));
        it = made_.erase(it);
        ++tablesDropped_;
    }
}

bool JetSqlSession::createTableFor(const std::string& name) {
    const jet::CatalogEntry* entry = db_->catalog().findTable(name);
    if (!entry) return false;
    const std::string key = lower(name);
    if (made_.count(key)) return false;
    auto def = db_->table(entry->name);
    sql_.exec("CREATE VIRTUAL TABLE " + sqliteIdentifier(name) + " USING jet(" + sqliteStringLiteral(entry->name) +
              ")");
    made_[key] = MadeTable{entry->name, shapeOf(*def)};
    return true;
}

SqliteStatement JetSqlSession::prepareWithTables(const std::string& sqliteSql) {
    for (;;) {
        try {
            return prepareAuthorized(sqliteSql);
        } catch (const SqliteError&) {
            std::string message = sqlite3_errmsg(sql_.handle());
            if (message.rfind(kNoSuchTable, 0) != 0) throw;
            std::string name = message.substr(kNoSuchTable.size());
            if (name.rfind("main.", 0) == 0) name = name.substr(5);
            if (!createTableFor(name)) throw;
        }
    }
}

int64_t JetSqlSession::runDdl(std::string_view accessSql, StatementKind kind) {
    if (!writer_) fail(readOnlyReason());
    try {
        if (kind == StatementKind::CreateTable) {
            const CreateTable statement = parseCreateTable(accessSql);
            const jet::TableSpec definition = tableSpecOf(statement);
            if (definition.name.size() >= 4 && lower(definition.name.substr(0, 4)) == "msys")
                throw std::runtime_error("'" + definition.name +
                                         "': names beginning with MSys are kept for system tables");
            writer_->transaction().createTable(definition);
            for (const AccessForeignKey& key : statement.foreignKeys) refuseSystemTable(key.referencedTable);
            runForeignKeys(writer_->transaction(), definition.name, statement.foreignKeys);
        } else if (kind == StatementKind::DropTable) {
            const std::string table = parseDropTable(accessSql).table;
            refuseSystemTable(table);
            writer_->transaction().dropTable(table);
        } else if (kind == StatementKind::CreateIndex) {
            const CreateIndex statement = parseCreateIndex(accessSql);
            refuseSystemTable(statement.table);
            runCreateIndex(writer_->transaction(), statement);
        } else if (kind == StatementKind::DropIndex) {
            const DropIndex statement = parseDropIndex(accessSql);
            refuseSystemTable(statement.table);
            runDropIndex(writer_->transaction(), statement);
        } else {
            const AlterTable statement = parseAlterTable(accessSql);
            refuseSystemTable(statement.table);
            for (const AccessForeignKey& key : statement.foreignKeys) refuseSystemTable(key.referencedTable);
            runAlterTable(writer_->transaction(), statement);
        }
        writer_->commit();
    } catch (const std::exception& e) {
        writer_->rollback();
        fail(e.what());
    }
    return 0;
}

int64_t JetSqlSession::runQueryDdl(std::string_view accessSql, StatementKind kind) {
    if (!writer_) fail(readOnlyReason());
    try {
        if (kind == StatementKind::CreateQuery) {
            const jet::QuerySpec newQuery = parseCreateQuery(accessSql);
            // What is saved must read back as a statement this layer runs.
            const std::string text = savedQuerySql(jet::SavedQueryDef{newQuery.name, 0, newQuery.flags, newQuery.rows});
            const ParameterClause clause = splitParameterClause(text);
            ParameterSlots slots;
            for (const DeclaredParameter& p : clause.declared) slots.add(p.name);
            rewriteAccessStatement(clause.statement, &slots);
            writer_->transaction().createQuery(newQuery);
        } else {
            const DropQuery drop = parseDropQuery(accessSql);
            {
                jet::Database::ReadScope scope(*db_);
                const auto def = jet::findSavedQuery(*db_, drop.name);
                if (def && drop.view && !readsAsTable(savedQueryKindOf(*def)))
                    throw std::runtime_error("'" + def->name + "' is a saved " +
                                             std::string(savedQueryKindName(savedQueryKindOf(*def))) +
                                             " query, not a view: DROP PROCEDURE removes it");
            }
            writer_->transaction().dropQuery(drop.name);
        }
        writer_->commit();
    } catch (const std::exception& e) {
        writer_->rollback();
        fail(e.what());
    }
    return 0;
}

std::unique_ptr<JetQuery> JetSqlSession::noRows(std::string_view accessSql, int64_t changed) {
    auto empty = std::unique_ptr<JetQuery>(
        new JetQuery(*this, sql_.prepare("SELECT 1 WHERE 0"), {}, {}, -1, std::string(accessSql)));
    empty->done_ = true;
    empty->rowsChanged_ = changed;
    return empty;
}

std::unique_ptr<JetQuery> JetSqlSession::query(std::string_view accessSql, const NamedParams& params) {
    const StatementKind kind = classifyAccessSql(accessSql);
    if (kind == StatementKind::Execute) return runExecute(accessSql);
    if (isCrosstab(accessSql)) return runSelect(crosstabAsSelect(accessSql, params, nullptr), params, nullptr);
    if (kind == StatementKind::Select && isMakeTable(accessSql))
        return noRows(accessSql, runMakeTable(accessSql, params, nullptr));
    if (kind != StatementKind::Select) return noRows(accessSql, execute(accessSql, params));
    return runSelect(accessSql, params, nullptr);
}

std::unique_ptr<JetQuery> JetSqlSession::runSelect(std::string_view accessSql, const NamedParams& named,
                                                   const std::vector<SqlParam>* positional) {
    startStatement();
    prepareReads(true);
    auto scope = std::make_unique<jet::Database::ReadScope>(*db_);
    try {
        forgetStaleTables();
        PreparedAccess prepared = prepareAccess(accessSql, named, positional);
        const RewrittenStatement& statementSql = prepared.main;
        const std::string& rewritten = statementSql.sql;
        SqliteStatement statement = std::move(prepared.statement);
        sqlite3_stmt* st = statement.handle();
        std::vector<ResultColumnInfo> columns;
        std::string keyTable;
        bool oneTable = true;
        int expressions = 0;
        const int count = sqlite3_column_count(st);
        const std::vector<SelectItemInfo>& items = statementSql.selectItems;
        // Items before the first * stand at their own place, items after the last * count from the end.
        const auto firstStar = std::find_if(items.begin(), items.end(), [](const SelectItemInfo& s) { return s.star; });
        const auto lastStar =
            std::find_if(items.rbegin(), items.rend(), [](const SelectItemInfo& s) { return s.star; });
        const int leading = static_cast<int>(firstStar - items.begin());
        const int trailing = static_cast<int>(lastStar - items.rbegin());
        for (int i = 0; i < count; ++i) {
            ResultColumnInfo info;
            info.name = sqlite3_column_name(st, i);
            const SelectItemInfo* item = nullptr;
            if (i < leading && static_cast<size_t>(i) < items.size())
                item = &items[static_cast<size_t>(i)];
            else if (count - i <= trailing)
                item = &items[items.size() - static_cast<size_t>(count - i)];
            // Jet names an expression without an alias Expr1000, Expr1001, ...
            if (item && !item->named) info.name = "Expr" + std::to_string(1000 + expressions++);
            const char* table = sqlite3_column_table_name(st, i);
            const char* origin = sqlite3_column_origin_name(st, i);
            auto made = table ? made_.find(lower(table)) : made_.end();
            if (made != made_.end() && origin) {
                info.def = db_->table(made->second.jetName);
                info.table = info.def->name;
                info.column = info.def->findColumn(origin);
                if (keyTable.empty())
                    keyTable = table;
                else if (lower(keyTable) != lower(table))
                    oneTable = false;
            } else {
                oneTable = false;
                if (item) info.type = item->type;
                if (item && !item->typeColumn.empty()) {
                    const auto columnType = readColumnType(item->typeColumn);
                    if (item->type && columnType != item->type) info.type.reset();
                    if (!item->type) info.type = columnType;
                    if (item->summed && info.type != jet::ColumnType::Currency) info.type.reset();
                }
            }
            columns.push_back(std::move(info));
        }
        if (oneTable && !keyTable.empty() && rowsAreTableRows(accessSql) && startsWithSelect(rewritten) &&
            sqlite3_bind_parameter_count(st) == 0 && statement.sql() == rewritten) {
            try {
                SqliteStatement keyed =
                    prepareAuthorized("SELECT " + sqliteIdentifier(keyTable) + ".rowid, " + rewritten.substr(7));
                if (sqlite3_column_count(keyed.handle()) == sqlite3_column_count(st) + 1) {
                    const std::string jetTable = columns.front().table;
                    auto q = std::unique_ptr<JetQuery>(
                        new JetQuery(*this, std::move(keyed), std::move(columns), jetTable, 0, std::string(accessSql)));
                    q->scope_ = std::move(scope);
                    return q;
                }
            } catch (const SqliteError&) {
                // An alias or a second use of the table: rows go without keys.
                authorizationRefusal_.clear();
            }
        }
        auto q = std::unique_ptr<JetQuery>(
            new JetQuery(*this, std::move(statement), std::move(columns), {}, -1, std::string(accessSql)));
        q->scope_ = std::move(scope);
        return q;
    } catch (const JetSqlError&) {
        throw;
    } catch (const std::exception& e) {
        failStatement(accessSql, e);
    }
}

WrittenRow JetSqlSession::writeRow(const RowWrite& write) {
    if (!writer_) fail(readOnlyReason());
    try {
        writer_->begin();
        jet::Database::ReadScope scope(*db_);
        auto def = db_->table(write.table);
        std::vector<jet::Value> row(def->columns.size());
        for (size_t i = 0; i < row.size(); ++i)
            if (def->columns[i].type() == jet::ColumnType::Boolean) row[i] = false;
        JetRowReader reader(*db_, def);
        if (write.key && (*write.key < 0 || *write.key > UINT32_MAX ||
                          !reader.read(jet::RowId::fromPointer(static_cast<uint32_t>(*write.key)), row)))
            throw std::runtime_error("table '" + def->name + "' has no row " + std::to_string(*write.key) +
                                     " (deleted since it was read?)");
        SqliteStatement convert = sql_.prepare("SELECT ?1");
        std::vector<bool> given(def->columns.size(), false);
        for (const auto& [name, param] : write.values) {
            const jet::Column* column = def->findColumn(name);
            if (!column) throw std::runtime_error("table '" + def->name + "' has no column '" + name + "'");
            given[static_cast<size_t>(column - def->columns.data())] = true;
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::monostate>)
                        convert.bindNull(1);
                    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
                        sqlite3_bind_blob(convert.handle(), 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                    else if constexpr (std::is_same_v<T, std::string>)
                        convert.bind(1, std::string_view(v));
                    else
                        convert.bind(1, v);
                },
                param);
            convert.step();
            const size_t at = static_cast<size_t>(column - def->columns.data());
            jet::Value value = valueForColumn(sqlite3_column_value(convert.handle(), 0), *column);
            if (write.key && column->autonumber() && value != row[at])
                throw std::runtime_error("table '" + def->name + "', column '" + column->name +
                                         "': an autonumber cannot be changed");
            row[at] = std::move(value);
            convert.reset();
        }
        jet::RowId id;
        if (write.key) {
            id = jet::RowId::fromPointer(static_cast<uint32_t>(*write.key));
            writer_->updateRow(*def, id, row);
        } else {
            id = writer_->insertRow(*def, row, given);
        }
        writer_->commit();
        WrittenRow written;
        written.key = id.packed();
        written.def = db_->table(write.table);
        JetRowReader after(*db_, written.def);
        if (!after.read(id, written.values))
            throw std::runtime_error("the row written to '" + def->name + "' cannot be read back");
        return written;
    } catch (const std::exception& e) {
        writer_->rollback();
        fail(e.what());
    }
}

int64_t JetSqlSession::execute(std::string_view accessSql, const NamedParams& params) {
    if (const auto known = changePlans_.find(accessSql); known != changePlans_.end())
        return runChange(accessSql, known->second.kind, params, nullptr, &known->second);
    const StatementKind kind = classifyAccessSql(accessSql);
    if (isDataDefinition(kind)) return runDdl(accessSql, kind);
    if (kind == StatementKind::CreateQuery || kind == StatementKind::DropQuery) return runQueryDdl(accessSql, kind);
    if (kind == StatementKind::Select || kind == StatementKind::Execute) {
        auto q = query(accessSql, params);
        while (q->next()) {
        }
        return q->rowsChanged();
    }
    if (kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete)
        return runChange(accessSql, kind, params, nullptr, &changePlanFor(accessSql, kind));
    return runChange(accessSql, kind, params, nullptr);
}

JetSqlSession::ChangePlan& JetSqlSession::changePlanFor(std::string_view accessSql, StatementKind kind) {
    // A program runs a few statements many times; one that makes new text
    // for every row must not make the plans grow without end.
    constexpr std::size_t kMaxPlans = 64;
    if (changePlans_.size() >= kMaxPlans) changePlans_.clear();
    ChangePlan& plan = changePlans_[std::string(accessSql)];
    plan.kind = kind;
    plan.target = kind == StatementKind::Insert ? insertTargetOf(accessSql) : std::nullopt;
    plan.readsTables = readsTables(accessSql, kind);
    return plan;
}

SqliteStatement& JetSqlSession::preparedStatementOf(std::string_view accessSql, ChangePlan& plan) {
    if (plan.statement && plan.reusable && plan.catalogGeneration == db_->catalogGeneration() &&
        plan.tablesDropped == tablesDropped_)
        return *plan.statement;
    plan.statement.reset();
    forgetStaleTables();
    PreparedAccess prepared = prepareUnbound(accessSql, {}, false);
    plan.reusable = prepared.reusable;
    plan.statement = std::move(prepared.statement);
    plan.bindings = std::move(prepared.bindings);
    plan.statementOffset = prepared.statementOffset;
    plan.statementLength = prepared.statementLength;
    plan.catalogGeneration = db_->catalogGeneration();
    plan.tablesDropped = tablesDropped_;
    return *plan.statement;
}

int64_t JetSqlSession::runChange(std::string_view accessSql, StatementKind kind, const NamedParams& named,
                                 const std::vector<SqlParam>* positional, ChangePlan* plan) {
    startStatement();
    const bool writes = kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete;
    SqliteStatement* running = nullptr;
    try {
        // The writer lock first, then reads under it: the transaction is the statement's read scope.
        if (writes && writer_) writer_->begin();
        prepareReads(plan ? plan->readsTables : readsTables(accessSql, kind));
        if (writer_) {
            if (plan)
                writer_->setInsertTarget(plan->target);
            else
                writer_->setInsertTarget(kind == StatementKind::Insert ? insertTargetOf(accessSql) : std::nullopt);
        }
        jet::Database::ReadScope scope(*db_);
        std::optional<SqliteStatement> once;
        if (plan) {
            running = &preparedStatementOf(accessSql, *plan);
            bindParameters(*running, plan->bindings, accessSql, plan->statementOffset, plan->statementLength, named,
                           nullptr);
        } else {
            forgetStaleTables();
            once = prepareAccess(accessSql, named, positional).statement;
            running = &*once;
        }
        while (running->step()) {
        }
        const int64_t changed = writes ? sqlite3_changes64(sql_.handle()) : 0;
        if (plan) running->reset();
        if (writer_) writer_->setInsertTarget(std::nullopt);
        if (writer_) writer_->commit();
        return changed;
    } catch (const std::exception& e) {
        if (plan && running) running->reset();
        if (writer_) writer_->setInsertTarget(std::nullopt);
        if (writer_) writer_->rollback();
        failStatement(accessSql, e);
    }
}

}  // namespace jetsql
