/*
 * Carries out the work behind both the narrow and the wide entry points, which differ only in how
 * text is decoded on the way in and encoded on the way out (TextTarget, copyText). Most connection
 * and statement calls go through onConnection or onStatement: they lock the connection's recursive
 * mutex, then guarded clears the handle's diagnostics, runs the work, turns any exception into a
 * record and SQL_ERROR, and raises SQL_SUCCESS to SQL_SUCCESS_WITH_INFO when a warning was
 * recorded. Allocating and freeing handles keeps the environment's set of connections and each
 * connection's set of statements, and freeing a parent deletes the statements it holds. Catalog
 * calls build a result under a read scope of the engine and make it the statement's result.
 * getDiagRec and getDiagField bypass guarded, so they read the records the previous call left
 * without clearing them.
 */
#include "odbc/DriverCalls.h"

#include <cstring>
#include <mutex>

#include "jetsql/parse/AccessSqlRewriter.h"
#include "odbc/Catalog.h"
#include "odbc/DriverInfo.h"
#include "odbc/Escapes.h"
#include "odbc/Handles.h"

namespace odbc::calls {

namespace {

// Runs `work`, turning what it throws into diagnostics.
template <typename Work>
SQLRETURN guarded(Diagnostics& diag, Work&& work) {
    // Clearing first makes the records describe only this call; a record from an earlier call
    // would otherwise turn a later success into SQL_SUCCESS_WITH_INFO.
    diag.clear();
    try {
        SQLRETURN r = work();
        // Only a plain SQL_SUCCESS is raised: work that added a warning of class 01 (the 01004 of
        // textResult, the 01S02 of setConnectAttr) yields SQL_SUCCESS_WITH_INFO, while other codes
        // the work returns, such as SQL_NO_DATA, pass unchanged.
        if (r == SQL_SUCCESS) {
            for (const DiagRecord& d : diag.records())
                if (isWarning(d.state)) r = SQL_SUCCESS_WITH_INFO;
        }
        return r;
    } catch (const std::exception& e) {
        // The record's SQLSTATE comes from stateOf: an OdbcError keeps its own, engine and
        // SQL-layer failures are mapped, anything else is HY000.
        diag.add(e);
    } catch (...) {
        // A throw of something that is not a std::exception still ends as a record rather than
        // leaving the driver.
        diag.add("HY000", "an unexpected failure");
    }
    return SQL_ERROR;
}

template <typename Work>
SQLRETURN onStatement(SQLHSTMT handle, Work&& work) {
    if (!handle) return SQL_INVALID_HANDLE;
    auto* stmt = static_cast<Statement*>(handle);
    std::lock_guard<std::recursive_mutex> lock(stmt->connection.mutex);
    return guarded(stmt->diag, [&] { return work(*stmt); });
}

template <typename Work>
SQLRETURN onConnection(SQLHDBC handle, Work&& work) {
    if (!handle) return SQL_INVALID_HANDLE;
    auto* dbc = static_cast<Connection*>(handle);
    std::lock_guard<std::recursive_mutex> lock(dbc->mutex);
    return guarded(dbc->diag, [&] { return work(*dbc); });
}

// copyText answers false when the text was cut; the call still reports SQL_SUCCESS, and the 01004
// record added here makes guarded return SQL_SUCCESS_WITH_INFO.
SQLRETURN textResult(Diagnostics& diag, bool whole) {
    if (!whole) diag.add("01004", "the text was cut to fit the buffer");
    return SQL_SUCCESS;
}

// The catalog answer `make` gives becomes the statement's result.
template <typename Make>
SQLRETURN answer(SQLHSTMT handle, Make&& make) {
    // The read scope is held while make reads the catalog and while setResult installs its answer,
    // and is released when the lambda returns.
    return onStatement(handle, [&](Statement& s) {
        jet::Database& db = s.connection.session().engine();
        jet::Database::ReadScope scope(db);
        s.setResult(make(db));
        return SQL_SUCCESS;
    });
}

// A missing and an empty name are refused alike: SQLPrimaryKeys with the table "" fails with HY009
// just as with a null pointer.
std::string required(const OptionalName& name, const char* what) {
    if (!name || name->empty()) throw OdbcError("HY009", std::string("no ") + what + " name was given");
    return *name;
}

// A descriptor has no records of its own: its diagnostics are those of the statement that owns it.
// A null handle or an unknown type gives nullptr, which callers report as SQL_INVALID_HANDLE.
Diagnostics* diagnosticsOf(SQLSMALLINT type, SQLHANDLE handle) {
    if (!handle) return nullptr;
    switch (type) {
        case SQL_HANDLE_ENV:
            return &static_cast<Environment*>(handle)->diag;
        case SQL_HANDLE_DBC:
            return &static_cast<Connection*>(handle)->diag;
        case SQL_HANDLE_STMT:
            return &static_cast<Statement*>(handle)->diag;
        case SQL_HANDLE_DESC:
            return &static_cast<Descriptor*>(handle)->owner->diag;
        default:
            return nullptr;
    }
}

// An environment yields nullptr because its mutex is a plain std::mutex, not a recursive one, so
// its records are read without a lock. Callers reach here only after diagnosticsOf has refused a
// null handle.
std::recursive_mutex* lockOf(SQLSMALLINT type, SQLHANDLE handle) {
    switch (type) {
        case SQL_HANDLE_DBC:
            return &static_cast<Connection*>(handle)->mutex;
        case SQL_HANDLE_STMT:
            return &static_cast<Statement*>(handle)->connection.mutex;
        case SQL_HANDLE_DESC:
            return &static_cast<Descriptor*>(handle)->owner->connection.mutex;
        default:
            return nullptr;
    }
}

// Integer attributes travel in the pointer itself, so the pointer's bits are the value:
// SQL_ATTR_ODBC_VERSION passed as (SQLPOINTER)3 gives 3.
SQLULEN asNumber(SQLPOINTER value) {
    return static_cast<SQLULEN>(reinterpret_cast<uintptr_t>(value));
}

// Writes the full width of SQLULEN; putInteger below writes only the width of SQLUINTEGER, for
// attributes whose target is a 32-bit integer. A null target is skipped in both.
void put(SQLPOINTER target, SQLULEN value) {
    if (target) std::memcpy(target, &value, sizeof value);
}

void putInteger(SQLPOINTER target, SQLUINTEGER value) {
    if (target) std::memcpy(target, &value, sizeof value);
}

}  // namespace

// Runs outside guarded, so a failure here adds no record except where one is added by hand.
// Setting output to null first leaves no stale handle behind a failure.
SQLRETURN allocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (!output) return SQL_ERROR;
    *output = SQL_NULL_HANDLE;
    try {
        switch (type) {
            case SQL_HANDLE_ENV:
                *output = new Environment();
                return SQL_SUCCESS;
            case SQL_HANDLE_DBC: {
                if (!input) return SQL_INVALID_HANDLE;
                auto* env = static_cast<Environment*>(input);
                // The environment's mutex guards its set of connections, which freeHandle and
                // endTran also walk.
                std::lock_guard<std::mutex> lock(env->mutex);
                auto* dbc = new Connection(*env);
                env->connections.insert(dbc);
                *output = dbc;
                return SQL_SUCCESS;
            }
            case SQL_HANDLE_STMT: {
                if (!input) return SQL_INVALID_HANDLE;
                auto* dbc = static_cast<Connection*>(input);
                std::lock_guard<std::recursive_mutex> lock(dbc->mutex);
                dbc->diag.clear();
                // A statement needs an open connection: allocating one on a closed connection
                // gives 08003.
                if (!dbc->connected()) {
                    dbc->diag.add("08003", "the connection is not open");
                    return SQL_ERROR;
                }
                auto* stmt = new Statement(*dbc);
                dbc->statements.insert(stmt);
                *output = stmt;
                return SQL_SUCCESS;
            }
            // Explicit descriptors are always refused; the only descriptors are the four each
            // statement holds, which getStmtAttr hands out.
            case SQL_HANDLE_DESC: {
                if (!input) return SQL_INVALID_HANDLE;
                auto* dbc = static_cast<Connection*>(input);
                dbc->diag.clear();
                dbc->diag.add("HYC00", "explicit descriptors are not supported");
                return SQL_ERROR;
            }
            default:
                return SQL_ERROR;
        }
    } catch (const std::bad_alloc&) {
        return SQL_ERROR;
    }
}

