// JetSqliteValue: Jet column values in the form SQLite carries them, and back.
//
// To SQLite: Yes/No as -1 (true) and 0; Byte, Integer, Long, BigInt and
// complex keys as INTEGER; Currency, Single, Double and Numeric as REAL;
// Date/Time as the REAL serial date (days since 1899-12-30, JetDate.h);
// Date/Time and Currency values carry their subtype (SqliteValue.h);
// Text and Memo as TEXT; Binary and OLE as BLOB; GUIDs as "{...}" TEXT;
// ACE extended dates as their ISO text with every decimal of the second
// ("2021-06-14T22:45:12.3456789"), which sorts as the dates do.
//
// From SQLite, for writing a column: the value converted to the column's
// type the way Jet converts on assignment (numbers from numeric text, dates
// from serials or date text, Yes/No from any number: non-zero is true;
// an extended date from its ISO text exactly, so a value read and written
// back is unchanged to the last decimal).
// A value that does not fit the column raises ValueError naming the column.
#pragma once

#include <sqlite3.h>

#include <stdexcept>
#include <string>

#include "jet/TableDef.h"
#include "jet/Value.h"

namespace jetsql {

class ValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SQLite declared type of a column ("INTEGER", "REAL", "TEXT", "BLOB"),
// with the JETTEXT collation for text and numbers.
std::string sqliteDeclaration(const jet::Column& column);

void resultJetValue(sqlite3_context* ctx, const jet::Value& value);

// The REAL a Numeric (Decimal) value goes to SQLite as: the nearest double,
// so digits past 15-17 are lost on the way. An UPDATE hands every column
// back; a Numeric column whose incoming value is exactly this double of its
// stored value keeps the stored value (see JetVirtualTable).
double sqliteDoubleOf(const jet::Decimal& value);

// A value read back from SQLite as a value of `column` (for output in the
// engine's own spelling); the SQLite storage class decides when no column
// is known (INTEGER -> int64_t, REAL -> double, TEXT -> text, BLOB -> bytes).
jet::Value jetValueOf(sqlite3_value* v, const jet::Column* column);

// A value to store into `column`. Throws ValueError.
jet::Value valueForColumn(sqlite3_value* v, const jet::Column& column);

}  // namespace jetsql
