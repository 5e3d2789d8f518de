#include "jetsql/JetSqlSession.h"

#include "jet/JetError.h"
#include "jet/Writer.h"
#include "jetsql/AccessDdl.h"
#include "jetsql/AccessSqlError.h"
#include "jetsql/AccessSqlLexer.h"
#include "jetsql/AccessSqlRewriter.h"
#include "jetsql/JetDdl.h"
#include "jetsql/JetSqliteValue.h"
#include "jetsql/JetRowReader.h"

namespace jetsql {

namespace {

constexpr uint16_t kTurkishLocale = 0x041F;
constexpr std::string_view kNoSuchTable = "no such table: ";

JetSortOrder sortOrderOf(const jet::Database& db) {
    return db.header().sortOrder == kTurkishLocale ? JetSortOrder::Turkish : JetSortOrder::General;
}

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
        if (t.isSymbol("(")) ++depth;
        else if (t.isSymbol(")")) --depth;
        else if (depth == 0 && (t.is("DISTINCT") || t.is("GROUP") || t.is("HAVING") || t.is("UNION") ||
                                t.is("INTERSECT") || t.is("EXCEPT")))
            return false;
    }
    return true;
}

bool startsWithSelect(const std::string& sql) { return sql.size() > 7 && lower(sql.substr(0, 7)) == "select "; }

}  // namespace

// ---- JetQuery ------------------------------------------------------------------

JetQuery::JetQuery(JetSqlSession& session, SqliteStatement statement, std::vector<ResultColumnInfo> columns,
                   std::string keyTable, int keyColumn)
    : session_(session),
      statement_(std::move(statement)),
      columns_(std::move(columns)),
      keyTable_(std::move(keyTable)),
      keyColumn_(keyColumn) {
    ++session_.openQueries_;
}

JetQuery::~JetQuery() { --session_.openQueries_; }

bool JetQuery::next() {
    if (done_) return false;
    try {
        if (statement_.step()) return true;
    } catch (const std::exception& e) {
        done_ = true;
        scope_.reset();
        session_.fail(e.what());
    }
    done_ = true;
    scope_.reset();
    return false;
}

sqlite3_value* JetQuery::raw(int i) const {
    const int offset = keyColumn_ == 0 ? 1 : 0;
    return sqlite3_column_value(statement_.handle(), i + offset);
}

jet::Value JetQuery::value(int i) const { return jetValueOf(raw(i), column(i).column); }

std::optional<int64_t> JetQuery::rowKey() const {
    if (keyColumn_ < 0 || done_) return std::nullopt;
    sqlite3_value* v = sqlite3_column_value(statement_.handle(), keyColumn_);
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_value_int64(v);
}

// ---- JetSqlSession -------------------------------------------------------------

class JetSqlSession::Writer : public JetRowWriter {
public:
    explicit Writer(jet::Database& db) : db_(db) {}
    void begin() override {
        if (!tx_) tx_ = std::make_unique<jet::WriteTransaction>(db_);
    }
    jet::RowId insertRow(const jet::TableDef& table, std::vector<jet::Value> values) override {
        begin();
        return tx_->insertRow(table.name, std::move(values));
    }
    void updateRow(const jet::TableDef& table, jet::RowId row, std::vector<jet::Value> values) override {
        begin();
        tx_->updateRow(table.name, row, std::move(values));
    }
    void deleteRow(const jet::TableDef& table, jet::RowId row) override {
        begin();
        tx_->deleteRow(table.name, row);
    }
    void commit() override {
        if (!tx_) return;
        std::unique_ptr<jet::WriteTransaction> tx = std::move(tx_);
        tx->commit();
    }
    void rollback() noexcept override {
        if (tx_) tx_->rollback();
        tx_.reset();
    }
    jet::WriteTransaction& transaction() {
        begin();
        return *tx_;
    }

private:
    jet::Database& db_;
    std::unique_ptr<jet::WriteTransaction> tx_;
};

JetSqlSession::JetSqlSession(const std::string& path, const JetSqlOpenOptions& options)
    : db_(jet::Database::open(path, {options.readOnly ? jet::OpenMode::ReadOnly : jet::OpenMode::ReadWrite,
                                     options.password})),
      readOnly_(options.readOnly),
      sql_(sortOrderOf(*db_)) {
    if (!readOnly_) writer_ = std::make_unique<Writer>(*db_);
    registerJetModule(sql_.handle(), *this);
}

JetSqlSession::~JetSqlSession() {
    if (writer_) writer_->rollback();
}

const std::string& JetSqlSession::path() const { return db_->path(); }

std::shared_ptr<const jet::TableDef> JetSqlSession::table(const std::string& jetName) { return db_->table(jetName); }

JetRowWriter* JetSqlSession::writer() { return writer_.get(); }

std::string JetSqlSession::readOnlyReason() const { return db_->path() + ": the database is open read-only"; }

void JetSqlSession::fail(const std::string& message) const {
    if (message.rfind(db_->path(), 0) == 0) throw JetSqlError(message);
    throw JetSqlError(db_->path() + ": " + message);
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
    }
}

bool JetSqlSession::createTableFor(const std::string& name) {
    const jet::CatalogEntry* entry = db_->catalog().findTable(name);
    if (!entry) return false;
    const std::string key = lower(name);
    if (made_.count(key)) return false;
    auto def = db_->table(entry->name);
    sql_.exec("CREATE VIRTUAL TABLE " + sqliteIdentifier(name) + " USING jet(" + sqliteStringLiteral(entry->name) + ")");
    made_[key] = MadeTable{entry->name, shapeOf(*def)};
    return true;
}