// A parent cannot be freed while it is in use: an environment with connections left, or a
// connection still open, gives HY010 and stays alive.
SQLRETURN freeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (!handle) return SQL_INVALID_HANDLE;
    switch (type) {
        case SQL_HANDLE_ENV: {
            auto* env = static_cast<Environment*>(handle);
            if (!env->connections.empty()) {
                env->diag.clear();
                env->diag.add("HY010", "the environment still has connections");
                return SQL_ERROR;
            }
            delete env;
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_DBC: {
            auto* dbc = static_cast<Connection*>(handle);
            if (dbc->connected()) {
                dbc->diag.clear();
                dbc->diag.add("HY010", "the connection is still open: disconnect first");
                return SQL_ERROR;
            }
            // The connection owns its statements, so any statement handle still held by the
            // application is deleted with it.
            for (Statement* s : dbc->statements) delete s;
            dbc->statements.clear();
            {
                // The connection leaves its environment's set under the environment's lock before
                // it is deleted, so endTran on the environment never reaches a freed connection.
                std::lock_guard<std::mutex> lock(dbc->environment().mutex);
                dbc->environment().connections.erase(dbc);
            }
            delete dbc;
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_STMT: {
            auto* stmt = static_cast<Statement*>(handle);
            Connection& dbc = stmt->connection;
            // The statement is removed from the connection's set before deletion, under the
            // connection's lock so no other call on that connection runs meanwhile.
            std::lock_guard<std::recursive_mutex> lock(dbc.mutex);
            dbc.statements.erase(stmt);
            delete stmt;
            return SQL_SUCCESS;
        }
        default:
            return SQL_ERROR;
    }
}

SQLRETURN setEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value) {
    if (!handle) return SQL_INVALID_HANDLE;
    auto* env = static_cast<Environment*>(handle);
    // Pooling attributes are accepted and dropped; SQL_ATTR_OUTPUT_NTS may only be set to
    // SQL_TRUE, since text is always written with a terminator.
    return guarded(env->diag, [&]() -> SQLRETURN {
        switch (attribute) {
            case SQL_ATTR_ODBC_VERSION:
                // The version is kept as given, with no check of its value; getEnvAttr reports it
                // back unchanged.
                env->odbcVersion = static_cast<SQLINTEGER>(asNumber(value));
                return SQL_SUCCESS;
            case SQL_ATTR_CONNECTION_POOLING:
            case SQL_ATTR_CP_MATCH:
                return SQL_SUCCESS;
            case SQL_ATTR_OUTPUT_NTS:
                if (asNumber(value) != SQL_TRUE) throw OdbcError("HYC00", "strings are always terminated");
                return SQL_SUCCESS;
            default:
                throw OdbcError("HY092", "environment attribute " + std::to_string(attribute) + " is not known");
        }
    });
}

SQLRETURN getEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value) {
    if (!handle) return SQL_INVALID_HANDLE;
    auto* env = static_cast<Environment*>(handle);
    return guarded(env->diag, [&]() -> SQLRETURN {
        SQLINTEGER v = 0;
        // Every answer is a 4-byte SQLINTEGER; the pooling attributes report fixed values whatever
        // was set.
        switch (attribute) {
            case SQL_ATTR_ODBC_VERSION:
                v = env->odbcVersion;
                break;
            case SQL_ATTR_CONNECTION_POOLING:
                v = SQL_CP_OFF;
                break;
            case SQL_ATTR_CP_MATCH:
                v = SQL_CP_STRICT_MATCH;
                break;
            case SQL_ATTR_OUTPUT_NTS:
                v = SQL_TRUE;
                break;
            default:
                throw OdbcError("HY092", "environment attribute " + std::to_string(attribute) + " is not known");
        }
        if (value) std::memcpy(value, &v, sizeof v);
        return SQL_SUCCESS;
    });
}

SQLRETURN driverConnect(SQLHDBC handle, const std::string& in, const TextTarget& out, SQLSMALLINT* outLength) {
    return onConnection(handle, [&](Connection& c) {
        // connect returns the completed connection string; if it is cut to fit, the connection is
        // still open and the call ends with SQL_SUCCESS_WITH_INFO.
        const std::string completed = c.connect(in);
        return textResult(c.diag, copyText(completed, out, outLength));
    });
}

SQLRETURN connect(SQLHDBC handle, const std::string& dsn, const std::string& password) {
    return onConnection(handle, [&](Connection& c) {
        c.connectDsn(dsn, password);
        return SQL_SUCCESS;
    });
}

SQLRETURN disconnect(SQLHDBC handle) {
    return onConnection(handle, [&](Connection& c) {
        // Statements are deleted before the engine connection closes, so statement handles the
        // application still holds become invalid here.
        for (Statement* s : c.statements) delete s;
        c.statements.clear();
        c.disconnect();
        return SQL_SUCCESS;
    });
}

