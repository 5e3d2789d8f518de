#include "dbadmin/LogDump.h"

#include <QSaveFile>
#include <stdexcept>

namespace kavro::dbadmin {

void writeLogDump(const QString& path, const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += line.toUtf8();
        text += '\n';
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        throw std::runtime_error("the log could not be written to " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
}

}  // namespace kavro::dbadmin
