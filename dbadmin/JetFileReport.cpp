#include "dbadmin/JetFileReport.h"

#include <QFileInfo>
#include <exception>

#include "jet/check/Checker.h"
#include "jet/Database.h"

namespace kavro::dbadmin {

namespace {

std::unique_ptr<jet::Database> openForReading(const QString& path, const std::string& password) {
    jet::OpenOptions options;
    options.mode = jet::OpenMode::ReadOnly;
    if (!password.empty()) options.password = password;
    return jet::Database::open(path.toStdString(), options);
}

}  // namespace

QString encryptionName(const jet::PageCipher* cipher) {
    if (!cipher) return QStringLiteral("Yok");
    if (!cipher->needsPassword()) return QStringLiteral("Jet RC4 sayfa kodlaması (parolasız)");
    return QStringLiteral("Office şifrelemesi (parolalı): ") + QString::fromStdString(cipher->description());
}

QString sortOrderName(uint16_t localeId) {
    const QString code = QStringLiteral("0x") + QString::number(localeId, 16).toUpper().rightJustified(4, u'0');
    switch (localeId) {
        case 0x0409:
            return QStringLiteral("Genel (%1)").arg(code);
        case 0x041F:
            return QStringLiteral("Türkçe (%1)").arg(code);
        default:
            return QStringLiteral("Yerel ayar %1").arg(code);
    }
}

JetFileInfo describeJetFile(const QString& path, const std::string& password) {
    std::unique_ptr<jet::Database> db = openForReading(path, password);
    JetFileInfo info;
    info.path = path;
    info.format = QString::fromStdString(jet::versionName(db->version()));
    info.sizeBytes = QFileInfo(path).size();
    info.sortOrder = sortOrderName(db->header().sortOrder);
    info.encryption = encryptionName(db->file().cipher());
    jet::Database::ReadScope scope(*db);
    for (const std::string& name : db->userTables())
        info.tables.push_back({QString::fromStdString(name), db->table(name)->rowCount});
    return info;
}

QStringList checkJetFileLines(const QString& label, const QString& path, const std::string& password) {
    QStringList lines;
    jet::CheckReport report;
    try {
        std::unique_ptr<jet::Database> db = openForReading(path, password);
        report = jet::checkDatabase(*db);
    } catch (const std::exception& e) {
        lines << QStringLiteral("%1: %2 AÇILAMADI: %3").arg(label, path, QString::fromUtf8(e.what()));
        return lines;
    }
    for (const std::string& p : report.problems) lines << QStringLiteral("SORUN: ") + QString::fromStdString(p);
    for (const std::string& n : report.notes) lines << QStringLiteral("NOT: ") + QString::fromStdString(n);
    const QString counts = QStringLiteral("%1 sayfa, %2 tablo, %3 satır, %4 indeks denetlendi")
                               .arg(report.pages)
                               .arg(qulonglong(report.tables))
                               .arg(qulonglong(report.rows))
                               .arg(qulonglong(report.indexes));
    const QString verdict = report.ok() ? QStringLiteral("SAĞLAM")
                                        : QStringLiteral("%1 SORUN BULUNDU").arg(qulonglong(report.problems.size()));
    lines << QStringLiteral("%1: %2 %3 (%4)").arg(label, path, verdict, counts);
    return lines;
}

}  // namespace kavro::dbadmin
