// The narrow entry points unixODBC calls: strings in UTF-8 (SQLCHAR),
// lengths in bytes. Each hands its work to DriverCalls.
#include "odbc/DriverCalls.h"

using namespace odbc;

namespace {

// Keeps a null pointer apart from an empty name: null gives nullopt, so the catalog calls can tell
// an omitted argument from an empty one, and required() and foreignKeys refuse both alike. A
// non-null pointer is decoded by narrowIn with the length as the caller gave it.
calls::OptionalName nameArg(SQLCHAR* text, SQLSMALLINT length) {
    if (!text) return std::nullopt;
    return narrowIn(text, length);
}

TextTarget narrowOut(SQLPOINTER buffer, SQLLEN capacity) {
    // A UTF-8 target: both flags stay false, where DriverApiWide sets the first for UTF-16 targets
    // and the second where the capacity counts bytes; here capacity counts bytes, which for narrow
    // text are also its units.
    return TextTarget{buffer, capacity, false, false};
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    // The input handle is the parent: none for an environment, the environment for a connection,
    // the connection for a statement.
    return calls::allocHandle(type, input, output);
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    return calls::freeHandle(type, handle);
}

// The length argument is dropped: every attribute setEnvAttr accepts is an integer carried in the
// pointer itself.
SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    return calls::setEnvAttr(env, attribute, value);
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER, SQLINTEGER* length) {
    // The length is written before the call and whatever it returns, as every environment
    // attribute read is a 4-byte SQLINTEGER.
    if (length) *length = sizeof(SQLINTEGER);
    return calls::getEnvAttr(env, attribute, value);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength, SQLCHAR* out,
                                   SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT) {
    // The window handle and the completion flag do not reach driverConnect; the completed
    // connection string comes back through a byte-counted UTF-8 target.
    return calls::driverConnect(dbc, narrowIn(in, inLength), narrowOut(out, outCapacity), outLength);
}

SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR*, SQLSMALLINT, SQLCHAR* password,
                             SQLSMALLINT passwordLength) {
    // The user name and its length are unnamed and never reach connect; only the data source name
    // and the password do.
    return calls::connect(dbc, narrowIn(dsn, dsnLength), narrowIn(password, passwordLength));
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
    return calls::disconnect(dbc);
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    std::optional<std::string> text;
    // Only the current catalog is a string attribute; for the rest value is an integer held in the
    // pointer and length means nothing, so text stays empty.
    if (attribute == SQL_ATTR_CURRENT_CATALOG && value) text = narrowIn(static_cast<SQLCHAR*>(value), length);
    return calls::setConnectAttr(dbc, attribute, value, text);
}

SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                    SQLINTEGER* length) {
    // value goes twice: raw, for attributes written as integers, and wrapped as a byte-counted
    // target, for the current catalog.
    return calls::getConnectAttr(dbc, attribute, value, narrowOut(value, capacity), length);
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                             SQLSMALLINT* length) {
    // As with connection attributes, the raw pointer serves numeric information types and the
    // target serves text ones; the capacity counts bytes.
    return calls::getInfo(dbc, type, value, narrowOut(value, capacity), length);
}

SQLRETURN SQL_API SQLGetFunctions(SQLHDBC dbc, SQLUSMALLINT function, SQLUSMALLINT* supported) {
    return calls::getFunctions(dbc, function, supported);
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
    return calls::endTran(handleType, handle, completion);
}