SQLRETURN setConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                         const std::optional<std::string>& text) {
    return onConnection(handle, [&](Connection& c) -> SQLRETURN {
        // value read as an integer; text holds the decoded string and is filled only for the
        // current catalog.
        const SQLULEN n = asNumber(value);
        switch (attribute) {
            case SQL_ATTR_AUTOCOMMIT:
                // Any value other than SQL_AUTOCOMMIT_OFF turns autocommit on.
                c.setAutocommit(n != SQL_AUTOCOMMIT_OFF);
                return SQL_SUCCESS;
            case SQL_ATTR_ACCESS_MODE:
                c.setReadOnly(n == SQL_MODE_READ_ONLY);
                return SQL_SUCCESS;
            case SQL_ATTR_TXN_ISOLATION:
                if (n != SQL_TXN_READ_COMMITTED) {
                    // Any other level is refused softly: the 01S02 record makes the call return
                    // SQL_SUCCESS_WITH_INFO and read committed remains.
                    c.diag.add("01S02", "Access files offer read committed isolation only; it stays in effect");
                }
                return SQL_SUCCESS;
            case SQL_ATTR_LOGIN_TIMEOUT:
                c.loginTimeout = static_cast<SQLUINTEGER>(n);
                return SQL_SUCCESS;
            case SQL_ATTR_CONNECTION_TIMEOUT:
                c.connectionTimeout = static_cast<SQLUINTEGER>(n);
                return SQL_SUCCESS;
            case SQL_ATTR_CURRENT_CATALOG:
                // A null value arrives as no text and clears the catalog to "".
                c.currentCatalog = text.value_or("");
                return SQL_SUCCESS;
            case SQL_ATTR_ASYNC_ENABLE:
                if (n != SQL_ASYNC_ENABLE_OFF) throw OdbcError("HYC00", "asynchronous execution is not supported");
                return SQL_SUCCESS;
            case SQL_ATTR_METADATA_ID:
                if (n != SQL_FALSE) throw OdbcError("HYC00", "catalog arguments are always patterns or names, never identifiers");
                return SQL_SUCCESS;
            // These are accepted and dropped; getConnectAttr does not report them and answers
            // HY092.
            case SQL_ATTR_PACKET_SIZE:
            case SQL_ATTR_QUIET_MODE:
            case SQL_ATTR_ODBC_CURSORS:
            case SQL_ATTR_ANSI_APP:  // the driver manager's note; text is UTF-8 or UTF-16 either way
                return SQL_SUCCESS;
            default:
                throw OdbcError("HY092", "connection attribute " + std::to_string(attribute) + " is not known");
        }
    });
}

SQLRETURN getConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, const TextTarget& out,
                         SQLINTEGER* length) {
    return onConnection(handle, [&](Connection& c) -> SQLRETURN {
        switch (attribute) {
            case SQL_ATTR_AUTOCOMMIT:
                // Integer answers go through putInteger as 32-bit values and leave length unset;
                // only the current catalog reports a length.
                putInteger(value, c.autocommit() ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
                return SQL_SUCCESS;
            case SQL_ATTR_ACCESS_MODE:
                putInteger(value, c.readOnly() ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE);
                return SQL_SUCCESS;
            case SQL_ATTR_TXN_ISOLATION:
                putInteger(value, SQL_TXN_READ_COMMITTED);
                return SQL_SUCCESS;
            case SQL_ATTR_LOGIN_TIMEOUT:
                putInteger(value, c.loginTimeout);
                return SQL_SUCCESS;
            case SQL_ATTR_CONNECTION_TIMEOUT:
                putInteger(value, c.connectionTimeout);
                return SQL_SUCCESS;
            case SQL_ATTR_CONNECTION_DEAD:
                putInteger(value, c.connected() ? SQL_CD_FALSE : SQL_CD_TRUE);
                return SQL_SUCCESS;
            case SQL_ATTR_AUTO_IPD:
            case SQL_ATTR_METADATA_ID:
                putInteger(value, SQL_FALSE);
                return SQL_SUCCESS;
            case SQL_ATTR_ASYNC_ENABLE:
                // Unlike its neighbours this is written at the full width of SQLULEN.
                put(value, SQL_ASYNC_ENABLE_OFF);
                return SQL_SUCCESS;
            case SQL_ATTR_CURRENT_CATALOG: {
                TextTarget target = out;
                // The target's buffer is set to value, so the catalog text lands where the caller
                // pointed, with the target's width and capacity.
                target.buffer = value;
                return textResult(c.diag, copyText(c.currentCatalog, target, length));
            }
            default:
                throw OdbcError("HY092", "connection attribute " + std::to_string(attribute) + " is not known");
        }
    });
}

SQLRETURN getInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value, const TextTarget& out, SQLSMALLINT* length) {
    return onConnection(handle, [&](Connection& c) -> SQLRETURN {
        // infoValue gives nullopt for a type it does not know, which becomes HY096.
        const std::optional<InfoValue> info = infoValue(type, c);
        if (!info) throw OdbcError("HY096", "information type " + std::to_string(type) + " is not known");
        switch (info->kind) {
            case InfoValue::Kind::Text: {
                TextTarget target = out;
                target.buffer = value;
                return textResult(c.diag, copyText(info->text, target, length));
            }
            case InfoValue::Kind::Short:
                // Numeric answers are copied at their own width, 16-bit or 32-bit, and length
                // reports that width in bytes.
                if (value) std::memcpy(value, &info->shortValue, sizeof info->shortValue);
                if (length) *length = sizeof info->shortValue;
                return SQL_SUCCESS;
            case InfoValue::Kind::Integer:
                if (value) std::memcpy(value, &info->integerValue, sizeof info->integerValue);
                if (length) *length = sizeof info->integerValue;
                return SQL_SUCCESS;
        }
        // Reached only if kind holds none of the three listed values.
        return SQL_SUCCESS;
    });
}

