// JetSqlSession: saved queries read by name, parameters and EXECUTE.
#include <algorithm>
#include <map>
#include <set>

#include "jet/JetError.h"
#include "jet/SavedQueries.h"
#include "jetsql/parse/AccessParameters.h"
#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlLexer.h"
#include "jetsql/parse/CrosstabQuery.h"
#include "jetsql/JetSqlSession.h"
#include "jetsql/parse/SavedQuerySql.h"
#include "jetsql/values/SqliteValue.h"

#include <charconv>

namespace jetsql {

namespace {

constexpr std::string_view kNoSuchColumn = "no such column: ";
// Each round finds one more parameter; a statement names far fewer.
constexpr int kMaxParameterRounds = 200;

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A saved query the statement reads, put before it as WITH name AS (...).
struct QueryText {
    std::string name;
    std::string text;       // the query's SQL without its PARAMETERS declarations
    std::string statement;  // the query's whole SQL, for errors
};

// Where a parameter is first named in `text`: a form reference as written, any other as a name.
std::size_t parameterOffset(std::string_view text, std::string_view name) {
    if (!isFormReference(name)) return firstNameOffset(text, name);
    const auto found = std::search(text.begin(), text.end(), name.begin(), name.end(), [](char a, char b) {
        return equalsIgnoreCase({&a, 1}, {&b, 1});
    });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

}  // namespace

JetSqlSession::PreparedAccess JetSqlSession::prepareAccess(std::string_view accessSql, const NamedParams& named,
                                                           const std::vector<SqlParam>* positional) {
    PreparedAccess prepared = prepareUnbound(accessSql, named, positional != nullptr);
    if (positional && positional->size() > prepared.parameterCount)
        fail("EXECUTE gives " + std::to_string(positional->size()) + " values but the query has " +
             std::to_string(prepared.parameterCount) + " parameters");
    bindParameters(prepared.statement, prepared.bindings, accessSql, prepared.statementOffset,
                   prepared.statementLength, named, positional);
    return prepared;
}

JetSqlSession::PreparedAccess JetSqlSession::prepareUnbound(std::string_view accessSql, const NamedParams& named,
                                                            bool positional) {
    ParameterClause clause;
    try {
        clause = splitParameterClause(accessSql);
    } catch (const AccessSqlError& e) {
        fail(e.what());
    }
    ParameterSlots slots;
    std::map<std::string, std::string> declaredTypes;  // lower-case name -> type word
    auto declare = [&](const std::vector<DeclaredParameter>& declared) {
        for (const DeclaredParameter& p : declared) {
            slots.add(p.name);
            declaredTypes.emplace(lowerAscii(p.name), p.type);
        }
    };
    declare(clause.declared);
    const std::size_t declaredCount = slots.names.size();

    // The saved queries the statement reads, each after those it reads itself.
    std::vector<QueryText> queries;
    bool reusable = true;
    std::set<std::string> done, open;
    const auto savedQueries = db_->catalog().entriesOf(jet::ObjectKind::Query);
    auto collect = [&](auto& self, std::string_view text) -> void {
        std::vector<Token> tokens;
        try {
            tokens = tokenizeAccessSql(text);
        } catch (const AccessSqlError&) {
            return;  // the rewriter says what is wrong
        }
        for (const Token& t : tokens) {
            if (!t.isName()) continue;
            const auto entry = std::find_if(savedQueries.begin(), savedQueries.end(), [&](const jet::CatalogEntry* e) {
                return equalsIgnoreCase(e->name, t.text);
            });
            if (entry == savedQueries.end() || db_->catalog().findTable(t.text)) continue;
            const std::string key = lowerAscii((*entry)->name);
            if (done.count(key)) continue;
            if (open.count(key))
                fail("saved query '" + (*entry)->name + "' reads itself (through the queries it reads)");
            const std::optional<jet::SavedQueryDef> def = jet::findSavedQuery(*db_, (*entry)->name);
            QueryText query;
            try {
                if (!def) continue;
                const SavedQueryKind kind = savedQueryKindOf(*def);
                if (!readsAsTable(kind) && kind != SavedQueryKind::Crosstab) continue;
                query.name = def->name;
                query.statement = savedQuerySql(*def);
                const ParameterClause own = splitParameterClause(query.statement);
                declare(own.declared);
                query.text = std::string(own.statement);
                if (kind == SavedQueryKind::Crosstab) {
                    query.text = crosstabAsSelect(query.text, named, nullptr);
                    reusable = false;
                }
            } catch (const std::exception& e) {
                fail(std::string(e.what()));
            }
            open.insert(key);
            self(self, query.text);
            open.erase(key);
            done.insert(key);
            queries.push_back(std::move(query));
        }
    };
    collect(collect, clause.statement);
    std::vector<std::string> queryNames;
    for (const QueryText& q : queries) queryNames.push_back(q.name);

    for (int round = 0; round < kMaxParameterRounds; ++round) {
        std::fill(slots.used.begin(), slots.used.end(), false);
        std::string sql;
        RewrittenStatement main;
        for (const QueryText& q : queries) {
            RewrittenStatement body;
            try {
                body = rewriteAccessStatement(q.text, &slots, queryNames);
            } catch (const AccessSqlError& e) {
                fail("saved query '" + q.name + "': " + e.what());
            }
            sql += (sql.empty() ? "WITH " : ", ") + sqliteIdentifier(q.name) + " AS (" + body.sql + ")";
        }
        try {
            main = rewriteAccessStatement(clause.statement, &slots, queryNames);
        } catch (const AccessSqlError& e) {
            fail(e.what());
        }
        sql += (sql.empty() ? "" : " ") + main.sql;
        try {
            readQueries_.clear();
            for (const QueryText& q : queries) readQueries_.insert(lowerAscii(q.name));
            SqliteStatement statement = prepareWithTables(sql);
            readQueries_.clear();
            PreparedAccess prepared{std::move(statement),
                                    std::move(main),
                                    {},
                                    static_cast<std::size_t>(clause.statement.data() - accessSql.data()),
                                    clause.statement.size(),
                                    slots.names.size(),
                                    reusable};
            // EXECUTE's values: the declared parameters in order, then the others as the text first names them.
            std::vector<std::size_t> order;
            for (std::size_t i = 0; i < slots.names.size(); ++i) order.push_back(i);
            if (positional) {
                std::string allText(clause.statement);
                for (const QueryText& q : queries) allText += "\n" + q.text;
                std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(declaredCount), order.end(),
                                 [&](std::size_t a, std::size_t b) {
                                     return parameterOffset(allText, slots.names[a]) <
                                            parameterOffset(allText, slots.names[b]);
                                 });
            }
            const int count = sqlite3_bind_parameter_count(prepared.statement.handle());
            for (int n = 1; n <= count; ++n) {
                const std::size_t slot = static_cast<std::size_t>(n - 1);
                if (!slots.used[slot]) continue;
                ParameterBinding binding;
                binding.number = n;
                binding.name = slots.names[slot];
                const auto type = declaredTypes.find(lowerAscii(binding.name));
                if (type != declaredTypes.end()) binding.type = type->second;
                binding.declared = slot < declaredCount;
                binding.place = static_cast<std::size_t>(std::find(order.begin(), order.end(), slot) - order.begin());
                prepared.bindings.push_back(std::move(binding));
            }
            return prepared;
        } catch (const SqliteError&) {
            readQueries_.clear();
            const std::string message = sqlite3_errmsg(sql_.handle());
            if (message.rfind(kNoSuchColumn, 0) != 0) throw;
            const std::string name = message.substr(kNoSuchColumn.size());
            // A bare name that is no column is a parameter (a qualified one is a mistake).
            if (name.find('.') != std::string::npos || slots.find(name)) throw;
            bool written = firstNameOffset(clause.statement, name) != std::string::npos;
            for (const QueryText& q : queries) written = written || firstNameOffset(q.text, name) != std::string::npos;
            if (!written) throw;
            slots.add(name);
        }
    }
    fail("the statement names too many parameters");
}

void JetSqlSession::bindParameters(SqliteStatement& statement, const std::vector<ParameterBinding>& bindings,
                                   std::string_view accessSql, std::size_t statementOffset,
                                   std::size_t statementLength, const NamedParams& named,
                                   const std::vector<SqlParam>* positional) {
    for (const ParameterBinding& binding : bindings) {
        const std::string& name = binding.name;
        const SqlParam* given = nullptr;
        if (positional) {
            if (binding.place < positional->size()) given = &(*positional)[binding.place];
        } else {
            for (const auto& [key, value] : named)
                if (namesParameter(key, name)) given = &value;
        }
        if (!given) {
            std::string message = "the statement names the parameter '" + name + "' but gives it no value";
            if (!binding.declared && !isFormReference(name)) {
                // Undeclared: to the reader it is a name that is no column.
                const std::string_view text = accessSql.substr(statementOffset, statementLength);
                std::string missing = std::string(kNoSuchColumn) + name;
                if (const std::size_t at = firstNameOffset(text, name); at != std::string::npos)
                    missing = AccessSqlError(missing, at + statementOffset, accessSql).what();
                message = missing + " in: " + std::string(accessSql);
            }
            throw JetSqlMissingParameter(message.rfind(db_->path(), 0) == 0 ? message : db_->path() + ": " + message,
                                         name);
        }
        SqlParam value;
        try {
            value = parameterValue(name, binding.type, *given);
        } catch (const std::invalid_argument& e) {
            fail(e.what());
        }
        const int n = binding.number;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::monostate>)
                    statement.bindNull(n);
                else if constexpr (std::is_same_v<T, std::vector<uint8_t>>)
                    sqlite3_bind_blob(statement.handle(), n, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
                else if constexpr (std::is_same_v<T, std::string>)
                    statement.bind(n, std::string_view(v));
                else
                    statement.bind(n, v);
            },
            value);
    }
}

