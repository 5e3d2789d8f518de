// A connection to a database through a registered provider.
//
// The connection string names the provider with its "Provider" key; Open()
// parses the string, finds the provider in ProviderRegistry and opens a
// session. An unknown or missing provider, a malformed string or a failed
// open raises EDatabaseError and leaves the connection closed. Close() closes
// every query attached to the connection first. Changing the connection
// string of an open connection closes it.
//
// LoginPrompt: when on and an OnLogin handler is set, Open() asks it for the
// user name and password and passes them to the provider as "User ID" and
// "Password". With the switch off (what the control panel always uses)
// nothing is asked. There is no login dialog of the layer's own.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "platform/data/DataProvider.h"
#include "platform/data/DataTypes.h"

class TADOQuery;

class TADOConnection : public QObject {
public:
    explicit TADOConnection(QObject* owner = nullptr);
    ~TADOConnection() override;

    QString Name() const { return objectName(); }

    const QString& ConnectionString() const { return connectionString_; }
    void SetConnectionString(const QString& text);
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool on) { loginPrompt_ = on; }
    TConnectMode Mode() const { return mode_; }
    void SetMode(TConnectMode mode) { mode_ = mode; }
    std::function<void(QString& userName, QString& password)> OnLogin;

    void Open();
    void Close();
    bool Connected() const { return session_ != nullptr; }
    void SetConnected(bool on);

    // Runs a statement on the open connection; returns rows affected or -1.
    qint64 Execute(const QString& sql);

    // The open session, or null when closed. For datasets and commands.
    DataSession* Session() const { return session_.get(); }

private:
    friend class TADOQuery;
    void attach(TADOQuery* query) { queries_.insert(query); }
    void detach(TADOQuery* query) { queries_.remove(query); }
    QString describe() const;

    QString connectionString_;
    bool loginPrompt_ = true;
    TConnectMode mode_ = cmUnknown;
    std::unique_ptr<DataSession> session_;
    QSet<TADOQuery*> queries_;
};

// Opens a session for a connection string: parses it, finds the provider,
// opens. Raises EDatabaseError on each failure. Used by TADOConnection.
std::unique_ptr<DataSession> openSession(const QString& connectionString, const SessionOptions& options);
