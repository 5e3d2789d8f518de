#include "jetsql/JetQuery.h"

#include "jetsql/JetSqlSession.h"
#include "jetsql/JetSqliteValue.h"
#include "jetsql/values/SqliteValue.h"

namespace jetsql {

JetQuery::JetQuery(JetSqlSession& session, SqliteStatement statement, std::vector<ResultColumnInfo> columns,
                   std::string keyTable, int keyColumn, std::string accessSql)
    : session_(session),
      accessSql_(std::move(accessSql)),
      statement_(std::move(statement)),
      columns_(std::move(columns)),
      keyTable_(std::move(keyTable)),
      keyColumn_(keyColumn) {
    ++session_.openQueries_;
}

JetQuery::~JetQuery() {
    --session_.openQueries_;
}

bool JetQuery::next() {
    if (done_) return false;
    try {
        if (statement_.step()) return true;
    } catch (const std::exception& e) {
        done_ = true;
        scope_.reset();
        session_.failStatement(accessSql_, e);
    }
    done_ = true;
    scope_.reset();
    return false;
}

sqlite3_value* JetQuery::raw(int i) const {
    const int offset = keyColumn_ == 0 ? 1 : 0;
    return sqlite3_column_value(statement_.handle(), i + offset);
}

std::optional<jet::ColumnType> JetQuery::valueType(int i) const {
    const ResultColumnInfo& info = column(i);
    sqlite3_value* v = raw(i);
    if (value::isNull(v)) return std::nullopt;
    if (info.column) return info.column->type();
    if (info.type) return info.type;
    if (value::isDate(v)) return jet::ColumnType::DateTime;
    if (sqlite3_value_subtype(v) == value::kCurrencySubtype && sqlite3_value_type(v) == SQLITE_FLOAT)
        return jet::ColumnType::Currency;
    return std::nullopt;
}

jet::Value JetQuery::value(int i) const {
    const ResultColumnInfo& info = column(i);
    if (info.column) return jetValueOf(raw(i), info.column);
    if (const auto type = valueType(i)) {
        jet::Column typed;
        typed.typeByte = static_cast<uint8_t>(*type);
        // Text of any length: an expression has no declared size.
        if (*type == jet::ColumnType::Memo || *type == jet::ColumnType::Text) return jetValueOf(raw(i), nullptr);
        return jetValueOf(raw(i), &typed);
    }
    return jetValueOf(raw(i), nullptr);
}

std::optional<int64_t> JetQuery::rowKey() const {
    if (keyColumn_ < 0 || done_) return std::nullopt;
    sqlite3_value* v = sqlite3_column_value(statement_.handle(), keyColumn_);
    if (sqlite3_value_type(v) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_value_int64(v);
}

}  // namespace jetsql
