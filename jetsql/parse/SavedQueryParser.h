// SavedQueryParser: CREATE VIEW and CREATE PROCEDURE read into the rows a
// saved query is stored as (the inverse of SavedQuerySql.h), and the names
// DROP VIEW and DROP PROCEDURE remove.
//
//   CREATE VIEW name AS select-or-union
//   CREATE PROC[EDURE] name [(param type [, ...])] AS statement
// where the procedure's statement is a SELECT (or union), INSERT INTO ...
// SELECT/VALUES, UPDATE or DELETE, optionally after PARAMETERS
// declarations. The statement is split as Access splits it in its query
// designer: select list, tables and the joins between them (nested as
// written), WHERE, GROUP BY, HAVING and ORDER BY; expressions are kept as
// written. A view is a select query; a procedure takes the kind of its
// statement. SELECT ... INTO, TRANSFORM, a subquery in FROM and IN
// 'other database' are refused, naming the position.
#pragma once

#include <string>
#include <string_view>

#include "jet/write/Writer.h"

namespace jetsql {

// Throws AccessSqlError.
jet::QuerySpec parseCreateQuery(std::string_view sql);

struct DropQuery {
    std::string name;
    bool view = false;  // DROP VIEW (else DROP PROCEDURE)
};
DropQuery parseDropQuery(std::string_view sql);

}  // namespace jetsql
