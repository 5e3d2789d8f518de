#include "dbadmin/DataFileCompact.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "jet/write/Compact.h"
#include "platform/os/FileHolders.h"

namespace kavro::dbadmin {

namespace {

[[noreturn]] void fail(const QString& path, const std::string& what) {
    throw std::runtime_error("cannot compact " + path.toStdString() + ": " + what);
}

std::string holdersText(const std::vector<int>& pids) {
    std::string text;
    for (int pid : pids) {
        if (!text.empty()) text += ", ";
        text += std::to_string(pid);
        if (pid == int(::getpid())) text += " (this program)";
    }
    return text;
}

// Makes a rename or link in `folder` durable.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QString datedBackupPath(const QString& path, const QDateTime& when) {
    const QFileInfo file(path);
    const QString suffix = file.suffix().isEmpty() ? QString() : u'.' + file.suffix();
    return file.absolutePath() + u'/' + file.completeBaseName() + u'_' +
           when.toString(QStringLiteral("yyyyMMdd_HHmmss")) + suffix;
}

CompactResult compactDataFile(const QString& path, const std::string& password, const QDateTime& when) {
    const QFileInfo file(path);
    if (!file.isFile()) fail(path, "no such file");
    const std::vector<int> holders = kavro::os::processesHoldingFile(path.toStdString());
    if (!holders.empty()) fail(path, "the file is open in process " + holdersText(holders));

    CompactResult result;
    result.backupPath = datedBackupPath(path, when);
    if (QFileInfo::exists(result.backupPath)) fail(path, result.backupPath.toStdString() + " exists");
    result.sizeBefore = file.size();

    const QString compacted = file.absolutePath() + u'/' + u'.' + file.fileName() + QStringLiteral(".compacting");
    std::remove(QFile::encodeName(compacted).constData());  // left by an earlier run that was stopped
    jet::CompactOptions options;
    if (!password.empty()) options.password = password;
    try {
        jet::compactDatabase(path.toStdString(), compacted.toStdString(), options);
    } catch (...) {
        std::remove(QFile::encodeName(compacted).constData());
        throw;
    }

    // The old file keeps its content under the dated name (a second link, so
    // the path never goes missing), then the compacted file replaces the path.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(result.backupPath).constData()) != 0) {
        const int err = errno;
        std::remove(QFile::encodeName(compacted).constData());
        fail(path, "cannot keep the old file as " + result.backupPath.toStdString() + ": " + std::strerror(err));
    }
    if (::rename(QFile::encodeName(compacted).constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        std::remove(QFile::encodeName(result.backupPath).constData());
        std::remove(QFile::encodeName(compacted).constData());
        fail(path, std::string("cannot put the compacted file in place: ") + std::strerror(err));
    }
    syncFolder(file.absolutePath());
    result.sizeAfter = QFileInfo(path).size();
    return result;
}

}  // namespace kavro::dbadmin
