// What the administration window tells about a Jet file: its description
// (format, size, sort order, tables and their row counts) and its integrity
// check, as lines in Turkish for the window's memos and grids.
//
// Both open the file read-only with the given password and never change it.
// describeJetFile() raises what opening or reading raises (jet::JetError
// naming the file); checkJetFileLines() never raises: a file that cannot be
// opened is one line saying so.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

namespace jet {
class PageCipher;
}

namespace kavro::dbadmin {

struct JetTableRows {
    QString name;
    quint64 rows = 0;  // as the table's definition counts them
};

struct JetFileInfo {
    QString path;
    QString format;  // "Jet 4", "ACE 12", ...
    qint64 sizeBytes = 0;
    QString sortOrder;           // "Genel (0x0409)", "Türkçe (0x041F)", ...
    QString encryption;          // "Yok", "Jet RC4 sayfa kodlaması", "Office şifrelemesi: ..."
    QList<JetTableRows> tables;  // user tables in catalog order
};

JetFileInfo describeJetFile(const QString& path, const std::string& password);

// How the file is protected, for the window: "Yok" when it is not.
QString encryptionName(const jet::PageCipher* cipher);

// The name of a text sort order for the window.
QString sortOrderName(uint16_t localeId);

// The integrity check of one file: a line per problem ("SORUN: ..."), a line
// per note ("NOT: ..."), then the summary line naming `label` and the file.
QStringList checkJetFileLines(const QString& label, const QString& path, const std::string& password);

}  // namespace kavro::dbadmin