std::string JetSqlSession::crosstabAsSelect(std::string_view accessSql, const NamedParams& named,
                                            const std::vector<SqlParam>* positional) {
    CrosstabQuery crosstab;
    try {
        crosstab = splitCrosstab(accessSql);
    } catch (const AccessSqlError& e) {
        fail(e.what());
    }
    std::vector<PivotColumn> columns = listedColumns(crosstab);
    if (!crosstab.values) {
        const auto values = runSelect(pivotValuesSql(crosstab), named, positional);
        while (values->next()) {
            sqlite3_value* v = values->raw(0);
            switch (sqlite3_value_type(v)) {
                case SQLITE_NULL:
                    columns.push_back({"<>", std::nullopt});
                    break;
                case SQLITE_INTEGER:
                    columns.push_back({value::text(values->raw(1)), std::to_string(sqlite3_value_int64(v))});
                    break;
                case SQLITE_FLOAT: {
                    char buf[40];
                    const auto res = std::to_chars(buf, buf + sizeof buf, sqlite3_value_double(v));
                    columns.push_back({value::text(values->raw(1)), std::string(buf, res.ptr)});
                    break;
                }
                default:
                    columns.push_back({value::text(values->raw(1)), accessStringLiteral(value::textView(v))});
                    break;
            }
        }
    }
    return crosstabSelectSql(crosstab, columns);
}

