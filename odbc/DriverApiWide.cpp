// The wide entry points unixODBC calls for Unicode applications: strings in
// UTF-16 (SQLWCHAR). Lengths count characters, except where ODBC counts
// bytes (SQLGetInfoW, the attribute functions, SQLColAttributeW,
// SQLGetDiagFieldW). Each hands its work to DriverCalls.
#include "odbc/DriverCalls.h"

using namespace odbc;

namespace {

calls::OptionalName nameArg(SQLWCHAR* text, SQLSMALLINT length) {
    // As in the narrow file, null becomes nullopt so an omitted name stays apart from an empty
    // one; otherwise wideIn decodes the UTF-16 text with the length counted in characters.
    if (!text) return std::nullopt;
    return wideIn(text, length);
}

TextTarget wideChars(SQLPOINTER buffer, SQLLEN capacity) {
    // A UTF-16 target whose capacity counts characters, as SQLDriverConnectW, SQLNativeSqlW,
    // SQLDescribeColW, SQLGetCursorNameW and SQLGetDiagRecW need.
    return TextTarget{buffer, capacity, true, false};
}

TextTarget wideBytes(SQLPOINTER buffer, SQLLEN capacity) {
    // A UTF-16 target whose capacity counts bytes, for the information, connection attribute,
    // column attribute and diagnostic field calls.
    return TextTarget{buffer, capacity, true, true};
}

// An attribute's string given with a length in bytes (or SQL_NTS).
std::string attributeText(SQLPOINTER value, SQLINTEGER length) {
    // Attribute lengths count bytes, so they are divided by the width of SQLWCHAR: 10 bytes give 5
    // characters, and an odd 7 gives 3, the last byte dropped. SQL_NTS and any other negative
    // length read up to the terminator.
    const auto* w = static_cast<SQLWCHAR*>(value);
    if (length == SQL_NTS || length < 0) return wideIn(w, SQL_NTS);
    return wideIn(w, length / static_cast<SQLINTEGER>(sizeof(SQLWCHAR)));
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength, SQLWCHAR* out,
                                    SQLSMALLINT outCapacity, SQLSMALLINT* outLength, SQLUSMALLINT) {
    // Here both the input length and the output capacity count characters.
    return calls::driverConnect(dbc, wideIn(in, inLength), wideChars(out, outCapacity), outLength);
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC dbc, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR*, SQLSMALLINT,
                              SQLWCHAR* password, SQLSMALLINT passwordLength) {
    // The user name is dropped as in SQLConnect; the others are decoded from UTF-16 with lengths
    // in characters.
    return calls::connect(dbc, wideIn(dsn, dsnLength), wideIn(password, passwordLength));
}

SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length) {
    std::optional<std::string> text;
    // The catalog's length counts bytes, unlike the other wide lengths, hence attributeText rather
    // than wideIn directly.
    if (attribute == SQL_ATTR_CURRENT_CATALOG && value) text = attributeText(value, length);
    return calls::setConnectAttr(dbc, attribute, value, text);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                                     SQLINTEGER* length) {
    // Attribute buffers count bytes even for text, so the catalog name is written through a
    // byte-counted UTF-16 target.
    return calls::getConnectAttr(dbc, attribute, value, wideBytes(value, capacity), length);
}

SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                              SQLSMALLINT* length) {
    // The capacity counts bytes; numeric information types are written through value as in the
    // narrow call.
    return calls::getInfo(dbc, type, value, wideBytes(value, capacity), length);
}

SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC dbc, SQLWCHAR* in, SQLINTEGER inLength, SQLWCHAR* out, SQLINTEGER capacity,
                                SQLINTEGER* length) {
    // Both the input length and the output capacity count characters.
    return calls::nativeSql(dbc, wideIn(in, inLength), wideChars(out, capacity), length);
}

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT stmt, SQLWCHAR* sql, SQLINTEGER length) {
    return calls::prepare(stmt, wideIn(sql, length));
}

SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* sql, SQLINTEGER length) {
    return calls::execDirect(stmt, wideIn(sql, length));
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name, SQLSMALLINT capacity,
                                  SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
    // The name's capacity counts characters, while the numeric outputs are the same as in the
    // narrow call.
    return calls::describeCol(stmt, column, wideChars(name, capacity), nameLength, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT capacity, SQLSMALLINT* length, SQLLEN* number) {
    // SQLColAttributeW counts its capacity in bytes, unlike SQLDescribeColW beside it.
    return calls::colAttribute(stmt, column, field, wideBytes(text, capacity), length, number);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    // Identical to the narrow call: no statement attribute setStmtAttr handles carries text.
    return calls::setStmtAttr(stmt, attribute, value);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                  SQLINTEGER* length) {
    return calls::getStmtAttr(stmt, attribute, value, length);
}

SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT length) {
    // The cursor name's length counts characters.
    return calls::setCursorName(stmt, wideIn(name, length));
}

SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT stmt, SQLWCHAR* name, SQLSMALLINT capacity, SQLSMALLINT* length) {
    return calls::getCursorName(stmt, wideChars(name, capacity), length);
}

SQLRETURN SQL_API SQLTablesW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                             SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* types,
                             SQLSMALLINT typesLength) {
    // Each name goes through nameArg, so null arguments reach tables as nullopt.
    return calls::tables(stmt, nameArg(catalog, catalogLength), nameArg(schema, schemaLength),
                         nameArg(table, tableLength), nameArg(types, typesLength));
}

SQLRETURN SQL_API SQLColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength, SQLWCHAR* schema,
                              SQLSMALLINT schemaLength, SQLWCHAR* table, SQLSMALLINT tableLength, SQLWCHAR* column,
                              SQLSMALLINT columnLength) {
    return calls::columns(stmt, nameArg(catalog, catalogLength), nameArg(schema, schemaLength),
                          nameArg(table, tableLength), nameArg(column, columnLength));
}

SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* table,
                                 SQLSMALLINT tableLength, SQLUSMALLINT unique, SQLUSMALLINT) {
    // Only the table and the unique flag reach statistics, as in the narrow call.
    return calls::statistics(stmt, nameArg(table, tableLength), unique);
}

SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* table,
                                  SQLSMALLINT tableLength) {
    return calls::primaryKeys(stmt, nameArg(table, tableLength));
}

SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* primaryTable,
                                  SQLSMALLINT primaryLength, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                  SQLWCHAR* foreignTable, SQLSMALLINT foreignLength) {
    // Only the two table names are kept; at least one must be given.
    return calls::foreignKeys(stmt, nameArg(primaryTable, primaryLength), nameArg(foreignTable, foreignLength));
}

SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT stmt, SQLUSMALLINT identifierType, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*,
                                     SQLSMALLINT, SQLWCHAR* table, SQLSMALLINT tableLength, SQLUSMALLINT,
                                     SQLUSMALLINT) {
    return calls::specialColumns(stmt, identifierType, nameArg(table, tableLength));
}

SQLRETURN SQL_API SQLProceduresW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR* procedure,
                                 SQLSMALLINT procedureLength) {
    return calls::procedures(stmt, nameArg(procedure, procedureLength));
}

SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT stmt, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                                       SQLWCHAR* procedure, SQLSMALLINT procedureLength, SQLWCHAR* column,
                                       SQLSMALLINT columnLength) {
    return calls::procedureColumns(stmt, nameArg(procedure, procedureLength), nameArg(column, columnLength));
}

SQLRETURN SQL_API SQLGetTypeInfoW(SQLHSTMT stmt, SQLSMALLINT dataType) {
    return calls::getTypeInfo(stmt, dataType);
}

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // The SQLSTATE gets six characters, five and a terminator; the message capacity also counts
    // characters.
    return calls::getDiagRec(handleType, handle, record, wideChars(state, 6), native, wideChars(message, capacity),
                             length);
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT capacity, SQLSMALLINT* length) {
    // Diagnostic field buffers count bytes, so text fields go through a byte-counted UTF-16
    // target.
    return calls::getDiagField(handleType, handle, record, field, value, wideBytes(value, capacity), length);
}

}  // extern "C"