SQLRETURN SQL_API SQLNativeSql(SQLHDBC dbc, SQLCHAR* in, SQLINTEGER inLength, SQLCHAR* out, SQLINTEGER capacity,
                               SQLINTEGER* length) {
    // Both lengths count bytes of UTF-8; the text comes back with its escape sequences translated.
    return calls::nativeSql(dbc, narrowIn(in, inLength), narrowOut(out, capacity), length);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT stmt, SQLCHAR* sql, SQLINTEGER length) {
    return calls::prepare(stmt, narrowIn(sql, length));
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt) {
    return calls::execute(stmt);
}

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* sql, SQLINTEGER length) {
    return calls::execDirect(stmt, narrowIn(sql, length));
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT stmt, SQLSMALLINT* count) {
    return calls::numParams(stmt, count);
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                                   SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return calls::describeParam(stmt, number, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType,
                                   SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN bufferLength, SQLLEN* indicator) {
    // Every argument passes through unchanged; bindParameter stores the pointers, and nothing they
    // point to is read here.
    return calls::bindParameter(stmt, number, io, cType, sqlType, size, digits, value, bufferLength, indicator);
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT stmt, SQLPOINTER* token) {
    return calls::paramData(stmt, token);
}

SQLRETURN SQL_API SQLPutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) {
    return calls::putData(stmt, data, length);
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* count) {
    return calls::rowCount(stmt, count);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt) {
    return calls::moreResults(stmt);
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT stmt) {
    return calls::cancel(stmt);
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
    return calls::numResultCols(stmt, count);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT capacity,
                                 SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
    // The column name is copied into a byte-counted UTF-8 buffer; the numeric outputs need no
    // conversion.
    return calls::describeCol(stmt, column, narrowOut(name, capacity), nameLength, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number) {
    return calls::colAttribute(stmt, column, field, narrowOut(text, capacity), length, number);
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN* indicator) {
    return calls::bindCol(stmt, column, cType, target, bufferLength, indicator);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt) {
    // SQLFetch is SQLFetchScroll with SQL_FETCH_NEXT and offset 0, so both take one path through
    // Statement::fetch.
    return calls::fetchScroll(stmt, SQL_FETCH_NEXT, 0);
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) {
    return calls::fetchScroll(stmt, orientation, offset);
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target,
                             SQLLEN bufferLength, SQLLEN* indicator) {
    return calls::getData(stmt, column, cType, target, bufferLength, indicator);
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT stmt) {
    return calls::closeCursor(stmt);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
    return calls::freeStmt(stmt, option);
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    // The length is dropped: setStmtAttr reads every value as an integer or a pointer, never as
    // text.
    return calls::setStmtAttr(stmt, attribute, value);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                 SQLINTEGER* length) {
    // The buffer length is dropped; getStmtAttr writes only numbers and pointers, and reports
    // their width through length.
    return calls::getStmtAttr(stmt, attribute, value, length);
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT length) {
    return calls::setCursorName(stmt, narrowIn(name, length));
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT stmt, SQLCHAR* name, SQLSMALLINT capacity, SQLSMALLINT* length) {
    return calls::getCursorName(stmt, narrowOut(name, capacity), length);
}

SQLRETURN SQL_API SQLTables(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                            SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* types,
                            SQLSMALLINT typesLength) {
    // Each name goes through nameArg, so a null argument reaches tables as nullopt, not as an
    // empty string.
    return calls::tables(stmt, nameArg(catalog, catalogLength), nameArg(schema, schemaLength),
                         nameArg(table, tableLength), nameArg(types, typesLength));
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength, SQLCHAR* schema,
                             SQLSMALLINT schemaLength, SQLCHAR* table, SQLSMALLINT tableLength, SQLCHAR* column,
                             SQLSMALLINT columnLength) {
    // Catalog and schema are decoded and passed on, though calls::columns does not use them.
    return calls::columns(stmt, nameArg(catalog, catalogLength), nameArg(schema, schemaLength),
                          nameArg(table, tableLength), nameArg(column, columnLength));
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* table,
                                SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) {
    // Catalog, schema and the last argument are unnamed and dropped; only the table and the unique
    // flag reach statistics.
    return calls::statistics(stmt, nameArg(table, tableLength), unique);
}

SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* table,
                                 SQLSMALLINT tableLength) {
    return calls::primaryKeys(stmt, nameArg(table, tableLength));
}

SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* primaryTable,
                                 SQLSMALLINT primaryLength, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT,
                                 SQLCHAR* foreignTable, SQLSMALLINT foreignLength) {
    // Only the two table names are kept; catalogs and schemas of both sides are dropped, and
    // foreignKeys needs at least one of the names.
    return calls::foreignKeys(stmt, nameArg(primaryTable, primaryLength), nameArg(foreignTable, foreignLength));
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLCHAR*, SQLSMALLINT, SQLCHAR*,
                                    SQLSMALLINT, SQLCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT,
                                    SQLUSMALLINT) {
    // The scope and nullable arguments are dropped; only the identifier type and the table reach
    // specialColumns.
    return calls::specialColumns(stmt, identifierType, nameArg(table, tableLength));
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* procedure,
                                SQLSMALLINT procedureLength) {
    // Catalog and schema are dropped; only the procedure name is passed.
    return calls::procedures(stmt, nameArg(procedure, procedureLength));
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT stmt, SQLCHAR*, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLCHAR* procedure,
                                      SQLSMALLINT procedureLength, SQLCHAR* column, SQLSMALLINT columnLength) {
    return calls::procedureColumns(stmt, nameArg(procedure, procedureLength), nameArg(column, columnLength));
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT stmt, SQLSMALLINT dataType) {
    return calls::getTypeInfo(stmt, dataType);
}

SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLCHAR* state,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // The SQLSTATE target gets room for six bytes, five characters and a terminator; getDiagRec
    // sets this capacity again whatever is passed.
    return calls::getDiagRec(handleType, handle, record, narrowOut(state, 6), native, narrowOut(message, capacity),
                             length);
}

SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                  SQLPOINTER value, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // As with connection attributes, value goes raw for numeric fields and as a byte-counted
    // target for text ones.
    return calls::getDiagField(handleType, handle, record, field, value, narrowOut(value, capacity), length);
}

}  // extern "C"
