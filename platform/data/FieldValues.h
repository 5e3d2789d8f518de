// Conversions between field values and the types callers ask for.
//
// Values travel as QVariant. A null QVariant is SQL NULL: it reads as the
// empty text, 0, 0.0, false or an invalid date. Boolean columns may arrive as
// numbers (Jet stores Yes/No as -1 and 0): any non-zero number is true.
// Conversions that cannot succeed (text "abc" as an integer) raise
// EDatabaseError naming the field.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include "platform/data/DataTypes.h"

namespace kavro::data {

// The value as a field of that type reads it: numbers in a Boolean field
// become true/false; everything else is returned as stored.
QVariant typed(const QVariant& raw, TFieldType type);

// The value to store when a caller sets a field of that type: text, numbers,
// Booleans and dates are converted to the field's type; an empty text in a
// non-text field stores null.
QVariant coerced(const QVariant& value, TFieldType type, const QString& fieldName);

QString toText(const QVariant& value);
qint64 toInt64(const QVariant& value, const QString& fieldName);
bool toBool(const QVariant& value, const QString& fieldName);
double toDouble(const QVariant& value, const QString& fieldName);
QDateTime toDateTime(const QVariant& value, const QString& fieldName);

// Whether a field value matches a searched value. Text compares as text
// (options: case-insensitive, partial key = starts with); numbers, Booleans
// and dates compare by value. A null searched value matches only null; a
// searched value that cannot be converted to the field's type matches nothing.
bool matches(const QVariant& fieldValue, const QVariant& wanted, TFieldType type, TLocateOptions options);

}  // namespace kavro::data
