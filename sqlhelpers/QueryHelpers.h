// The helper module's operations that run SQL: open a query, execute a
// statement, re-run a query keeping its place, copy field values.
//
// Each text is rewritten for myConnInfo.Db_Type (Dialect.h) before it first
// runs. Failures of an open or an execution come back as false, never as an
// error or a message; a failed re-run passes its error on. Re-runs show the
// SQL-wait cursor while they work and always end with the default cursor.
// Queries belong to the callers; these functions only borrow them.
#pragma once

#include <QString>

class TADOCommand;
class TADOQuery;
class TFields;

namespace kavro::sqlhelpers {

// Translates the query's SQL, puts the translation back (which closes the
// query) and opens it. True when the open succeeded. The translated text
// stays in the query either way.
bool activateQuery(TADOQuery& query);

// Translates `sql` and executes it through `command`. True when it ran.
bool executeStatement(TADOCommand& command, const QString& sql);

// Re-runs an open query with its SQL as it stands (not translated again)
// and returns to the record that was current; when that record cannot be
// found again the first record stays current. A closed query is left alone.
void reloadQuery(TADOQuery& query);

// Re-runs an open query and, when id is not 0, moves to the first record
// whose field idField holds id (a failed search is ignored: the first
// record stays current). A closed query is left alone.
void reloadQueryAt(TADOQuery& query, const QString& idField, int id);

// Copies, for each field of `fields` that is stored data, not an
// autonumber and not read-only, the value of the field of that name in the
// source's current record to the target's. A field that cannot be read or
// written is skipped. Answers how many fields were copied.
int copyFieldValues(TADOQuery& source, TADOQuery& target, const TFields& fields);

// How many fields of `fields` copyFieldValues would try to copy.
int eligibleFieldCount(const TFields& fields);

}  // namespace kavro::sqlhelpers