SQLRETURN getFunctions(SQLHDBC handle, SQLUSMALLINT function, SQLUSMALLINT* supported) {
    return onConnection(handle, [&](Connection&) -> SQLRETURN {
        // A null output pointer is accepted and nothing is written.
        if (!supported) return SQL_SUCCESS;
        if (function == SQL_API_ODBC3_ALL_FUNCTIONS) {
            // The ODBC 3 form is a bitmap of SQL_API_ODBC3_ALL_FUNCTIONS_SIZE 16-bit words:
            // function f sets bit f & 0xF of word f >> 4, so f = 37 sets bit 5 of word 2.
            std::memset(supported, 0, sizeof(SQLUSMALLINT) * SQL_API_ODBC3_ALL_FUNCTIONS_SIZE);
            for (SQLUSMALLINT f = 0; f < SQL_API_ODBC3_ALL_FUNCTIONS_SIZE * 16; ++f)
                if (implementsFunction(f)) supported[f >> 4] |= static_cast<SQLUSMALLINT>(1 << (f & 0xF));
        } else if (function == SQL_API_ALL_FUNCTIONS) {
            // The older form fills 100 entries, one SQL_TRUE or SQL_FALSE per function number from
            // 0 to 99.
            for (SQLUSMALLINT f = 0; f < 100; ++f) supported[f] = implementsFunction(f) ? SQL_TRUE : SQL_FALSE;
        } else {
            *supported = implementsFunction(function) ? SQL_TRUE : SQL_FALSE;
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN endTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
    if (!handle) return SQL_INVALID_HANDLE;
    // A completion other than commit or rollback fails with no record, since this check comes
    // before any handle's diagnostics are touched.
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) return SQL_ERROR;
    if (handleType == SQL_HANDLE_ENV) {
        auto* env = static_cast<Environment*>(handle);
        SQLRETURN result = SQL_SUCCESS;
        std::lock_guard<std::mutex> lock(env->mutex);
        // Each connection is ended even after one fails; any failure makes the whole call
        // SQL_ERROR, and the records stay on the connection that failed, not on the environment.
        for (Connection* c : env->connections)
            if (endTran(SQL_HANDLE_DBC, c, completion) == SQL_ERROR) result = SQL_ERROR;
        return result;
    }
    // Only environments and connections end transactions; a statement handle gets SQL_ERROR with
    // no record.
    if (handleType != SQL_HANDLE_DBC) return SQL_ERROR;
    return onConnection(handle, [&](Connection& c) {
        c.endTransaction(completion == SQL_COMMIT);
        return SQL_SUCCESS;
    });
}

SQLRETURN nativeSql(SQLHDBC handle, const std::string& in, const TextTarget& out, SQLINTEGER* length) {
    return onConnection(handle, [&](Connection& c) {
        // The application gets back the text with escape sequences translated by translateEscapes.
        return textResult(c.diag, copyText(translateEscapes(in), out, length));
    });
}

SQLRETURN prepare(SQLHSTMT handle, const std::string& sql) {
    return onStatement(handle, [&](Statement& s) {
        s.prepare(sql);
        return SQL_SUCCESS;
    });
}

SQLRETURN execute(SQLHSTMT handle) {
    // The return code is the statement's own, so codes other than success and error pass through
    // guarded as they are.
    return onStatement(handle, [&](Statement& s) { return s.execute(); });
}

SQLRETURN execDirect(SQLHSTMT handle, const std::string& sql) {
    return onStatement(handle, [&](Statement& s) { return s.execDirect(sql); });
}

SQLRETURN numParams(SQLHSTMT handle, SQLSMALLINT* count) {
    return onStatement(handle, [&](Statement& s) {
        // The count is narrowed to SQLSMALLINT for the caller.
        if (count) *count = static_cast<SQLSMALLINT>(s.parameterCount());
        return SQL_SUCCESS;
    });
}

SQLRETURN describeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                        SQLSMALLINT* nullable) {
    return onStatement(handle, [&](Statement& s) {
        // Parameters count from 1: with two markers, 0 and 3 both give 07009.
        if (number == 0 || number > s.parameterCount())
            throw OdbcError("07009", "the statement has no parameter " + std::to_string(number));
        // A marker takes its type from the value bound to it: described as text.
        if (type) *type = SQL_WVARCHAR;
        // Every marker is described the same way: nullable text of up to 255 characters.
        if (size) *size = 255;
        if (digits) *digits = 0;
        if (nullable) *nullable = SQL_NULLABLE;
        return SQL_SUCCESS;
    });
}

SQLRETURN bindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io, SQLSMALLINT cType, SQLSMALLINT sqlType,
                        SQLULEN size, SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
    return onStatement(handle, [&](Statement& s) {
        // Number 0 would be a bookmark parameter, which is not kept.
        if (number == 0) throw OdbcError("07009", "parameters are numbered from 1");
        // Binding is keyed by number and replaces any earlier binding of that number. No check
        // against parameterCount is made, so parameters can be bound before SQLPrepare; only
        // pointers are stored, so value and indicator must stay valid until the statement reads
        // them.
        BoundParameter& p = s.boundParameters[number];
        p = BoundParameter{io, cType, sqlType, size, digits, value, bufferLength, indicator};
        return SQL_SUCCESS;
    });
}

SQLRETURN paramData(SQLHSTMT handle, SQLPOINTER* token) {
    return onStatement(handle, [&](Statement& s) { return s.paramData(token); });
}

SQLRETURN putData(SQLHSTMT handle, SQLPOINTER data, SQLLEN length) {
    return onStatement(handle, [&](Statement& s) {
        s.putData(data, length);
        return SQL_SUCCESS;
    });
}

SQLRETURN rowCount(SQLHSTMT handle, SQLLEN* count) {
    return onStatement(handle, [&](Statement& s) {
        // While a result set is open the count is -1; otherwise it is the statement's count of
        // affected rows.
        if (count) *count = s.hasResult() ? -1 : s.rowCount();
        return SQL_SUCCESS;
    });
}

SQLRETURN moreResults(SQLHSTMT handle) {
    return onStatement(handle, [&](Statement& s) { return s.moreResults(); });
}

SQLRETURN cancel(SQLHSTMT handle) {
    return onStatement(handle, [&](Statement& s) {
        s.cancel();
        return SQL_SUCCESS;
    });
}

SQLRETURN numResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    return onStatement(handle, [&](Statement& s) {
        if (count) *count = static_cast<SQLSMALLINT>(s.columns().size());
        return SQL_SUCCESS;
    });
}

namespace {

const ResultColumn& columnOf(Statement& s, SQLUSMALLINT column) {
    const auto& columns = s.columns();
    // Columns count from 1: for a result of 3 columns, column 4 gives 07009 and a message naming
    // the 3; column 0 always fails, bookmarks being unsupported.
    if (column == 0 || column > columns.size())
        throw OdbcError("07009", "column " + std::to_string(column) + " does not exist: the result has " +
                                     std::to_string(columns.size()) + " columns");
    return columns[column - 1];
}

}  // namespace

SQLRETURN describeCol(SQLHSTMT handle, SQLUSMALLINT column, const TextTarget& name, SQLSMALLINT* nameLength,
                      SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits, SQLSMALLINT* nullable) {
    return onStatement(handle, [&](Statement& s) {
        const ResultColumn& c = columnOf(s, column);
        // The numeric outputs are written before the name is copied, so a cut name still leaves
        // them filled and returns SQL_SUCCESS_WITH_INFO.
        if (type) *type = c.type.sqlType;
        if (size) *size = c.type.columnSize;
        if (digits) *digits = c.type.decimalDigits;
        if (nullable) *nullable = c.nullable;
        return textResult(s.diag, copyText(c.name, name, nameLength));
    });
}

