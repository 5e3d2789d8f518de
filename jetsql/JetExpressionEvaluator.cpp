/*
 * Evaluates the engine's default, validation-rule and calculated-column expressions as SELECT
 * statements on the session's SQLite connection. statementFor rewrites and prepares a statement
 * once per key and caches it in statements_. overRow builds the one-row source, binds the row and
 * returns the cached statement. The three public methods step it, convert column 0 and reset it. A
 * cached statement is reset and its bindings cleared before reuse, so the public methods may be
 * called in any order.
 */
#include "jetsql/JetExpressionEvaluator.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "jetsql/parse/AccessSqlError.h"
#include "jetsql/parse/AccessSqlRewriter.h"
#include "jetsql/JetSqliteValue.h"

namespace jetsql {

namespace {

// Skips leading spaces and tabs, then one '='. For example, "  =Date()" gives "Date()". Trailing
// text is left as is.
std::string_view withoutEquals(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    if (!s.empty() && s.front() == '=') s.remove_prefix(1);
    return s;
}

// Booleans are bound as -1 for true and 0 for false. Currency is its units over 10000, so 12345
// units becomes 1.2345. DateTime is bound as its day count, and text and bytes are copied by
// SQLite (SQLITE_TRANSIENT).
void bindValue(sqlite3_stmt* stmt, int index, const jet::Value& value) {
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                sqlite3_bind_int64(stmt, index, v ? -1 : 0);
            else if constexpr (std::is_integral_v<T>)
                sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(v));
            else if constexpr (std::is_floating_point_v<T>)
                sqlite3_bind_double(stmt, index, static_cast<double>(v));
            else if constexpr (std::is_same_v<T, jet::Currency>)
                sqlite3_bind_double(stmt, index, static_cast<double>(v.units) / 10000.0);
            else if constexpr (std::is_same_v<T, jet::DateTime>)
                sqlite3_bind_double(stmt, index, v.days);
            else if constexpr (std::is_same_v<T, jet::Decimal>)
                sqlite3_bind_double(stmt, index, sqliteDoubleOf(v));
            else if constexpr (std::is_same_v<T, std::string>)
                sqlite3_bind_text(stmt, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else if constexpr (std::is_same_v<T, jet::Bytes>)
                sqlite3_bind_blob(stmt, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, index);
        },
        value);
}

}  // namespace

SqliteStatement& JetExpressionEvaluator::statementFor(const std::string& key, const std::string& accessExpression,
                                                      const std::string& rowSource) {
    // On a cache hit, the reset and cleared statement is returned without rewriting or preparing
    // again.
    auto it = statements_.find(key);
    if (it != statements_.end()) {
        it->second.reset();
        sqlite3_clear_bindings(it->second.handle());
        return it->second;
    }
    std::string sql;
    try {
        // Rewriter errors are rethrown as std::runtime_error with the same message, which is the
        // error type the engine side expects.
        sql = rewriteAccessSql("SELECT " + accessExpression);
    } catch (const AccessSqlError& e) {
        throw std::runtime_error(e.what());
    }
    // rowSource is appended after rewriting. It holds only ?N placeholders and identifiers quoted
    // by sqliteIdentifier.
    return statements_.emplace(key, sql_.prepare(sql + rowSource)).first->second;
}

jet::Value JetExpressionEvaluator::defaultValue(const jet::TableDef&, const jet::Column& column,
                                                std::string_view expression) {
    // A plain constant is converted directly, and no statement is prepared for it.
    if (auto constant = jet::constantDefault(column, expression)) return *constant;
    const std::string e(withoutEquals(expression));
    // The "D\n" prefix keeps default expressions apart from the "C" and "R" keys that overRow
    // builds with table and column names.
    SqliteStatement& s = statementFor("D\n" + e, e, "");
    if (!s.step()) throw std::runtime_error("the expression gives no value");
    jet::Value v = valueForColumn(sqlite3_column_value(s.handle(), 0), column);
    // Reset after reading column 0, so the statement does not stay mid-step between calls.
    s.reset();
    return v;
}

