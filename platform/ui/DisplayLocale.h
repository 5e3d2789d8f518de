// The program's display language: Turkish, whatever the machine's locale.
//
// useTurkishDisplay() makes tr_TR the default QLocale (dates, times and
// numbers that the windows show) and installs Qt's own Turkish translations
// (standard buttons, file dialogs, context menus) from Qt's translations
// folder. The C library's locale is left alone: the SQL literal builders
// follow the process's regional settings, and files and SQL keep their fixed
// forms. The program's own texts are Turkish already and are not translated.
//
// displayText() and displayNumber() are the texts grids show for values.
#pragma once

#include <QString>
#include <QVariant>

namespace kavro::ui {

// Needs a QCoreApplication. Answers whether Qt's Turkish base translation
// (qtbase_tr) was found and installed.
bool useTurkishDisplay();

// A value as a grid shows it, in the default locale: a date-time as the short
// date and short time ("10.01.2022 14:07"), a date-time at midnight or a date
// as the short date ("10.01.2022"), a time as the short time, a fractional
// number with the locale's decimal separator ("1234,5"); anything else,
// whole numbers included, as its text. Null is empty.
QString displayText(const QVariant& value);

// A whole number with the default locale's group separators ("1.234.567").
QString displayNumber(qint64 value);

}  // namespace kavro::ui
