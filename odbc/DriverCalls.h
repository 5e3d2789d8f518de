// DriverCalls: the work behind each ODBC entry point, shared by the narrow
// (UTF-8) and wide (UTF-16) exports in DriverApi.cpp and DriverApiWide.cpp.
//
// Strings arrive already decoded to UTF-8; strings go out through a
// TextTarget that says how the caller wants them. Each call clears the
// handle's diagnostics, runs under the connection's lock, turns exceptions
// into diagnostic records and SQL_ERROR, and answers SQL_SUCCESS_WITH_INFO
// when it left a warning.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>

#include "odbc/OdbcText.h"

namespace odbc::calls {

using OptionalName = std::optional<std::string>;

// Returns the new handle through output; input is the parent handle the new one belongs under, as
// SQLAllocHandle defines for each handle type.
SQLRETURN allocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output);
SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle);
// No length is passed, so value is taken as the attribute's integer or pointer argument itself.
SQLRETURN setEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value);

// in is the caller's connection string already decoded to UTF-8; the completed connection string
// goes back through out, and outLength receives its length.
SQLRETURN driverConnect(SQLHDBC dbc, const std::string& in, const TextTarget& out, SQLSMALLINT* outLength);
SQLRETURN connect(SQLHDBC dbc, const std::string& dsn, const std::string& password);
SQLRETURN disconnect(SQLHDBC dbc);
// When text holds a value it is the attribute's string form, decoded to UTF-8 by the export; value
// is the raw argument for the other attributes.
SQLRETURN setConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, const std::optional<std::string>& text);
// String answers are written through out so each export gets its own encoding, numeric ones
// through value; length is a SQLINTEGER here, unlike the SQLSMALLINT of getInfo.
SQLRETURN getConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, const TextTarget& out,
                         SQLINTEGER* length);
SQLRETURN getInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, const TextTarget& out, SQLSMALLINT* length);
SQLRETURN getFunctions(SQLHDBC dbc, SQLUSMALLINT function, SQLUSMALLINT* supported);
// handleType says whether handle is an environment or a connection, so one call can finish the
// transactions of either.
SQLRETURN endTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion);
SQLRETURN nativeSql(SQLHDBC dbc, const std::string& in, const TextTarget& out, SQLINTEGER* length);

// prepare keeps the statement for later execute calls; execDirect prepares and runs in one step.
SQLRETURN prepare(SQLHSTMT stmt, const std::string& sql);
SQLRETURN execute(SQLHSTMT stmt);
SQLRETURN execDirect(SQLHSTMT stmt, const std::string& sql);
SQLRETURN numParams(SQLHSTMT stmt, SQLSMALLINT* count);
SQLRETURN describeParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                        SQLSMALLINT* nullable);
SQLRETURN bindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType, SQLSMALLINT sqlType,
                        SQLULEN size, SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator);
// paramData and putData form the data-at-execution loop: paramData reports through token which
// parameter needs data next, and putData sends that data, possibly in several pieces.
SQLRETURN paramData(SQLHSTMT stmt, SQLPOINTER* token);
SQLRETURN putData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length);
SQLRETURN rowCount(SQLHSTMT stmt, SQLLEN* count);
SQLRETURN moreResults(SQLHSTMT stmt);
SQLRETURN cancel(SQLHSTMT stmt);
SQLRETURN numResultCols(SQLHSTMT stmt, SQLSMALLINT* count);
// The column name is the only string answer, so it alone goes through a TextTarget; the other
// facts are plain numbers.
SQLRETURN describeCol(SQLHSTMT stmt, SQLUSMALLINT column, const TextTarget& name, SQLSMALLINT* nameLength,
                      SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable);
// A character attribute is written through out and length, a numeric one through number.
SQLRETURN colAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, const TextTarget& out,
                       SQLSMALLINT* length, SQLLEN* number);
SQLRETURN bindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                  SQLLEN* indicator);
SQLRETURN fetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset);
SQLRETURN getData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                  SQLLEN* indicator);
SQLRETURN closeCursor(SQLHSTMT stmt);
SQLRETURN freeStmt(SQLHSTMT stmt, SQLUSMALLINT option);
SQLRETURN setStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value);
SQLRETURN getStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length);
SQLRETURN setCursorName(SQLHSTMT stmt, const std::string& name);
SQLRETURN getCursorName(SQLHSTMT stmt, const TextTarget& out, SQLSMALLINT* length);

// Each name is an OptionalName so a null argument from the caller stays distinct from an empty
// string, which ODBC treats differently in catalog calls.
SQLRETURN tables(SQLHSTMT stmt, const OptionalName& catalog, const OptionalName& schema, const OptionalName& table,
                 const OptionalName& types);
SQLRETURN columns(SQLHSTMT stmt, const OptionalName& catalog, const OptionalName& schema, const OptionalName& table,
                  const OptionalName& column);
// These take only a table or procedure name; the catalog and schema arguments of the ODBC calls
// are not passed on.
SQLRETURN statistics(SQLHSTMT stmt, const OptionalName& table, SQLUSMALLINT unique);
SQLRETURN primaryKeys(SQLHSTMT stmt, const OptionalName& table);
SQLRETURN foreignKeys(SQLHSTMT stmt, const OptionalName& primaryTable, const OptionalName& foreignTable);
SQLRETURN specialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, const OptionalName& table);
SQLRETURN procedures(SQLHSTMT stmt, const OptionalName& procedure);
SQLRETURN procedureColumns(SQLHSTMT stmt, const OptionalName& procedure, const OptionalName& column);
SQLRETURN getTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType);

// state and message have separate TextTargets so both are encoded as the caller asked; native
// receives the native error code.
SQLRETURN getDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, const TextTarget& state,
                     SQLINTEGER* native, const TextTarget& message, SQLSMALLINT* messageLength);
// String-valued fields go through out and length, the others through value.
SQLRETURN getDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                       SQLPOINTER value, const TextTarget& out, SQLSMALLINT* length);

}  // namespace odbc::calls