SqliteStatement& JetExpressionEvaluator::overRow(const jet::TableDef& table, const std::string& kind,
                                                 const std::string& expression, const std::vector<jet::Value>& row) {
    // The row as a one-row subquery: ?1 AS "first column", ...
    std::string rowSource = " FROM (SELECT ";
    // Columns ID and Name give " FROM (SELECT ?1 AS <ID>, ?2 AS <Name>)" with each name quoted.
    // Parameter numbers follow column positions.
    for (size_t i = 0; i < table.columns.size(); ++i) {
        if (i) rowSource += ", ";
        rowSource += "?" + std::to_string(i + 1) + " AS " + sqliteIdentifier(table.columns[i].name);
    }
    rowSource += ")";
    // The key includes every column name, so a table whose columns change gets a newly prepared
    // statement instead of one with stale aliases.
    std::string key = kind + "\n" + table.name + "\n" + expression;
    for (const jet::Column& c : table.columns) key += "\n" + c.name;
    SqliteStatement& s = statementFor(key, "(" + expression + ")", rowSource);
    // Binds only up to the shorter of row and columns. Parameters left unbound stay NULL because
    // bindings were cleared.
    for (size_t i = 0; i < row.size() && i < table.columns.size(); ++i)
        bindValue(s.handle(), static_cast<int>(i) + 1, row[i]);
    return s;
}

jet::Value JetExpressionEvaluator::calculatedValue(const jet::TableDef& table, const jet::Column& result,
                                                   std::string_view expression, const std::vector<jet::Value>& row) {
    SqliteStatement& s = overRow(table, "C", std::string(withoutEquals(expression)), row);
    if (!s.step()) throw std::runtime_error("the expression gives no value");
    sqlite3_value* computed = sqlite3_column_value(s.handle(), 0);
    jet::Column as = result;
    // A calculated decimal has no precision or scale of its own: each result
    // keeps the digits the number has (15 significant ones of a double).
    if (as.type() == jet::ColumnType::Numeric && as.precision == 0) {
        // A Numeric result with no precision of its own gets 28 digits. Its scale comes from the
        // %.15g text: 3.14159 gives scale 5, and 1.5e-07 gives magnitude -7 and scale 14+7=21.
        // 1e20 gives 14-20, clamped to 0. Integer results keep scale 0.
        as.precision = 28;
        as.scale = 0;
        if (sqlite3_value_type(computed) == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(computed);
            char text[64];
            std::snprintf(text, sizeof text, "%.15g", d);
            const char* point = std::strchr(text, '.');
            if (std::strchr(text, 'e') || std::strchr(text, 'E')) {
                const int magnitude = d == 0 ? 0 : int(std::floor(std::log10(std::fabs(d))));
                as.scale = uint8_t(std::clamp(14 - magnitude, 0, 28));
            } else if (point) {
                as.scale = uint8_t(std::min<size_t>(std::strlen(point + 1), 28));
            }
        }
    }
    jet::Value v = valueForColumn(computed, as);
    s.reset();
    return v;
}

bool JetExpressionEvaluator::ruleHolds(const jet::TableDef& table, const jet::Column* column, std::string_view rule,
                                       const std::vector<jet::Value>& row) {
    std::string expression = std::string(rule);
    // A column rule such as "> 0" on column Price becomes "[Price] > 0" before evaluation.
    if (column) expression = "[" + column->name + "] " + expression;
    SqliteStatement& s = overRow(table, "R", expression, row);
    if (!s.step()) throw std::runtime_error("the rule gives no value");
    bool holds = true;
    switch (s.columnType(0)) {
        // A NULL result counts as the rule holding.
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER:
            holds = s.columnInt(0) != 0;
            break;
        case SQLITE_FLOAT:
            holds = s.columnDouble(0) != 0.0;
            break;
        // Text and blob results are neither true nor false, so they throw.
        default:
            throw std::runtime_error("the rule does not give a truth value");
    }
    s.reset();
    return holds;
}

}  // namespace jetsql
