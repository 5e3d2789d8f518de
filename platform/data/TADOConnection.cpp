#include "platform/data/TADOConnection.h"

#include "platform/data/DataError.h"
#include "platform/data/ErrorContext.h"
#include "platform/data/TADOQuery.h"

using kavro::data::withErrorContext;

std::unique_ptr<DataSession> openSession(const QString& connectionString, const SessionOptions& options) {
    const ConnectionString parsed = ConnectionString::parse(connectionString);
    const QString name = parsed.value(QStringLiteral("Provider"));
    if (name.isEmpty()) throw EDatabaseError(QStringLiteral("The connection string names no provider"));
    const std::shared_ptr<DataProvider> provider = ProviderRegistry::find(name);
    if (!provider) throw EDatabaseError(QStringLiteral("Provider \"%1\" is not registered").arg(name));
    std::unique_ptr<DataSession> session = withErrorContext(QString(), [&] { return provider->open(parsed, options); });
    if (!session) throw EDatabaseError(QStringLiteral("Provider \"%1\" opened no session").arg(name));
    return session;
}

TADOConnection::TADOConnection(QObject* owner) : QObject(owner) {}

TADOConnection::~TADOConnection() {
    Close();
    for (TADOQuery* q : std::as_const(queries_)) q->connection_ = nullptr;
}

QString TADOConnection::describe() const {
    return Name().isEmpty() ? QStringLiteral("Connection") : Name();
}

void TADOConnection::SetConnectionString(const QString& text) {
    if (Connected()) Close();
    connectionString_ = text;
}

void TADOConnection::Open() {
    if (Connected()) return;
    QString text = connectionString_;
    if (loginPrompt_ && OnLogin) {
        ::ConnectionString parsed = withErrorContext(describe(), [&] { return ::ConnectionString::parse(text); });
        QString user = parsed.value(QStringLiteral("User ID"));
        QString password = parsed.value(QStringLiteral("Password"));
        OnLogin(user, password);
        parsed.set(QStringLiteral("User ID"), user);
        parsed.set(QStringLiteral("Password"), password);
        text = parsed.toString();
    }
    SessionOptions options;
    options.mode = mode_;
    session_ = withErrorContext(describe(), [&] { return openSession(text, options); });
}

void TADOConnection::Close() {
    const QSet<TADOQuery*> attached = queries_;
    for (TADOQuery* q : attached) q->connectionClosing();
    session_.reset();
}

void TADOConnection::SetConnected(bool on) {
    if (on)
        Open();
    else
        Close();
}

qint64 TADOConnection::Execute(const QString& sql) {
    Open();
    return withErrorContext(describe(), [&] { return session_->execute(sql); });
}
