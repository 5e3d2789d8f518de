#include "platform/data/FieldValues.h"

#include <QLocale>
#include <cmath>

#include "platform/data/DataError.h"

namespace kavro::data {

namespace {

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

bool isText(const QVariant& v) {
    return v.typeId() == QMetaType::QString;
}

bool isDate(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QTime;
}

bool isFloatType(TFieldType t) {
    return t == ftFloat || t == ftSingle || t == ftCurrency || t == ftBCD || t == ftFMTBcd;
}

bool isDateType(TFieldType t) {
    return t == ftDate || t == ftTime || t == ftDateTime;
}

[[noreturn]] void notConvertible(const QVariant& v, const char* what, const QString& field) {
    throw EDatabaseError(
        QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(toText(v), QString::fromLatin1(what), field));
}

QLocale numberLocale() {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

QVariant typed(const QVariant& raw, TFieldType type) {
    if (type == ftBoolean && !isNull(raw) && raw.typeId() != QMetaType::Bool) {
        if (isNumber(raw)) return QVariant(raw.toDouble() != 0.0);
    }
    return raw;
}

QString toText(const QVariant& v) {
    if (isNull(v)) return QString();
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            return numberLocale().toString(v.toDouble(), 'g', 15);
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            const QLocale locale;
            if (dt.time() == QTime(0, 0)) return locale.toString(dt.date(), QLocale::ShortFormat);
            return locale.toString(dt.date(), QLocale::ShortFormat) + u' ' +
                   locale.toString(dt.time(), QStringLiteral("HH:mm:ss"));
        }
        case QMetaType::QByteArray:
            return QString::fromLatin1(v.toByteArray());
        default:
            return v.toString();
    }
}

qint64 toInt64(const QVariant& v, const QString& field) {
    if (isNull(v)) return 0;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return std::llround(v.toDouble());
    if (isNumber(v)) return v.toLongLong();
    if (isText(v)) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty()) return 0;
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok) return n;
    }
    notConvertible(v, "integer", field);
}

bool toBool(const QVariant& v, const QString& field) {
    if (isNull(v)) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumber(v)) return v.toDouble() != 0.0;
    if (isText(v)) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty() || text.compare(u"false", Qt::CaseInsensitive) == 0 ||
            text.compare(u"no", Qt::CaseInsensitive) == 0)
            return false;
        if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text.compare(u"yes", Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const double n = text.toDouble(&ok);
        if (ok) return n != 0.0;
    }
    notConvertible(v, "Boolean", field);
}

double toDouble(const QVariant& v, const QString& field) {
    if (isNull(v)) return 0.0;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v)) return v.toDouble();
    if (isText(v)) {
        const QString text = v.toString().trimmed();
        if (text.isEmpty()) return 0.0;
        bool ok = false;
        double n = numberLocale().toDouble(text, &ok);
        if (!ok) n = text.toDouble(&ok);
        if (ok) return n;
    }
    notConvertible(v, "floating-point", field);
}

QDateTime toDateTime(const QVariant& v, const QString& field) {
    if (isNull(v)) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QTime) return QDateTime(QDate(1899, 12, 30), v.toTime());
    if (isText(v)) {
        const QString text = v.toString().trimmed();
        const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
        if (iso.isValid()) return iso;
        const QLocale locale;
        const QDateTime local = locale.toDateTime(text, QLocale::ShortFormat);
        if (local.isValid()) return local;
        const QDate date = locale.toDate(text, QLocale::ShortFormat);
        if (date.isValid()) return date.startOfDay();
    }
    notConvertible(v, "date and time", field);
}

QVariant coerced(const QVariant& value, TFieldType type, const QString& field) {
    if (isNull(value)) return QVariant();
    if (isTextFieldType(type)) return QVariant(toText(value));
    if (type == ftUnknown || type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftGuid) return value;
    if (isText(value) && value.toString().trimmed().isEmpty()) return QVariant();
    if (type == ftBoolean) return QVariant(toBool(value, field));
    if (isIntegerFieldType(type)) return QVariant(toInt64(value, field));
    if (isFloatType(type)) return QVariant(toDouble(value, field));
    if (isDateType(type)) return QVariant(toDateTime(value, field));
    return value;
}

bool matches(const QVariant& fieldValue, const QVariant& wanted, TFieldType type, TLocateOptions options) {
    if (isNull(wanted)) return isNull(fieldValue);
    if (isNull(fieldValue)) return false;
    const bool textCompare =
        isTextFieldType(type) ||
        (type == ftUnknown &&
         (isText(fieldValue) || (isText(wanted) && !isNumber(fieldValue) && fieldValue.typeId() != QMetaType::Bool)));
    if (textCompare) {
        const QString have = toText(fieldValue);
        const QString want = toText(wanted);
        const Qt::CaseSensitivity cs = options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (options.testFlag(loPartialKey)) return have.startsWith(want, cs);
        return have.compare(want, cs) == 0;
    }
    try {
        if (type == ftBoolean || fieldValue.typeId() == QMetaType::Bool)
            return toBool(fieldValue, QString()) == toBool(wanted, QString());
        if (isDateType(type) || isDate(fieldValue))
            return toDateTime(fieldValue, QString()) == toDateTime(wanted, QString());
        if (isIntegerFieldType(type) && !(wanted.typeId() == QMetaType::Double)) {
            return toInt64(fieldValue, QString()) == toInt64(wanted, QString());
        }
        if (isNumber(fieldValue) || isIntegerFieldType(type) || isFloatType(type))
            return toDouble(fieldValue, QString()) == toDouble(wanted, QString());
    } catch (const EDatabaseError&) {
        return false;
    }
    return toText(fieldValue) == toText(wanted);
}

}  // namespace kavro::data
