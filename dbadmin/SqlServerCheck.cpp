#include "dbadmin/SqlServerCheck.h"

#include <exception>

#include "dbadmin/DatabaseStatements.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOCommand.h"

namespace kavro::dbadmin {

QString checkDatabaseStatement(const QString& databaseName) {
    return QStringLiteral("DBCC CHECKDB (") + quoteIdentifier(databaseName) + QStringLiteral(") WITH NO_INFOMSGS");
}

QStringList checkSqlServerDatabaseLines(const QString& connectionString, const QString& databaseName) {
    const QString label = QStringLiteral("SQL Server veri tabanı %1").arg(databaseName);
    try {
        TADOCommand command;
        command.SetConnectionString(connectionString);
        command.SetCommandText(checkDatabaseStatement(databaseName));
        command.Execute();
    } catch (const std::exception& e) {
        const auto* db = dynamic_cast<const EDatabaseError*>(&e);
        QString text = db ? db->Message() : QString::fromUtf8(e.what());
        QStringList lines;
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) lines << QStringLiteral("SORUN: ") + line;
        lines << QStringLiteral("%1: DBCC CHECKDB SORUN BİLDİRDİ").arg(label);
        return lines;
    }
    return {QStringLiteral("%1: SAĞLAM (DBCC CHECKDB)").arg(label)};
}

}  // namespace kavro::dbadmin
