// A command: runs one statement that returns no dataset.
//
// The command runs over its Connection() (opened on demand) or, when it has
// none, over a session of its own opened from ConnectionString() for the
// length of one Execute(). Execute() raises EDatabaseError when the statement
// fails, naming the start of the statement.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "platform/data/TADOConnection.h"

class TADOCommand : public QObject {
public:
    explicit TADOCommand(QObject* owner = nullptr);

    QString Name() const { return objectName(); }
    TADOConnection* Connection() const { return connection_; }
    void SetConnection(TADOConnection* connection) { connection_ = connection; }
    const QString& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& text) { connectionString_ = text; }
    const QString& CommandText() const { return commandText_; }
    void SetCommandText(const QString& text) { commandText_ = text; }

    // Returns the number of rows affected, or -1 when the database does not say.
    qint64 Execute();

private:
    QPointer<TADOConnection> connection_;
    QString connectionString_;
    QString commandText_;
};
