// ValueConversion: one value of a result into the C type a caller asks for,
// as ODBC's conversion tables say for its SQL type (SQLGetData, SQLBindCol).
//
// Text goes out as UTF-8 (SQL_C_CHAR) or UTF-16 (SQL_C_WCHAR); binary data
// as it is stored; numbers, dates and GUIDs in their C structures. Long
// values (text, binary) can be read in pieces: `piece` keeps how much of
// the value the caller has had, and a call after the last piece answers
// NoMore. Failures throw OdbcError with ODBC's SQLSTATE: 22003 a number out
// of the target's range, 22018 a text that is no number or date, 07006 a
// conversion ODBC does not define, 22002 a Null without an indicator.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <cstddef>

#include "jet/Value.h"
#include "odbc/SqlTypes.h"

namespace odbc {

enum class Converted {
    Whole,      // the value (or its last piece) is in the buffer
    Cut,        // text or binary cut to fit (01004)
    Fraction,   // a fraction was dropped on the way to the target (01S07)
    NoMore,     // every piece was given before (SQL_NO_DATA)
};

struct PieceState {
    bool started = false;
    size_t offset = 0;  // bytes of the converted form already given
};

// `piece` null: the whole value in one go (a bound column).
Converted convertValue(const jet::Value& value, const SqlTypeInfo& type, SQLSMALLINT cType, SQLPOINTER target,
                       SQLLEN bufferLength, SQLLEN* indicator, PieceState* piece);

// The bytes a fixed-size C type takes (0 for text and binary types).
size_t fixedSizeOfCType(SQLSMALLINT cType);

// The text form of a value, as SQL_C_CHAR gives it.
std::string textOf(const jet::Value& value);

}  // namespace odbc