SQLRETURN colAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field, const TextTarget& out,
                       SQLSMALLINT* length, SQLLEN* number) {
    return onStatement(handle, [&](Statement& s) -> SQLRETURN {
        // The column count is answered before the column is checked, so here the column number is
        // not used and may be 0.
        if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
            if (number) *number = static_cast<SQLLEN>(s.columns().size());
            return SQL_SUCCESS;
        }
        const ResultColumn& c = columnOf(s, column);
        auto giveText = [&](const std::string& value) { return textResult(s.diag, copyText(value, out, length)); };
        auto giveNumber = [&](SQLLEN value) {
            if (number) *number = value;
            return SQL_SUCCESS;
        };
        const SqlTypeInfo& t = c.type;
        // The three datetime types share the verbose type SQL_DATETIME and the '#' literal affix
        // below.
        const bool datetime = t.sqlType == SQL_TYPE_TIMESTAMP || t.sqlType == SQL_TYPE_DATE || t.sqlType == SQL_TYPE_TIME;
        switch (field) {
            case SQL_DESC_NAME:
            case SQL_COLUMN_NAME:
            case SQL_DESC_LABEL:
                return giveText(c.name);
            case SQL_DESC_BASE_COLUMN_NAME:
                return giveText(c.baseColumn);
            case SQL_DESC_BASE_TABLE_NAME:
            case SQL_DESC_TABLE_NAME:
                return giveText(c.baseTable);
            case SQL_DESC_CATALOG_NAME:
            case SQL_DESC_SCHEMA_NAME:
                return giveText("");
            case SQL_DESC_TYPE_NAME:
            case SQL_DESC_LOCAL_TYPE_NAME:
                return giveText(t.typeName);
            case SQL_DESC_LITERAL_PREFIX:
            case SQL_DESC_LITERAL_SUFFIX: {
                std::string affix;
                // Text types take a quote on both sides and datetimes '#' on both sides; binary
                // types get "0x" as prefix and an empty suffix. A date column thus answers "#" to
                // both fields.
                if (t.sqlType == SQL_WVARCHAR || t.sqlType == SQL_WCHAR || t.sqlType == SQL_WLONGVARCHAR ||
                    t.sqlType == SQL_VARCHAR)
                    affix = "'";
                else if (datetime)
                    affix = "#";
                else if (field == SQL_DESC_LITERAL_PREFIX &&
                         (t.sqlType == SQL_VARBINARY || t.sqlType == SQL_BINARY || t.sqlType == SQL_LONGVARBINARY))
                    affix = "0x";
                return giveText(affix);
            }
            case SQL_DESC_CONCISE_TYPE:  // also SQL_COLUMN_TYPE
                return giveNumber(t.sqlType);
            case SQL_DESC_TYPE:
                // The verbose type is SQL_DATETIME for all three datetime types;
                // SQL_DESC_DATETIME_INTERVAL_CODE below then tells which one.
                return giveNumber(datetime ? SQL_DATETIME : t.sqlType);
            case SQL_DESC_DATETIME_INTERVAL_CODE:
                return giveNumber(t.sqlType == SQL_TYPE_TIMESTAMP ? SQL_CODE_TIMESTAMP
                                  : t.sqlType == SQL_TYPE_DATE    ? SQL_CODE_DATE
                                  : t.sqlType == SQL_TYPE_TIME    ? SQL_CODE_TIME
                                                                  : 0);
            case SQL_DESC_LENGTH:
            case SQL_COLUMN_LENGTH:
                // The ODBC 3 length is the column size, while the ODBC 2 SQL_COLUMN_LENGTH is the
                // size in bytes.
                return giveNumber(static_cast<SQLLEN>(field == SQL_COLUMN_LENGTH ? t.octetLength
                                                                                : static_cast<SQLLEN>(t.columnSize)));
            case SQL_DESC_OCTET_LENGTH:
                return giveNumber(t.octetLength);
            case SQL_DESC_PRECISION:
            case SQL_COLUMN_PRECISION:
                // Precision is given only for numeric types (radix not 0) and datetimes; other
                // types answer 0.
                return giveNumber(t.radix || datetime ? static_cast<SQLLEN>(t.columnSize) : 0);
            case SQL_DESC_SCALE:
            case SQL_COLUMN_SCALE:
                return giveNumber(t.decimalDigits);
            case SQL_DESC_DISPLAY_SIZE:
                return giveNumber(t.displaySize);
            case SQL_DESC_NULLABLE:
            case SQL_COLUMN_NULLABLE:
                return giveNumber(c.nullable);
            case SQL_DESC_UNSIGNED:
                // A type with no radix, such as text, is reported as unsigned.
                return giveNumber(t.radix ? (t.isUnsigned ? SQL_TRUE : SQL_FALSE) : SQL_TRUE);
            case SQL_DESC_AUTO_UNIQUE_VALUE:
                return giveNumber(c.autoIncrement ? SQL_TRUE : SQL_FALSE);
            case SQL_DESC_UPDATABLE:
                // An updatable column is reported as unknown rather than as writable, read-only
                // columns as read-only.
                return giveNumber(c.updatable ? SQL_ATTR_READWRITE_UNKNOWN : SQL_ATTR_READONLY);
            case SQL_DESC_CASE_SENSITIVE:
                return giveNumber(SQL_FALSE);
            case SQL_DESC_SEARCHABLE:
                return giveNumber(t.searchable);
            case SQL_DESC_FIXED_PREC_SCALE:
                return giveNumber(t.fixedPrecisionScale ? SQL_TRUE : SQL_FALSE);
            case SQL_DESC_NUM_PREC_RADIX:
                return giveNumber(t.radix);
            case SQL_DESC_UNNAMED:
                return giveNumber(c.name.empty() ? SQL_UNNAMED : SQL_NAMED);
            default:
                // An unknown field fails with HY091 after the column was checked, so a bad column
                // number is reported first.
                throw OdbcError("HY091", "column attribute " + std::to_string(field) + " is not known");
        }
    });
}

SQLRETURN bindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                  SQLLEN* indicator) {
    return onStatement(handle, [&](Statement& s) {
        if (column == 0) throw OdbcError("07009", "bookmarks are not supported: column 0 cannot be bound");
        // Null target and null indicator together unbind the column, even if it was never bound.
        if (!target && !indicator) {
            s.boundColumns.erase(column);
            return SQL_SUCCESS;
        }
        if (bufferLength < 0) throw OdbcError("HY090", "a negative buffer length");
        // Keyed by column number, replacing any earlier binding; no check against the result's
        // columns is made, so columns may be bound before execution.
        s.boundColumns[column] = BoundColumn{cType, target, bufferLength, indicator};
        return SQL_SUCCESS;
    });
}

