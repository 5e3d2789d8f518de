// AccessParameters: the parameters of an Access statement and the EXECUTE
// statement that hands them to a saved query.
//
//   PARAMETERS name type [, name type ...]; statement
// declares parameters before a statement; splitParameterClause separates
// the declarations from the statement. A parameter the statement names
// without declaring it ([Enter a value]) is found when the statement is
// prepared: a bare name that is no column.
//
//   EXECUTE name [value [, value ...]]     (or EXEC)
// runs a saved query, its parameters given in order: the declared ones in
// the order of their declaration, then the others in the order the query's
// text first names them. Values are literals: numbers, 'text' or "text",
// #dates#, True, False, Null.
//
// A value given as text takes the declared type: a number for the numeric
// types, a date for DateTime (y-m-d or m/d/y, as Jet's serial), -1 or 0 for
// Bit (True/False/Yes/No/-1/0); an undeclared parameter or one declared Text,
// Memo or Value stays text unless the whole text is a number. The value of
// a '?' marker ("?1", ...) is typed by its caller and stays as given.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jetsql/parse/JetSqlParam.h"

namespace jetsql {

struct DeclaredParameter {
    std::string name;
    std::string type;  // the type word as written (Text, Long, IEEEDouble, ...)
};

struct ParameterClause {
    std::vector<DeclaredParameter> declared;
    std::string_view statement;  // what follows the declarations (all of the text without them)
};

// Throws AccessSqlError naming the position of a malformed declaration.
ParameterClause splitParameterClause(std::string_view sql);

struct ExecuteStatement {
    std::string query;
    std::vector<SqlParam> values;
};

// Throws AccessSqlError.
ExecuteStatement parseExecute(std::string_view sql);

// A reference to a control of a form or report (Forms!Orders!OrderID,
// [Forms]![Orders]![OrderID], Reports!...): outside Access a parameter,
// named as the statement writes it.
bool isFormReference(std::string_view name);

// Whether a given parameter name names the parameter `name`: without regard
// to case and, for form references, to brackets and to '.' for '!'
// (Forms!Orders!OrderID gives [Forms]![Orders]![OrderID]).
bool namesParameter(std::string_view given, std::string_view name);

// The value a parameter of `declaredType` (empty when undeclared) gets from
// `value`. Throws std::invalid_argument naming the parameter when a text
// does not fit its declared type.
SqlParam parameterValue(const std::string& name, const std::string& declaredType, const SqlParam& value);

}  // namespace jetsql
