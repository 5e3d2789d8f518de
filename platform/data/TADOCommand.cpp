#include "platform/data/TADOCommand.h"

#include "platform/data/DataError.h"
#include "platform/data/ErrorContext.h"
#include "platform/data/TADOConnection.h"

using kavro::data::withErrorContext;

TADOCommand::TADOCommand(QObject* owner) : QObject(owner) {}

qint64 TADOCommand::Execute() {
    const QString context = Name().isEmpty() ? QStringLiteral("Command") : Name();
    if (commandText_.trimmed().isEmpty()) throw EDatabaseError(context + QStringLiteral(": the command text is empty"));
    return withErrorContext(context, [&]() -> qint64 {
        if (connection_) {
            connection_->Open();
            return connection_->Session()->execute(commandText_);
        }
        if (connectionString_.isEmpty())
            throw EDatabaseError(QStringLiteral("no connection or connection string is set"));
        const std::unique_ptr<DataSession> session = openSession(connectionString_, SessionOptions{});
        return session->execute(commandText_);
    });
}