SQLRETURN fetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN offset) {
    return onStatement(handle, [&](Statement& s) { return s.fetch(orientation, offset); });
}

SQLRETURN getData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER target, SQLLEN bufferLength,
                  SQLLEN* indicator) {
    return onStatement(handle, [&](Statement& s) { return s.getData(column, cType, target, bufferLength, indicator); });
}

SQLRETURN closeCursor(SQLHSTMT handle) {
    return onStatement(handle, [&](Statement& s) {
        // Closing with no open cursor is an error here, while SQLFreeStmt with SQL_CLOSE below
        // closes without this check.
        if (!s.hasResult()) throw OdbcError("24000", "the statement has no open cursor");
        s.closeCursor();
        return SQL_SUCCESS;
    });
}

SQLRETURN freeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    // SQL_DROP is handled before onStatement, since the lock and diagnostics live on the statement
    // being deleted.
    if (option == SQL_DROP) return freeHandle(SQL_HANDLE_STMT, handle);
    return onStatement(handle, [&](Statement& s) {
        switch (option) {
            case SQL_CLOSE:
                s.closeCursor();
                break;
            case SQL_UNBIND:
                s.boundColumns.clear();
                break;
            case SQL_RESET_PARAMS:
                s.boundParameters.clear();
                break;
            default:
                throw OdbcError("HY092", "SQLFreeStmt option " + std::to_string(option) + " is not known");
        }
        return SQL_SUCCESS;
    });
}

SQLRETURN setStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value) {
    return onStatement(handle, [&](Statement& s) -> SQLRETURN {
        const SQLULEN n = asNumber(value);
        // A value the driver cannot honour is replaced by the nearest it offers, with a 01S02
        // record that makes guarded return SQL_SUCCESS_WITH_INFO.
        auto changed = [&](const char* what) { s.diag.add("01S02", what); };
        switch (attribute) {
            case SQL_ATTR_CURSOR_TYPE:
                // Keyset-driven and dynamic requests become static: asking for
                // SQL_CURSOR_KEYSET_DRIVEN stores SQL_CURSOR_STATIC and warns.
                s.cursorType = n == SQL_CURSOR_FORWARD_ONLY ? SQL_CURSOR_FORWARD_ONLY : SQL_CURSOR_STATIC;
                if (n != SQL_CURSOR_FORWARD_ONLY && n != SQL_CURSOR_STATIC) changed("the cursor is static");
                return SQL_SUCCESS;
            case SQL_ATTR_CURSOR_SCROLLABLE:
                // Scrollability is kept in the cursor type: scrollable means static, anything else
                // forward-only.
                s.cursorType = n == SQL_SCROLLABLE ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
                return SQL_SUCCESS;
            case SQL_ATTR_CURSOR_SENSITIVITY:
                // Sensitivity is not stored; getStmtAttr derives it from the cursor type.
                if (n == SQL_SENSITIVE) changed("cursors do not see changes made after they opened");
                return SQL_SUCCESS;
            case SQL_ATTR_CONCURRENCY:
                if (n != SQL_CONCUR_READ_ONLY) changed("cursors are read-only: change rows with UPDATE and DELETE");
                return SQL_SUCCESS;
            case SQL_ATTR_ROW_ARRAY_SIZE:
            case SQL_ROWSET_SIZE:
                // A size of 0 is refused with HY024; any other value is stored unchecked.
                if (n == 0) throw OdbcError("HY024", "the row array size must be at least 1");
                s.rowArraySize = n;
                return SQL_SUCCESS;
            case SQL_ATTR_ROW_BIND_TYPE:
                s.rowBindType = n;
                return SQL_SUCCESS;
            case SQL_ATTR_ROW_BIND_OFFSET_PTR:
                // The driver keeps these pointers, not what they point to, so the caller's memory
                // must outlive the fetches and executions that use it.
                s.rowBindOffset = static_cast<SQLULEN*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_ROW_STATUS_PTR:
                s.rowStatus = static_cast<SQLUSMALLINT*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_ROWS_FETCHED_PTR:
                s.rowsFetched = static_cast<SQLULEN*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_PARAMSET_SIZE:
                if (n == 0) throw OdbcError("HY024", "the parameter set size must be at least 1");
                s.paramsetSize = n;
                return SQL_SUCCESS;
            case SQL_ATTR_PARAM_BIND_TYPE:
                s.paramBindType = n;
                return SQL_SUCCESS;
            case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
                s.paramBindOffset = static_cast<SQLULEN*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_PARAM_STATUS_PTR:
                s.paramStatus = static_cast<SQLUSMALLINT*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_PARAMS_PROCESSED_PTR:
                s.paramsProcessed = static_cast<SQLULEN*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_PARAM_OPERATION_PTR:
                s.paramOperation = static_cast<SQLUSMALLINT*>(value);
                return SQL_SUCCESS;
            case SQL_ATTR_MAX_ROWS:
                s.maxRows = n;
                return SQL_SUCCESS;
            case SQL_ATTR_MAX_LENGTH:
                s.maxLength = n;
                return SQL_SUCCESS;
            case SQL_ATTR_QUERY_TIMEOUT:
                s.queryTimeout = n;
                return SQL_SUCCESS;
            case SQL_ATTR_RETRIEVE_DATA:
                s.retrieveData = n;
                return SQL_SUCCESS;
            case SQL_ATTR_NOSCAN:
                s.noScan = n;
                return SQL_SUCCESS;
            case SQL_ATTR_KEYSET_SIZE:
                s.keysetSize = n;
                return SQL_SUCCESS;
            case SQL_ATTR_USE_BOOKMARKS:
                if (n != SQL_UB_OFF) throw OdbcError("HYC00", "bookmarks are not supported");
                return SQL_SUCCESS;
            case SQL_ATTR_ASYNC_ENABLE:
                if (n != SQL_ASYNC_ENABLE_OFF) throw OdbcError("HYC00", "asynchronous execution is not supported");
                return SQL_SUCCESS;
            case SQL_ATTR_METADATA_ID:
                if (n != SQL_FALSE) throw OdbcError("HYC00", "catalog arguments are always patterns or names");
                return SQL_SUCCESS;
            case SQL_ATTR_ENABLE_AUTO_IPD:
            case SQL_ATTR_SIMULATE_CURSOR:
                return SQL_SUCCESS;
            case SQL_ATTR_APP_ROW_DESC:
            case SQL_ATTR_APP_PARAM_DESC:
                // Only null or the statement's own descriptors, as getStmtAttr returns them, are
                // accepted; any other descriptor gives HYC00.
                if (value == nullptr || value == &s.appRowDesc || value == &s.appParamDesc) return SQL_SUCCESS;
                throw OdbcError("HYC00", "explicit descriptors are not supported");
            default:
                throw OdbcError("HY092", "statement attribute " + std::to_string(attribute) + " is not known");
        }
    });
}

