/*
 * Opens an Access file for one ODBC connection and keeps its session and transactions. connect
 * parses the connection string and, when a DSN is named, first takes DBQ, DefaultDir, ReadOnly,
 * Exclusive and PWD from that DSN's odbc.ini section, then lets the string's own values override
 * them. It then resolves a relative path against DefaultDir, and open creates the session and maps
 * any failure to a SQLSTATE. session_ is the shared state: null means not connected, and session,
 * disconnect and beforeStatement check it first. With autocommit off, beforeStatement starts a
 * transaction on a writable connection; endTransaction, or turning autocommit back on, ends it.
 */
#include <odbcinst.h>

#include <filesystem>

#include "jet/JetError.h"
#include "odbc/ConnectionString.h"
#include "odbc/Handles.h"

namespace odbc {

namespace {

// A value of the DSN's section in odbc.ini (user's, then the system's).
std::optional<std::string> dsnValue(const std::string& dsn, const char* key) {
    char buffer[4096];
    // The default is a one-byte marker, so a missing key can be told apart from a key that is
    // present but empty; n is the count of characters copied.
    const int n = SQLGetPrivateProfileString(dsn.c_str(), key, "\x01", buffer, sizeof buffer, "odbc.ini");
    // A count of zero or less, or a result that is only the marker, means the section or key is
    // absent.
    if (n <= 0 || (n == 1 && buffer[0] == '\x01')) return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

jetsql::JetSqlSession& Connection::session() {
    if (!session_) throw OdbcError("08003", "the connection is not open");
    return *session_;
}

// Fails with 08002 on an open connection; returns the completed string, which never carries the
// password.
std::string Connection::connect(const std::string& connectionString) {
    if (session_) throw OdbcError("08002", "the connection is already open");
    ConnectionString given = ConnectionString::parse(connectionString);
    // A DSN's attributes first; those of the string win.
    if (const auto dsn = given.get("DSN"); dsn && !dsn->empty()) {
        ConnectionString merged;
        for (const char* key : {"DBQ", "DefaultDir", "ReadOnly", "Exclusive", "PWD"})
            if (const auto v = dsnValue(*dsn, key)) merged.set(key, *v);
        // IM002 is raised only when neither the string nor the DSN gives a DBQ.
        if (!given.has("DBQ") && !merged.has("DBQ"))
            throw OdbcError("IM002", "the data source '" + *dsn + "' is not in odbc.ini, or names no DBQ");
        // The string's values are copied last and overwrite the DSN's, e.g. DSN DBQ=/a.mdb with
        // string DBQ=/b.mdb opens /b.mdb.
        for (const char* key : {"DBQ", "DefaultDir", "ReadOnly", "Exclusive", "PWD", "DRIVER", "DSN"})
            if (const auto v = given.get(key)) merged.set(key, *v);
        given = merged;
    }
    std::string path = given.get("DBQ").value_or("");
    if (path.empty())
        throw OdbcError("08001", "the connection string names no Access file: give DBQ=/path/to/file.mdb (or .accdb)");
    // DefaultDir applies only to relative paths: DefaultDir=/data with DBQ=firm.mdb gives
    // /data/firm.mdb, while an absolute DBQ is kept as written.
    if (const auto dir = given.get("DefaultDir"); dir && !dir->empty() && std::filesystem::path(path).is_relative())
        path = (std::filesystem::path(*dir) / path).string();
    std::optional<std::string> password = given.get("PWD");
    // PWD is preferred; the OLE DB-style key is used only when PWD is absent.
    if (!password) password = given.get("Jet OLEDB:Database Password");
    // A read-only flag already set on the connection keeps it read-only, whatever the string says.
    const bool readOnly = isTrueWord(given.get("ReadOnly").value_or("")) || readOnly_;
    open(path, password, readOnly);
    // The completed string the caller gets back: everything but the password.
    ConnectionString completed;
    for (const char* key : {"DRIVER", "DSN"})
        if (const auto v = given.get(key)) completed.set(key, *v);
    completed.set("DBQ", path);
    if (readOnly) completed.set("ReadOnly", "1");
    return completed.text();
}

// Builds the string through ConnectionString so the DSN name is braced when needed; PWD is added
// only when a password is given.
void Connection::connectDsn(const std::string& dsn, const std::string& password) {
    ConnectionString attributes;
    attributes.set("DSN", dsn);
    std::string text = attributes.text();
    if (!password.empty()) {
        ConnectionString withPassword = ConnectionString::parse(text);
        withPassword.set("PWD", password);
        text = withPassword.text();
    }
    connect(text);
}

void Connection::open(const std::string& path, const std::optional<std::string>& password, bool readOnly) {
    jetsql::JetSqlOpenOptions options;
    options.password = password;
    options.readOnly = readOnly;
    try {
        // path_ and readOnly_ are set only after the session exists, so a failed open leaves the
        // connection unopened.
        session_ = std::make_unique<jetsql::JetSqlSession>(path, options);
    } catch (const jet::JetError& e) {
        // A bad password maps to 28000; every other open failure maps to 08001.
        if (e.code() == jet::JetErrc::BadPassword) throw OdbcError("28000", e.what());
        throw OdbcError("08001", e.what());
    } catch (const std::exception& e) {
        throw OdbcError("08001", e.what());
    }
    path_ = path;
    readOnly_ = readOnly;
}

void Connection::disconnect() {
    if (!session_) throw OdbcError("08003", "the connection is not open");
    // Disconnecting during a transaction fails with 25000 and leaves the session open.
    if (session_->inTransaction())
        throw OdbcError("25000", "a transaction is open on '" + path_ + "': commit or roll it back before disconnecting");
    session_.reset();
    path_.clear();
}

void Connection::setAutocommit(bool on) {
    // Switching autocommit from off to on commits any pending transaction.
    if (on && !autocommit_ && session_ && session_->inTransaction()) session_->commitTransaction();
    autocommit_ = on;
}

void Connection::endTransaction(bool commit) {
    // Does nothing when not connected or when no transaction is open.
    if (!session_ || !session_->inTransaction()) return;
    if (commit)
        session_->commitTransaction();
    else
        session_->rollbackTransaction();
}

void Connection::beforeStatement() {
    jetsql::JetSqlSession& s = session();
    // Read-only connections never begin transactions.
    if (!autocommit_ && !readOnly_ && !s.inTransaction()) s.beginTransaction();
}

std::string Connection::databaseName() const {
    // The file name without folder or extension, e.g. /data/firm.mdb gives firm.
    return std::filesystem::path(path_).stem().string();
}

}  // namespace odbc
