#include "sqlhelpers/Literals.h"

#include "sqlhelpers/FonkDBError.h"

namespace kavro::sqlhelpers {

namespace {

void appendPadded(QString& out, int value, int width) {
    if (value < 0) out.append(u'-');
    const QString digits = QString::number(value < 0 ? -static_cast<qint64>(value) : value);
    for (qsizetype i = digits.size(); i < width; ++i) out.append(u'0');
    out.append(digits);
}

void appendDate(QString& out, const QDate& date) {
    appendPadded(out, date.year(), 4);
    out.append(u'-');
    appendPadded(out, date.month(), 2);
    out.append(u'-');
    appendPadded(out, date.day(), 2);
}

void appendTime(QString& out, const QTime& time, QStringView separator) {
    appendPadded(out, time.hour(), 2);
    out.append(separator);
    appendPadded(out, time.minute(), 2);
    out.append(separator);
    appendPadded(out, time.second(), 2);
}

// Only the calendar date and the clock time are written, so a local time
// that a daylight-saving change skips (which QDateTime calls invalid) is as
// good as any other.
void checkValid(const QDateTime& dateTime, const char* operation) {
    if (!dateTime.date().isValid() || !dateTime.time().isValid()) {
        throw EFonkDBError(
            QStringLiteral("%1: the date-time value is invalid (null or out of range)").arg(QLatin1String(operation)));
    }
}

}  // namespace

QString sqlDateLiteral(const QDateTime& dateTime, TDBTipi kind) {
    checkValid(dateTime, "fnk_SQLTarih");
    const QChar delimiter = kind == DbtAccess ? u'#' : u'\'';
    QString out;
    out.append(delimiter);
    appendDate(out, dateTime.date());
    out.append(delimiter);
    return out;
}

QString accessDateTimeLiteral(const QDateTime& dateTime) {
    checkValid(dateTime, "fnk_SQLTarihSaat");
    QString out;
    out.append(u'#');
    appendDate(out, dateTime.date());
    out.append(u' ');
    appendTime(out, dateTime.time(), u".");
    out.append(u'#');
    return out;
}

QString sqlDateTimeLiteral(const QDateTime& dateTime, TDBTipi kind, QStringView timeSeparator) {
    if (kind == DbtAccess) return accessDateTimeLiteral(dateTime);
    checkValid(dateTime, "fnk_SQLTarihSaat");
    QString out;
    out.append(u'\'');
    appendDate(out, dateTime.date());
    out.append(u' ');
    appendTime(out, dateTime.time(), timeSeparator);
    out.append(u'\'');
    return out;
}

QString sqlNullSafeSum(QStringView sumField, TDBTipi kind) {
    QString sum = QStringLiteral("sum(");
    sum.append(sumField);
    sum.append(u')');
    if (kind == DbtAccess)
        return QStringLiteral(" IIF( ") + sum + QStringLiteral(" IS NOT NULL , ") + sum + QStringLiteral(" , 0.0 ) ");
    return QStringLiteral(" CASE WHEN ") + sum + QStringLiteral(" IS NOT NULL THEN ") + sum +
           QStringLiteral(" ELSE 0 END ");
}

QString movementKindCondition(QStringView baslikKalem) {
    if (baslikKalem == u"baslik")
        return QStringLiteral(" (HareketTurKodu<>3 and HareketTurKodu<>7 and (HareketTurKodu < 100)) ");
    if (baslikKalem == u"kalem")
        return QStringLiteral(" (HareketTurKodu<>2 and HareketTurKodu<>6 and (HareketTurKodu < 100)) ");
    return {};
}

}  // namespace kavro::sqlhelpers