SQLRETURN getStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
    return onStatement(handle, [&](Statement& s) -> SQLRETURN {
        // Pointer answers write a whole pointer and numbers a whole SQLULEN; both report the width
        // written through length.
        auto pointer = [&](void* p) {
            if (value) std::memcpy(value, &p, sizeof p);
            if (length) *length = sizeof p;
            return SQL_SUCCESS;
        };
        auto number = [&](SQLULEN v) {
            put(value, v);
            if (length) *length = sizeof v;
            return SQL_SUCCESS;
        };
        switch (attribute) {
            case SQL_ATTR_APP_ROW_DESC:
                return pointer(&s.appRowDesc);
            case SQL_ATTR_APP_PARAM_DESC:
                return pointer(&s.appParamDesc);
            case SQL_ATTR_IMP_ROW_DESC:
                return pointer(&s.impRowDesc);
            case SQL_ATTR_IMP_PARAM_DESC:
                return pointer(&s.impParamDesc);
            case SQL_ATTR_CURSOR_TYPE:
                return number(s.cursorType);
            case SQL_ATTR_CURSOR_SCROLLABLE:
                // Scrollability and sensitivity are derived from the cursor type: a static cursor
                // is scrollable and insensitive, a forward-only one non-scrollable with
                // unspecified sensitivity.
                return number(s.cursorType == SQL_CURSOR_FORWARD_ONLY ? SQL_NONSCROLLABLE : SQL_SCROLLABLE);
            case SQL_ATTR_CURSOR_SENSITIVITY:
                return number(s.cursorType == SQL_CURSOR_STATIC ? SQL_INSENSITIVE : SQL_UNSPECIFIED);
            case SQL_ATTR_CONCURRENCY:
                return number(SQL_CONCUR_READ_ONLY);
            case SQL_ATTR_ROW_ARRAY_SIZE:
            case SQL_ROWSET_SIZE:
                return number(s.rowArraySize);
            case SQL_ATTR_ROW_BIND_TYPE:
                return number(s.rowBindType);
            case SQL_ATTR_ROW_BIND_OFFSET_PTR:
                return pointer(s.rowBindOffset);
            case SQL_ATTR_ROW_STATUS_PTR:
                return pointer(s.rowStatus);
            case SQL_ATTR_ROWS_FETCHED_PTR:
                return pointer(s.rowsFetched);
            case SQL_ATTR_PARAMSET_SIZE:
                return number(s.paramsetSize);
            case SQL_ATTR_PARAM_BIND_TYPE:
                return number(s.paramBindType);
            case SQL_ATTR_PARAM_BIND_OFFSET_PTR:
                return pointer(s.paramBindOffset);
            case SQL_ATTR_PARAM_STATUS_PTR:
                return pointer(s.paramStatus);
            case SQL_ATTR_PARAMS_PROCESSED_PTR:
                return pointer(s.paramsProcessed);
            case SQL_ATTR_PARAM_OPERATION_PTR:
                return pointer(s.paramOperation);
            case SQL_ATTR_MAX_ROWS:
                return number(s.maxRows);
            case SQL_ATTR_MAX_LENGTH:
                return number(s.maxLength);
            case SQL_ATTR_QUERY_TIMEOUT:
                return number(s.queryTimeout);
            case SQL_ATTR_RETRIEVE_DATA:
                return number(s.retrieveData);
            case SQL_ATTR_NOSCAN:
                return number(s.noScan);
            case SQL_ATTR_KEYSET_SIZE:
                return number(s.keysetSize);
            case SQL_ATTR_USE_BOOKMARKS:
                return number(SQL_UB_OFF);
            case SQL_ATTR_ASYNC_ENABLE:
                return number(SQL_ASYNC_ENABLE_OFF);
            case SQL_ATTR_METADATA_ID:
            case SQL_ATTR_ENABLE_AUTO_IPD:
                return number(SQL_FALSE);
            case SQL_ATTR_SIMULATE_CURSOR:
                return number(SQL_SC_NON_UNIQUE);
            case SQL_ATTR_ROW_NUMBER:
                // The row number is always reported as 0.
                return number(0);
            default:
                throw OdbcError("HY092", "statement attribute " + std::to_string(attribute) + " is not known");
        }
    });
}

SQLRETURN setCursorName(SQLHSTMT handle, const std::string& name) {
    return onStatement(handle, [&](Statement& s) {
        // The name is stored as given, with no check of its length or whether another statement
        // uses it.
        s.cursorName = name;
        return SQL_SUCCESS;
    });
}

SQLRETURN getCursorName(SQLHSTMT handle, const TextTarget& out, SQLSMALLINT* length) {
    return onStatement(handle, [&](Statement& s) {
        // A name is made only when none is set and is then kept, so later calls return the same
        // one.
        if (s.cursorName.empty()) {
            char name[32];
            // The name is built from the statement's address; snprintf cuts it to fit the 32-byte
            // buffer with its terminator.
            std::snprintf(name, sizeof name, "SQL_CUR%p", static_cast<void*>(&s));
            s.cursorName = name;
        }
        return textResult(s.diag, copyText(s.cursorName, out, length));
    });
}

SQLRETURN tables(SQLHSTMT handle, const OptionalName& catalog, const OptionalName& schema, const OptionalName& table,
                 const OptionalName& types) {
    // Each catalog name arrives as given, nullopt where the application passed null.
    return answer(handle, [&](jet::Database& db) { return listTables(db, catalog, schema, table, types); });
}

SQLRETURN columns(SQLHSTMT handle, const OptionalName&, const OptionalName&, const OptionalName& table,
                  const OptionalName& column) {
    // The catalog and schema arguments are not used.
    return answer(handle, [&](jet::Database& db) { return listColumns(db, table, column); });
}

SQLRETURN statistics(SQLHSTMT handle, const OptionalName& table, SQLUSMALLINT unique) {
    return answer(handle, [&](jet::Database& db) {
        // The unique flag is true only for SQL_INDEX_UNIQUE; any other value lists all indexes.
        return listStatistics(db, required(table, "table"), unique == SQL_INDEX_UNIQUE);
    });
}

SQLRETURN primaryKeys(SQLHSTMT handle, const OptionalName& table) {
    return answer(handle, [&](jet::Database& db) { return listPrimaryKeys(db, required(table, "table")); });
}

