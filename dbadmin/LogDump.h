// The dump of the administration window's log memo, `_update.file` in the
// executable's folder.
//
// The file is UTF-8 text (the encoding of Linux desktops), one line per line
// of the memo, each ending in '\n'. It is written in full to a temporary file
// beside it and renamed over any earlier file, so a reader never sees half a
// dump. A failure raises std::runtime_error naming the file.
#pragma once

#include <QString>
#include <QStringList>

namespace kavro::dbadmin {

inline const QString kLogDumpFileName = QStringLiteral("_update.file");

void writeLogDump(const QString& path, const QStringList& lines);

}  // namespace kavro::dbadmin