SqliteStatement JetSqlSession::prepareWithTables(const std::string& sqliteSql) {
    for (;;) {
        try {
            return sql_.prepare(sqliteSql);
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
            const jet::TableSpec definition = tableSpecOf(parseCreateTable(accessSql));
            writer_->transaction().createTable(definition);
        } else {
            writer_->transaction().dropTable(parseDropTable(accessSql).table);
        }
        writer_->commit();
    } catch (const std::exception& e) {
        writer_->rollback();
        fail(e.what());
    }
    return 0;
}

std::unique_ptr<JetQuery> JetSqlSession::query(std::string_view accessSql) {
    const StatementKind kind = classifyAccessSql(accessSql);
    if (kind != StatementKind::Select) {
        const int64_t changed = execute(accessSql);
        (void)changed;
        auto empty = std::unique_ptr<JetQuery>(new JetQuery(*this, sql_.prepare("SELECT 1 WHERE 0"), {}, {}, -1));
        empty->done_ = true;
        return empty;
    }
    const std::string rewritten = translate(accessSql);
    auto scope = std::make_unique<jet::Database::ReadScope>(*db_);
    try {
        forgetStaleTables();
        SqliteStatement statement = prepareWithTables(rewritten);
        sqlite3_stmt* st = statement.handle();
        std::vector<ResultColumnInfo> columns;
        std::string keyTable;
        bool oneTable = true;
        int expressions = 0;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            ResultColumnInfo info;
            info.name = sqlite3_column_name(st, i);
            const char* table = sqlite3_column_table_name(st, i);
            const char* origin = sqlite3_column_origin_name(st, i);
            auto made = table ? made_.find(lower(table)) : made_.end();
            if (made != made_.end() && origin) {
                info.def = db_->table(made->second.jetName);
                info.table = info.def->name;
                info.column = info.def->findColumn(origin);
                if (keyTable.empty()) keyTable = table;
                else if (lower(keyTable) != lower(table)) oneTable = false;
            } else {
                oneTable = false;
                // Jet names an expression without an alias Expr1000, Expr1001, ...
                if (info.name.find_first_of("()*+-/ '\"|<>=,") != std::string::npos)
                    info.name = "Expr" + std::to_string(1000 + expressions++);
            }
            columns.push_back(std::move(info));
        }
        if (oneTable && !keyTable.empty() && rowsAreTableRows(accessSql) && startsWithSelect(rewritten)) {
            try {
                SqliteStatement keyed =
                    sql_.prepare("SELECT " + sqliteIdentifier(keyTable) + ".rowid, " + rewritten.substr(7));
                if (sqlite3_column_count(keyed.handle()) == sqlite3_column_count(st) + 1) {
                    const std::string jetTable = columns.front().table;
                    auto q = std::unique_ptr<JetQuery>(new JetQuery(*this, std::move(keyed), std::move(columns), jetTable, 0));
                    q->scope_ = std::move(scope);
                    return q;
                }
            } catch (const SqliteError&) {
                // An alias or a second use of the table: rows go without keys.
            }
        }
        auto q = std::unique_ptr<JetQuery>(new JetQuery(*this, std::move(statement), std::move(columns), {}, -1));
        q->scope_ = std::move(scope);
        return q;
    } catch (const JetSqlError&) {
        throw;
    } catch (const std::exception& e) {
        fail(e.what());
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
        for (const auto& [name, param] : write.values) {
            const jet::Column* column = def->findColumn(name);
            if (!column) throw std::runtime_error("table '" + def->name + "' has no column '" + name + "'");
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, std::monostate>) convert.bindNull(1);
                    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
                        sqlite3_bind_blob(convert.handle(), 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                    else if constexpr (std::is_same_v<T, std::string>) convert.bind(1, std::string_view(v));
                    else convert.bind(1, v);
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
            id = writer_->insertRow(*def, row);
        }
        writer_->commit();
        WrittenRow written;
        written.key = id.packed();
        written.def = db_->table(write.table);
        JetRowReader after(*db_, written.def);
        if (!after.read(id, written.values)) throw std::runtime_error("the row written to '" + def->name + "' cannot be read back");
        return written;
    } catch (const std::exception& e) {
        writer_->rollback();
        fail(e.what());
    }
}

int64_t JetSqlSession::execute(std::string_view accessSql) {
    const StatementKind kind = classifyAccessSql(accessSql);
    if (kind == StatementKind::CreateTable || kind == StatementKind::DropTable) return runDdl(accessSql, kind);
    if (kind == StatementKind::Select) {
        auto q = query(accessSql);
        while (q->next()) {
        }
        return 0;
    }
    const std::string rewritten = translate(accessSql);
    const bool writes = kind == StatementKind::Insert || kind == StatementKind::Update || kind == StatementKind::Delete;
    try {
        // The writer lock first, then reads under it: the transaction is the statement's read scope.
        if (writes && writer_) writer_->begin();
        jet::Database::ReadScope scope(*db_);
        forgetStaleTables();
        SqliteStatement statement = prepareWithTables(rewritten);
        while (statement.step()) {
        }
        const int64_t changed = writes ? sqlite3_changes64(sql_.handle()) : 0;
        if (writer_) writer_->commit();
        return changed;
    } catch (const std::exception& e) {
        if (writer_) writer_->rollback();
        fail(e.what());
    }
}

}  // namespace jetsql
