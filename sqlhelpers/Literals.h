// SQL literal and expression builders: pieces of SQL text that the
// application's data code splices into its statements. None touches a
// database.
//
// The builders take the database kind as an argument (TFonkDB passes
// my_DBType). Date-times are written from their own calendar fields, in the
// time zone or offset they carry (no conversion); milliseconds are dropped, not
// rounded. An invalid QDateTime raises EFonkDBError.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include "state/DatabaseKind.h"

namespace kavro::sqlhelpers {

// A date: '2024-03-05' for DbtMSSql and DbtMySQL, #2024-03-05# for DbtAccess.
QString sqlDateLiteral(const QDateTime& dateTime, TDBTipi kind);

// A date and time: '2024-03-05 14:07:09' for DbtMSSql and DbtMySQL, with
// timeSeparator between hours, minutes and seconds; for DbtAccess the form of
// accessDateTimeLiteral.
QString sqlDateTimeLiteral(const QDateTime& dateTime, TDBTipi kind, QStringView timeSeparator);

// The Access date-and-time literal #2024-03-05 14.07.09#: full stops between
// the time parts whatever the locale says; the year has at least four digits.
QString accessDateTimeLiteral(const QDateTime& dateTime);

// A sum of sumField (a column or expression, inserted unchanged) that gives 0
// instead of null, starting and ending with one space:
//   DbtMSSql, DbtMySQL: " CASE WHEN sum(X) IS NOT NULL THEN sum(X) ELSE 0 END "
//   DbtAccess:          " IIF( sum(X) IS NOT NULL , sum(X) , 0.0 ) "
QString sqlNullSafeSum(QStringView sumField, TDBTipi kind);

// The condition on the movement-kind code HareketTurKodu for header records
// ("baslik") or line records ("kalem"), compared exactly; the empty text for
// anything else. Starts and ends with one space.
QString movementKindCondition(QStringView baslikKalem);

}  // namespace kavro::sqlhelpers