SQLRETURN foreignKeys(SQLHSTMT handle, const OptionalName& primaryTable, const OptionalName& foreignTable) {
    return answer(handle, [&](jet::Database& db) {
        // At least one of the two tables must be named; either may be missing alone.
        if ((!primaryTable || primaryTable->empty()) && (!foreignTable || foreignTable->empty()))
            throw OdbcError("HY009", "SQLForeignKeys needs the primary or the foreign table's name");
        return listForeignKeys(db, primaryTable, foreignTable);
    });
}

SQLRETURN specialColumns(SQLHSTMT handle, SQLUSMALLINT identifierType, const OptionalName& table) {
    return answer(handle,
                  [&](jet::Database& db) { return listSpecialColumns(db, identifierType, required(table, "table")); });
}

SQLRETURN procedures(SQLHSTMT handle, const OptionalName& procedure) {
    return answer(handle, [&](jet::Database& db) { return listProcedures(db, procedure); });
}

SQLRETURN procedureColumns(SQLHSTMT handle, const OptionalName& procedure, const OptionalName& column) {
    return answer(handle, [&](jet::Database& db) { return listProcedureColumns(db, procedure, column); });
}

SQLRETURN getTypeInfo(SQLHSTMT handle, SQLSMALLINT dataType) {
    return onStatement(handle, [&](Statement& s) {
        // Type information needs no database, so this uses onStatement directly and takes no read
        // scope.
        s.setResult(listTypes(dataType));
        return SQL_SUCCESS;
    });
}

SQLRETURN getDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, const TextTarget& state,
                     SQLINTEGER* native, const TextTarget& message, SQLSMALLINT* messageLength) {
    // Runs outside guarded so reading records never clears them; for each record a failure here
    // returns a code without adding a record.
    Diagnostics* diag = diagnosticsOf(handleType, handle);
    if (!diag) return SQL_INVALID_HANDLE;
    std::recursive_mutex* mutex = lockOf(handleType, handle);
    std::unique_lock<std::recursive_mutex> lock;
    // Connection and statement records are read under the connection's lock; environment records
    // are read without one.
    if (mutex) lock = std::unique_lock<std::recursive_mutex>(*mutex);
    // Records count from 1: 0 or less gives SQL_ERROR, one past the last gives SQL_NO_DATA.
    if (record <= 0) return SQL_ERROR;
    if (static_cast<size_t>(record) > diag->records().size()) return SQL_NO_DATA;
    const DiagRecord& r = diag->records()[static_cast<size_t>(record - 1)];
    TextTarget stateTarget = state;
    // The state always gets room for six units, five characters and a terminator, whatever
    // capacity the entry point passed.
    stateTarget.capacity = 6;
    copyText(r.state, stateTarget, static_cast<SQLSMALLINT*>(nullptr));
    if (native) *native = r.native;
    // A cut message returns SQL_SUCCESS_WITH_INFO without adding a record, which would change the
    // list being read.
    return copyText(r.message, message, messageLength) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

SQLRETURN getDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                       SQLPOINTER value, const TextTarget& out, SQLSMALLINT* length) {
    Diagnostics* diag = diagnosticsOf(handleType, handle);
    if (!diag) return SQL_INVALID_HANDLE;
    std::recursive_mutex* mutex = lockOf(handleType, handle);
    std::unique_lock<std::recursive_mutex> lock;
    if (mutex) lock = std::unique_lock<std::recursive_mutex>(*mutex);
    TextTarget target = out;
    target.buffer = value;
    // Text answers go through copyText into value; a cut gives SQL_SUCCESS_WITH_INFO with no
    // record.
    auto giveText = [&](const std::string& s) { return copyText(s, target, length) ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO; };
    // Numeric fields are written at their own width, 32-bit for integers and SQLLEN for counts,
    // and leave length unset.
    auto giveInteger = [&](SQLINTEGER v) {
        if (value) std::memcpy(value, &v, sizeof v);
        return SQL_SUCCESS;
    };
    auto giveLength = [&](SQLLEN v) {
        if (value) std::memcpy(value, &v, sizeof v);
        return SQL_SUCCESS;
    };
    // Header fields.
    switch (field) {
        // Header fields are answered whatever record number is passed.
        case SQL_DIAG_NUMBER:
            return giveInteger(static_cast<SQLINTEGER>(diag->records().size()));
        case SQL_DIAG_ROW_COUNT:
            return giveLength(diag->rowCount());
        case SQL_DIAG_CURSOR_ROW_COUNT:
            return giveLength(0);
        case SQL_DIAG_DYNAMIC_FUNCTION:
            return giveText("");
        case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
            return giveInteger(SQL_DIAG_UNKNOWN_STATEMENT);
        default:
            break;
    }
    // Record fields need a record that exists: 0 or less gives SQL_ERROR, beyond the count
    // SQL_NO_DATA.
    if (record <= 0) return SQL_ERROR;
    if (static_cast<size_t>(record) > diag->records().size()) return SQL_NO_DATA;
    const DiagRecord& r = diag->records()[static_cast<size_t>(record - 1)];
    // ODBC-defined states are IM and HY classes plus the listed ones: 42S02 has class origin ISO
    // 9075 but subclass origin ODBC 3.0, while 23000 is ISO 9075 for both.
    const bool odbcState = r.state.rfind("IM", 0) == 0 || r.state.rfind("HY", 0) == 0 || r.state == "01S02" ||
                           r.state == "01S07" || r.state == "07009" || r.state == "42S02" || r.state == "42S22" ||
                           r.state == "42S01";
    switch (field) {
        case SQL_DIAG_SQLSTATE:
            return giveText(r.state);
        case SQL_DIAG_NATIVE:
            return giveInteger(r.native);
        case SQL_DIAG_MESSAGE_TEXT:
            return giveText(r.message);
        case SQL_DIAG_CLASS_ORIGIN:
            return giveText(r.state.rfind("IM", 0) == 0 || r.state.rfind("HY", 0) == 0 ? "ODBC 3.0" : "ISO 9075");
        case SQL_DIAG_SUBCLASS_ORIGIN:
            return giveText(odbcState ? "ODBC 3.0" : "ISO 9075");
        case SQL_DIAG_CONNECTION_NAME:
        case SQL_DIAG_SERVER_NAME:
            return giveText("");
        case SQL_DIAG_COLUMN_NUMBER:
            return giveInteger(SQL_COLUMN_NUMBER_UNKNOWN);
        case SQL_DIAG_ROW_NUMBER:
            return giveLength(SQL_ROW_NUMBER_UNKNOWN);
        // An unknown record field gives SQL_ERROR without adding a record.
        default:
            return SQL_ERROR;
    }
}

}  // namespace odbc::calls
