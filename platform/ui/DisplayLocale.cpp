#include "platform/ui/DisplayLocale.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kavro::ui {

namespace {

// Loads Qt's translation `name` for Turkish into a translator owned by the
// application; false when the file is not there.
bool installQtTranslation(const QString& name) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), name, QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

}  // namespace

bool useTurkishDisplay() {
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const bool base = installQtTranslation(QStringLiteral("qtbase"));
    installQtTranslation(QStringLiteral("qt"));  // the meta catalogue, where Qt still ships one
    return base;
}

QString displayText(const QVariant& value) {
    if (value.isNull() || !value.isValid()) return QString();
    const QLocale locale;
    switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            if (dt.time() == QTime(0, 0)) return locale.toString(dt.date(), QLocale::ShortFormat);
            return locale.toString(dt, QLocale::ShortFormat);
        }
        case QMetaType::QDate:
            return locale.toString(value.toDate(), QLocale::ShortFormat);
        case QMetaType::QTime:
            return locale.toString(value.toTime(), QLocale::ShortFormat);
        case QMetaType::Double:
        case QMetaType::Float: {
            QLocale plain = locale;
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            return plain.toString(value.toDouble(), 'g', 15);
        }
        default:
            return value.toString();
    }
}

QString displayNumber(qint64 value) {
    return QLocale().toString(value);
}

}  // namespace kavro::ui
