// Compact and repair of a Jet data file in place, keeping the old file.
//
// The engine compacts the file into a new one beside it; then the old file
// gets a dated name (<name>_YYYYMMDD_HHMMSS<.ext>, in the same folder) and
// the new one takes the file's name, each step a single rename or link, so
// the path always names a whole file: the old one until the swap, the new
// one after. Refused (std::runtime_error naming the file) when any process,
// this one included, holds the file open, when the dated name is taken, or
// when the compaction fails; nothing is changed then.
#pragma once

#include <QDateTime>
#include <QString>
#include <string>

namespace kavro::dbadmin {

struct CompactResult {
    QString backupPath;  // the old file, under its dated name
    qint64 sizeBefore = 0;
    qint64 sizeAfter = 0;
};

// The dated name the old file is kept under.
QString datedBackupPath(const QString& path, const QDateTime& when);

CompactResult compactDataFile(const QString& path, const std::string& password, const QDateTime& when);

}  // namespace kavro::dbadmin
