#include "app/skin/SkinFile.h"

#include <QFile>
#include <QStringList>

namespace kavro::skin {
namespace {

const QString kMagic = "KAVRO-SKIN 1";

[[noreturn]] void fail(const QString& path, const QString& what) {
    throw SkinError(QString("Skin file %1: %2").arg(path, what).toStdString());
}

}  // namespace

QMap<QString, QString> readSkinFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, "cannot be opened (" + file.errorString() + ")");
    const QString text = QString::fromUtf8(file.readAll());
    const QStringList lines = text.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != kMagic) fail(path, "is not a skin file (no " + kMagic + " line)");

    QMap<QString, QString> skins;
    QString current;
    bool inSkin = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = lines[i];
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith("[skin ") && trimmed.endsWith(']')) {
            current = trimmed.mid(6, trimmed.size() - 7).trimmed();
            if (current.isEmpty()) fail(path, QString("line %1 names no skin").arg(i + 1));
            if (skins.contains(current)) fail(path, QString("skin %1 is given twice").arg(current));
            skins.insert(current, QString());
            inSkin = true;
            continue;
        }
        if (!inSkin) {
            if (trimmed.isEmpty() || trimmed.startsWith('#')) continue;
            fail(path, QString("line %1 stands outside any skin").arg(i + 1));
        }
        skins[current] += line + '\n';
    }
    return skins;
}

std::optional<QString> loadSkin(const QString& path, const QString& name) {
    const auto skins = readSkinFile(path);
    auto it = skins.find(name);
    if (it == skins.end()) return std::nullopt;
    return it.value();
}

}  // namespace kavro::skin
