// RowRules: the rules Access stores for a table's rows in its properties
// (DefaultValue, Required, AllowZeroLength, ValidationRule and
// ValidationText, for each column and for the table), and their application
// to a row about to be written.
//
// Expressions (a DefaultValue, a ValidationRule) may be any Access
// expression. The engine evaluates them through an ExpressionEvaluator that
// a higher layer installs on the Database (Database::setExpressionEvaluator).
// Without one, a DefaultValue that is a plain constant (a number, a quoted
// text, Yes/No/True/False/On/Off, Null) is still taken as it stands; any
// other expression refuses the write (Unsupported) naming the table, the
// column and the expression: a default is never silently null and a rule
// never silently skipped.
//
// Calculated columns (ACE) are computed through the same evaluator on every
// insert and update (computeCalculated); without one such a row is refused
// (Unsupported), as a stale or missing result would be wrong.
//
// Errors are Constraint errors naming the table and the column: a null in a
// Required column, "" where zero-length text is not allowed, a broken
// ValidationRule (the message is the rule's ValidationText when it has one,
// as Access shows it, else the table, column and rule).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/Properties.h"
#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jet {

class ExpressionEvaluator {
public:
    virtual ~ExpressionEvaluator() = default;
    // The value of a DefaultValue expression (as stored: a leading '=' may
    // be there) in the kind `column` takes.
    virtual Value defaultValue(const TableDef& table, const Column& column, std::string_view expression) = 0;
    // Whether a ValidationRule holds for the row (values in table order).
    // A column's rule (column not null) has the column's value as its left
    // operand, as Access reads ">=0"; a table's rule names columns itself.
    // A rule whose value is Null holds, as in Access.
    virtual bool ruleHolds(const TableDef& table, const Column* column, std::string_view rule,
                           const std::vector<Value>& row) = 0;
    // The result of a calculated column's expression for the row (values in
    // table order, the calculated columns before `column` already computed),
    // as a value of `result` (the column's result type); null when the
    // expression gives none.
    virtual Value calculatedValue(const TableDef& table, const Column& result, std::string_view expression,
                                  const std::vector<Value>& row) = 0;
};

struct ColumnRules {
    std::optional<std::string> defaultValue;
    bool required = false;
    bool allowZeroLength = true;
    std::optional<std::string> validationRule;
    std::optional<std::string> validationText;
};

struct TableRules {
    std::vector<ColumnRules> columns;  // table order
    std::optional<std::string> validationRule;
    std::optional<std::string> validationText;

    static TableRules from(const TableDef& table, const ObjectProperties& properties);
};

// The value of a DefaultValue that is a plain constant, in the kind of
// `column`; nullopt for any other expression.
std::optional<Value> constantDefault(const Column& column, std::string_view expression);

// Fills the columns the write does not set (given[i] false) with their
// DefaultValue; columns without one stay null.
void applyDefaults(const TableDef& table, const TableRules& rules, std::vector<Value>& values,
                   const std::vector<bool>& given, ExpressionEvaluator* evaluator, const std::string& file);

// Checks Required, AllowZeroLength and the validation rules of the row
// (values already in their columns' kinds).
void checkRowRules(const TableDef& table, const TableRules& rules, const std::vector<Value>& values,
                   ExpressionEvaluator* evaluator, const std::string& file);

}  // namespace jet
