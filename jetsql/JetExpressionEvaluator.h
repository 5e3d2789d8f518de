// JetExpressionEvaluator: the engine's evaluator of DefaultValue and
// ValidationRule expressions (jet/RowRules.h), with the Access functions of
// this layer on SQLite, so that Date(), Now(), IIf, Like, Between, In and
// the rest mean what they mean in Access.
//
// An expression is rewritten as Access SQL (AccessSqlRewriter) and run on
// the session's connection over a one-row subquery that binds the row's
// values to its column names; nothing of the expression is spliced into the
// statement but what the rewriter produced from it. Plain constants are
// taken without SQLite. Prepared statements are kept per expression.
// Errors (an expression the rewriter or SQLite refuses) are
// std::runtime_error with the reason; the engine names table and column.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "jet/RowRules.h"
#include "jetsql/SqliteDb.h"

namespace jetsql {

class JetExpressionEvaluator final : public jet::ExpressionEvaluator {
public:
    explicit JetExpressionEvaluator(SqliteDb& sql) : sql_(sql) {}

    jet::Value defaultValue(const jet::TableDef& table, const jet::Column& column,
                            std::string_view expression) override;
    bool ruleHolds(const jet::TableDef& table, const jet::Column* column, std::string_view rule,
                   const std::vector<jet::Value>& row) override;
    jet::Value calculatedValue(const jet::TableDef& table, const jet::Column& result, std::string_view expression,
                               const std::vector<jet::Value>& row) override;

private:
    SqliteStatement& statementFor(const std::string& key, const std::string& accessExpression,
                                  const std::string& rowSource);
    // The statement computing `expression` over the row bound as ?1, ?2, ...
    SqliteStatement& overRow(const jet::TableDef& table, const std::string& kind, const std::string& expression,
                             const std::vector<jet::Value>& row);

    SqliteDb& sql_;
    std::map<std::string, SqliteStatement> statements_;
};

}  // namespace jetsql
