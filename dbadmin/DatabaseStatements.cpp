#include "dbadmin/DatabaseStatements.h"

#include <algorithm>

namespace kavro::dbadmin {
namespace {

// Index of the last separator of path, or -1.
qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
}

QString fileNameOf(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

}  // namespace

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(u']', QStringLiteral("]]"));
    return u'[' + quoted + u']';
}

QString quoteFileLiteral(const QString& path) {
    QString quoted = path;
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("N'") + quoted + u'\'';
}

QString baseFileName(const QString& path) {
    QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return name;
    const QString extension = name.mid(dot);
    name.remove(extension, Qt::CaseInsensitive);
    return name;
}

QString folderWithSeparator(const QString& path) {
    return path.left(lastSeparator(path) + 1);
}

QString folderWithoutSeparator(const QString& path) {
    const qsizetype at = lastSeparator(path);
    if (at < 0) return QString();
    const QString folder = path.left(at);
    const bool root = folder.isEmpty() || (folder.size() == 2 && folder[1] == u':');
    return root ? path.left(at + 1) : folder;
}

QChar separatorOf(const QString& path) {
    const qsizetype at = lastSeparator(path);
    return at < 0 ? QChar(u'\\') : path[at];
}

QString createDatabaseStatement(const CreateDatabaseRequest& r) {
    const QString folder = folderWithSeparator(r.dataFilePath);
    const QString base = baseFileName(r.dataFilePath);
    QString sql;
    sql += " CREATE DATABASE " + quoteIdentifier(r.databaseName) + " ";
    sql += " ON (NAME = " + quoteIdentifier(base) + ",";
    sql += " FILENAME = " + quoteFileLiteral(folder + base + ".mdf") + ",";
    sql += "   SIZE = " + QString::number(r.dataSizeMb) + "MB,";
    sql += "   MAXSIZE = " + QString::number(r.maxDataSizeMb) + "MB,";
    sql += "   FILEGROWTH = 5MB )";
    sql += "LOG ON";
    sql += "( NAME = " + quoteIdentifier(base + "_log") + ",";
    sql += "   FILENAME = " + quoteFileLiteral(folder + base + "_log.ldf") + ",";
    sql += "   SIZE = " + QString::number(r.logSizeMb) + "MB,";
    sql += "   MAXSIZE = " + QString::number(r.maxLogSizeMb) + "MB,";
    sql += "   FILEGROWTH = 5MB )";
    sql += "  COLLATE Turkish_CI_AS ";
    return sql;
}

QString attachDatabaseStatement(const QString& databaseName, const QString& chosenFile) {
    const QString folder = folderWithoutSeparator(chosenFile);
    const QString stem = folder + separatorOf(chosenFile) + baseFileName(chosenFile);
    QString sql;
    sql += " CREATE DATABASE " + quoteIdentifier(databaseName) + " ON ";
    sql += " (FILENAME = " + quoteFileLiteral(stem + ".mdf") + ") , ";
    sql += " (FILENAME = " + quoteFileLiteral(stem + ".ldf") + ") ";
    sql += " FOR ATTACH ";
    return sql;
}

QString dropDatabaseStatement(const QString& databaseName) {
    return "DROP DATABASE " + quoteIdentifier(databaseName) + " ";
}

QString createConfirmationText(const QString& dataFilePath) {
    return folderWithSeparator(dataFilePath) + u'\n' + baseFileName(dataFilePath) + ".mdf" + u'\n' +
           QString::fromUtf8("Veri tabanı oluşturulacak devam etmek istiyor musunuz? ");
}

QString databaseFilesStatement(const QString& databaseName) {
    return QStringLiteral("SELECT name, physical_name, type_desc FROM sys.master_files WHERE database_id = DB_ID(") +
           quoteFileLiteral(databaseName) + QStringLiteral(") ORDER BY file_id");
}

DatabaseFiles databaseFilesFrom(const QStringList& columns, const QList<QStringList>& rows) {
    const auto column = [&columns](const QString& name) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    const int name = column(QStringLiteral("name"));
    const int path = column(QStringLiteral("physical_name"));
    const int kind = column(QStringLiteral("type_desc"));
    DatabaseFiles files;
    if (name < 0 || path < 0 || kind < 0) return files;
    for (const QStringList& row : rows) {
        if (row.size() <= std::max({name, path, kind})) continue;
        files.found = true;
        if (row[kind] == QStringLiteral("ROWS") && files.dataFile.isEmpty()) {
            files.logicalName = row[name];
            files.dataFile = row[path];
        } else if (row[kind] == QStringLiteral("LOG") && files.logFile.isEmpty()) {
            files.logFile = row[path];
        }
    }
    return files;
}

}  // namespace kavro::dbadmin
