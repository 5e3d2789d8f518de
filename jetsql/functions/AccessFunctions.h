// AccessFunctions: the Access functions, the Access operators, LIKE with
// Access wildcards and the JETTEXT collation, registered on a SQLite
// connection so that rewritten Access SQL runs there.
//
// Dates travel as REAL serial dates (JetDate.h); date functions also accept
// text in the forms d.m.y, y-m-d and with a time. Text comparison, LIKE,
// InStr, UCase and LCase follow the given sort order (JetText.h).
//
// LIKE (the SQLite operator, whose like() function is replaced here) matches
// Access patterns: * or % any run of characters, ? or _ one character, # one
// digit, [abc] [a-z] [!a-z] classes; letters compare without regard to case.
// Both the Access (*, ?) and the ANSI (%, _) wildcards are recognised because
// the application talks to Jet through OLE DB, where % and _ are the
// wildcards; write [*], [%], [?], [_], [#] or [[] for the literal character.
//
// Functions follow VBA: Null in gives Null out, except where VBA raises
// "Invalid use of Null" (CLng, CInt, CDbl, CStr, ...) which becomes an error
// of the statement, as do overflow, division by zero and bad arguments.
#pragma once

#include "jetsql/values/JetText.h"
#include "jetsql/functions/RegionalSettings.h"

struct sqlite3;

namespace jetsql {

// Registers everything on db, the conversions between values and text
// following `regional`. Throws std::runtime_error when SQLite refuses a
// registration.
void registerAccessFunctions(sqlite3* db, JetSortOrder order, RegionalFormat regional);

}  // namespace jetsql