std::unique_ptr<JetQuery> JetSqlSession::runExecute(std::string_view accessSql) {
    ExecuteStatement execute;
    try {
        execute = parseExecute(accessSql);
    } catch (const AccessSqlError& e) {
        fail(e.what());
    }
    std::optional<jet::SavedQueryDef> def;
    SavedQueryKind kind = SavedQueryKind::Select;
    std::string text;
    {
        jet::Database::ReadScope scope(*db_);
        def = jet::findSavedQuery(*db_, execute.query);
        if (!def) fail("EXECUTE: no saved query named '" + execute.query + "'");
        try {
            kind = savedQueryKindOf(*def);
            text = savedQuerySql(*def);
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }
    const std::string named = "saved query '" + def->name + "'";
    switch (kind) {
        case SavedQueryKind::Select:
        case SavedQueryKind::Union:
            return runSelect(text, {}, &execute.values);
        case SavedQueryKind::Append:
        case SavedQueryKind::Update:
        case SavedQueryKind::Delete:
            return noRows(accessSql, runChange(text, classifyAccessSql(text), {}, &execute.values));
        case SavedQueryKind::DataDefinition:
            if (!execute.values.empty()) fail(named + " is a data-definition query and takes no parameters");
            return noRows(accessSql, this->execute(text));
        case SavedQueryKind::Crosstab:
            return runSelect(crosstabAsSelect(text, {}, &execute.values), {}, &execute.values);
        case SavedQueryKind::MakeTable:
            return noRows(accessSql, runMakeTable(text, {}, &execute.values));
        case SavedQueryKind::PassThrough:
            break;
    }
    fail("EXECUTE: " + named + " is a " + std::string(savedQueryKindName(kind)) +
         " query, which this engine does not run (select, union, append, update, delete and data-definition "
         "queries run)");
}

}  // namespace jetsql
