// OdbcText: strings across the ODBC boundary.
//
// Inside the driver every string is UTF-8. The narrow entry points take and
// give UTF-8 (SQLCHAR); the wide ones UTF-16 (SQLWCHAR, two bytes, as
// unixODBC defines it). Input lengths follow ODBC: SQL_NTS for a
// terminated string, else a count (characters for SQLWCHAR, bytes for
// SQLCHAR), the text ending at a NUL within the count. Output copies as
// much as fits with a terminator, reports the whole length, and says
// whether the text was cut (SQLSTATE 01004).
#pragma once

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace odbc {

// A caller's string; a null pointer is the empty string.
std::string narrowIn(const SQLCHAR* text, SQLINTEGER length);
std::string wideIn(const SQLWCHAR* text, SQLINTEGER length);

std::u16string utf16Of(std::string_view utf8);
std::string utf8Of(std::u16string_view utf16);

// Where a string goes: a buffer of `capacity` units (bytes for narrow,
// SQLWCHARs for wide, or bytes for wide when `bytes`), and where its whole
// length goes (in the same units). Either may be null.
struct TextTarget {
    void* buffer = nullptr;
    SQLLEN capacity = 0;
    bool wide = false;
    bool lengthInBytes = false;  // wide text measured in bytes (SQLGetInfoW, attributes)
};

// Copies `value`; returns false when it was cut to fit. `fullLength` gets
// the length of the whole value in the target's units.
bool copyText(std::string_view value, const TextTarget& target, SQLLEN* fullLength);

// Small-int flavours of the length out-parameters ODBC uses.
bool copyText(std::string_view value, const TextTarget& target, SQLSMALLINT* fullLength);
bool copyText(std::string_view value, const TextTarget& target, SQLINTEGER* fullLength);

}  // namespace odbc
