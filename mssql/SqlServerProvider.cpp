#include "mssql/SqlServerProvider.h"

#include "mssql/ServerDataSession.h"
#include "mssql/SqlServerError.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kavro::mssql {
namespace {

TFieldType fieldTypeOf(const ResultColumn& c) {
    switch (c.kind) {
        case ColumnKind::Integer:
            return c.size <= 5 ? ftSmallint : c.size <= 10 ? ftInteger : ftLargeint;
        case ColumnKind::Decimal:
            return ftFMTBcd;
        case ColumnKind::Float:
            return ftFloat;
        case ColumnKind::Boolean:
            return ftBoolean;
        case ColumnKind::Text:
            return c.size == 0 || c.size > 4000 ? ftWideMemo : ftWideString;
        case ColumnKind::Date:
            return ftDate;
        case ColumnKind::Time:
            return ftTime;
        case ColumnKind::DateTime:
            return ftDateTime;
        case ColumnKind::Binary:
            return ftVarBytes;
        case ColumnKind::Guid:
            return ftGuid;
        case ColumnKind::Other:
            return ftUnknown;
    }
    return ftUnknown;
}

QDateTime dateTimeOf(const QString& text) {
    // datetime and datetime2 come as "yyyy-MM-dd HH:mm:ss.fff[ffff]", smalldatetime without fractions.
    QDateTime withFraction = QDateTime::fromString(text.left(23), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return withFraction.isValid() ? withFraction
                                  : QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The server's text of a value in the Qt type of its column. Decimals stay
// text so that no digit is lost.
QVariant valueOf(const ResultColumn& c, const Cell& cell) {
    if (!cell) return QVariant();
    const QString text = QString::fromStdString(*cell);
    switch (c.kind) {
        case ColumnKind::Integer:
            return text.toLongLong();
        case ColumnKind::Float:
            return text.toDouble();
        case ColumnKind::Boolean:
            return text != u"0";
        case ColumnKind::Date:
            return QDate::fromString(text.left(10), Qt::ISODate);
        case ColumnKind::Time:
            return QTime::fromString(text.left(12), Qt::ISODateWithMs);
        case ColumnKind::DateTime:
            return dateTimeOf(text);
        case ColumnKind::Binary:
            return QByteArray::fromHex(text.toLatin1());
        default:
            return text;
    }
}

}  // namespace

ResultSet toResultSet(const QueryResult& result) {
    ResultSet out;
    for (const ResultColumn& c : result.columns) {
        ColumnInfo info;
        info.name = QString::fromStdString(c.name);
        info.dataType = fieldTypeOf(c);
        info.size = c.kind == ColumnKind::Text ? static_cast<int>(c.size) : 0;
        out.columns.append(info);
    }
    for (const auto& row : result.rows) {
        QList<QVariant> values;
        values.reserve(static_cast<qsizetype>(row.size()));
        for (std::size_t i = 0; i < row.size(); ++i) values.append(valueOf(result.columns[i], row[i]));
        out.rows.append(values);
        out.keys.append(QVariant());
    }
    return out;
}

SqlServerProvider::SqlServerProvider(ConnectOptions options) : options_(std::move(options)) {}

std::unique_ptr<DataSession> SqlServerProvider::open(const ConnectionString& connection, const SessionOptions&) {
    try {
        return std::make_unique<ServerDataSession>(OdbcSession(loginFromOleDb(connection), options_));
    } catch (const SqlServerError& e) {
        raiseDataError(e);
    }
}

void registerSqlServerProvider(ConnectOptions options) {
    ProviderRegistry::add(QStringLiteral("SQLOLEDB.1"), std::make_shared<SqlServerProvider>(std::move(options)));
}

}  // namespace kavro::mssql
