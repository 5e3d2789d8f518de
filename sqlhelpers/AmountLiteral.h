// Amounts as SQL numeric literals: 1234.5 gives 1234.50.
//
// The literal has no digit grouping, at least one digit before the point,
// exactly two after it (rounded as Hundredths.h describes), a leading minus
// for negative amounts that do not round to zero, and always a full stop as
// the decimal point, whatever the locale: it is SQL, not text for people.
#pragma once

#include <QString>
#include <QStringView>
#include <QVariant>

namespace kavro::sqlhelpers {

// The number a variant holds:
//   - an invalid (unassigned) QVariant: 0;
//   - a null value of any type: error;
//   - integers and floating-point numbers: their value; Booleans: -1 for true
//     and 0 for false, as the database stores them;
//   - text: a decimal number written with decimalSeparator (blanks around it,
//     a sign and an exponent allowed; no digit grouping);
//   - anything else: error.
// Errors raise EFonkDBError naming the value; so do infinities and NaN.
double variantToAmount(const QVariant& value, QStringView decimalSeparator);

// The literal of a finite number.
QString amountLiteral(double amount);

// variantToAmount, then amountLiteral.
QString sqlAmountLiteral(const QVariant& value, QStringView decimalSeparator);

}  // namespace kavro::sqlhelpers
