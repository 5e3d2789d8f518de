// The provider interface: what a database back end must offer the datasets.
//
// A provider opens sessions from a parsed connection string. A session runs
// SQL text in the provider's own dialect and returns whole result sets (the
// datasets keep a static copy), executes statements, and applies one inserted
// or changed row to its base table. Providers are chosen by the "Provider" key
// of the connection string through ProviderRegistry.
//
// Errors: every failure is raised as EDatabaseError whose message names the
// file or server (on open) or the statement or table (later), and never
// carries a password. A session is used from one thread only.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/data/ConnectionString.h"
#include "platform/data/DataTypes.h"

// The description of one result column.
struct ColumnInfo {
    QString name;
    TFieldType dataType = ftUnknown;
    int size = 0;           // characters for text, 0 where it does not apply
    bool readOnly = false;  // true for autonumbers and computed columns
    QString baseTable{};    // table the column reads, empty when unknown
    QString baseColumn{};   // column of baseTable, empty when unknown
};

// A result: its columns and its rows. rows[i] holds one value per column (a
// null QVariant for SQL NULL); keys[i] is the row's key for applyRow (for
// example a Jet row id, or the primary-key values as a QVariantList), or a
// null QVariant when the row cannot be changed. keyTable names the base table
// the keys belong to; when empty the result cannot be written back.
struct ResultSet {
    QList<ColumnInfo> columns;
    QList<QList<QVariant>> rows;
    QList<QVariant> keys;
    QString keyTable;
};

// One column's value in a row written to or read back from a base table.
struct ColumnValue {
    QString column;
    QVariant value;
};

// A row to write: an insert of new values, or an update of the row whose key
// the provider returned with it. values holds only the columns the user set.
struct RowChange {
    enum Kind { Insert, Update };
    Kind kind = Insert;
    QString table;
    QVariant key;  // Update only
    QList<ColumnValue> values;
};

// What the base table holds after applyRow: the row's key (new for an
// insert, possibly changed for an update) and the row's column values as
// stored, including those the database filled (autonumbers, defaults).
struct AppliedRow {
    QVariant key;
    QList<ColumnValue> values;
};

class DataSession {
public:
    virtual ~DataSession() = default;

    // Runs a statement that returns rows.
    virtual ResultSet query(const QString& sql) = 0;
    // Runs a statement; returns the number of rows it affected, or -1 when the
    // database does not say.
    virtual qint64 execute(const QString& sql) = 0;
    // Writes one row. Raises, changing nothing, when the row cannot be written.
    virtual AppliedRow applyRow(const RowChange& change) = 0;
};

struct SessionOptions {
    TConnectMode mode = cmUnknown;
};

class DataProvider {
public:
    virtual ~DataProvider() = default;
    // Opens a session for the connection string (whose "Provider" key named
    // this provider). Raises EDatabaseError naming the file or server.
    virtual std::unique_ptr<DataSession> open(const ConnectionString& connection, const SessionOptions& options) = 0;
};

// The process-wide table of providers by name, used from one thread. Names compare without regard
// to letter case; a name without a version ("SQLOLEDB") finds the one
// registered provider of that name with a version ("SQLOLEDB.1").
class ProviderRegistry {
public:
    static void add(const QString& name, std::shared_ptr<DataProvider> provider);
    static void remove(const QString& name);
    // The provider, or null when none is registered under name.
    static std::shared_ptr<DataProvider> find(const QString& name);
};
