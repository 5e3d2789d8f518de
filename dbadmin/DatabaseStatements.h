// The statements of the database tools: create a database with chosen file
// sizes, attach an existing data and log file pair, drop a database; and the
// names derived from a file path.
//
// Every database and logical file name is written as a bracket-quoted
// identifier with ']' doubled, and every file path as an N'...' literal with
// '\'' doubled, so no name or path typed by the administrator can change what
// a statement does. Sizes are whole numbers of megabytes. Apart from that the
// statements keep the application's established text, blanks included.
//
// Paths are the server's paths: both '\' and '/' count as separators, and a
// folder is joined to a file name with the separator the path itself uses.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kavro::dbadmin {

// [name] with ']' doubled.
QString quoteIdentifier(const QString& name);
// N'text' with '\'' doubled.
QString quoteFileLiteral(const QString& path);

// The file name of a path without its extension: every occurrence of the
// extension (dot included, any letter case) is removed from the file name;
// a file name without an extension is returned unchanged.
QString baseFileName(const QString& path);
// The folder of a path ending with its separator (empty when the path has
// no folder part). "D:\Data\x.mdf" gives "D:\Data\".
QString folderWithSeparator(const QString& path);
// The folder of a path without its trailing separator, except for a root
// ("C:\", "/"), which keeps it. "D:\Data\x.mdf" gives "D:\Data".
QString folderWithoutSeparator(const QString& path);
// The separator a path uses: its last '\' or '/', '\' when it has none.
QChar separatorOf(const QString& path);

struct CreateDatabaseRequest {
    QString databaseName;
    QString dataFilePath;  // the data file; its folder and base name name both files
    int dataSizeMb = 25;
    int logSizeMb = 25;
    int maxDataSizeMb = 50;
    int maxLogSizeMb = 50;
};

QString createDatabaseStatement(const CreateDatabaseRequest& request);
// chosenFile: the data or log file picked; its folder and base name are used,
// the files named are base.mdf and base.ldf in that folder.
QString attachDatabaseStatement(const QString& databaseName, const QString& chosenFile);
QString dropDatabaseStatement(const QString& databaseName);

// The query for the files of a database: logical name, physical path and
// kind (ROWS or LOG) of each, from sys.master_files, in file order.
QString databaseFilesStatement(const QString& databaseName);

struct DatabaseFiles {
    bool found = false;   // the server returned any file
    QString logicalName;  // of the first data file
    QString dataFile;     // path of the first data file
    QString logFile;      // path of the first log file
};

// The files read from the rows of databaseFilesStatement (columns found by
// name, in any letter case).
DatabaseFiles databaseFilesFrom(const QStringList& columns, const QList<QStringList>& rows);

// The text of the create confirmation for a data-file path.
QString createConfirmationText(const QString& dataFilePath);

}  // namespace kavro::dbadmin
