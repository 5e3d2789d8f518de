// An in-memory provider for tests of code that uses datasets.
//
// TestDatabase answers queries from canned result sets (matched by SQL text
// with runs of blanks collapsed) and from tables kept in memory: a statement
// "select * from NAME" (any letter case, nothing after the name) returns the
// whole table, with row keys, so datasets can insert and change its rows
// through Post(). Everything asked of it is recorded: connection strings and
// modes of opened sessions, queries, executed statements and applied rows.
// Failures can be scripted per statement, for opening and for applyRow.
//
// ScopedTestProvider registers a TestProvider under a provider name for the
// life of a test and removes it afterwards.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "platform/data/DataProvider.h"

// A column description in one call: col("Id", ftAutoInc, 0, true, "T").
ColumnInfo col(const QString& name, TFieldType type, int size = 0, bool readOnly = false,
               const QString& baseTable = QString(), const QString& baseColumn = QString());

struct TestTable {
    QString name;
    QList<ColumnInfo> columns;  // baseTable is set to name when left empty
    QList<QList<QVariant>> rows;
    QList<qint64> keys;  // the row ids; filled automatically by addRow
};

class TestDatabase {
public:
    // Canned answers and scripted failures, by SQL text.
    void answer(const QString& sql, const ResultSet& result);
    void failOn(const QString& sql, const QString& message);

    // In-memory tables. Columns of type ftAutoInc are filled on insert.
    TestTable& addTable(const QString& name, const QList<ColumnInfo>& columns);
    void addRow(const QString& table, const QList<QVariant>& values);
    TestTable* table(const QString& name);

    QString openError;   // when set, opening a session fails with it
    QString applyError;  // when set, applyRow fails with it
    qint64 affectedRows = 0;

    // What happened.
    QStringList opened;  // connection strings, as the provider received them
    QList<TConnectMode> modes;
    QStringList queries;
    QStringList executed;
    QList<RowChange> applied;
    int liveSessions = 0;

    // For TestSession.
    ResultSet query(const QString& sql);
    qint64 execute(const QString& sql);
    AppliedRow applyRow(const RowChange& change);

private:
    QHash<QString, ResultSet> answers_;
    QHash<QString, QString> failures_;
    QList<TestTable> tables_;
    qint64 nextRowId_ = 1;
};

class TestProvider : public DataProvider {
public:
    explicit TestProvider(std::shared_ptr<TestDatabase> db) : db_(std::move(db)) {}
    std::unique_ptr<DataSession> open(const ConnectionString& connection, const SessionOptions& options) override;

private:
    std::shared_ptr<TestDatabase> db_;
};

class ScopedTestProvider {
public:
    explicit ScopedTestProvider(const QString& name = QStringLiteral("Kavro.Test.1"));
    ~ScopedTestProvider();
    ScopedTestProvider(const ScopedTestProvider&) = delete;
    ScopedTestProvider& operator=(const ScopedTestProvider&) = delete;

    TestDatabase& db() { return *db_; }
    // "Provider=<name>;Data Source=test" for quick connections.
    QString connectionString() const;

private:
    QString name_;
    std::shared_ptr<TestDatabase> db_;
};
