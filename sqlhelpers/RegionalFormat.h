// The process's regional separators: the decimal separator of numbers and the
// separator between hours, minutes and seconds.
//
// They come from the C library's current locale (LC_NUMERIC and LC_TIME, as
// set by setlocale; a Qt application sets them from the environment when it
// starts, so LANG, LC_ALL, LC_NUMERIC and LC_TIME decide). They are read anew
// at every call, so a change of locale takes effect at once. The C and POSIX
// locales give "." and ":".
#pragma once

#include <QString>

namespace kavro::sqlhelpers {

// The decimal separator of LC_NUMERIC, e.g. "," under tr_TR.UTF-8.
QString regionalDecimalSeparator();

// The time separator of LC_TIME, taken from its time format (see
// timeSeparatorOf), e.g. "." under fi_FI.UTF-8.
QString regionalTimeSeparator();

// The text that follows the hour in a strftime time format: "." for
// "%H.%M.%S", ":" for "%T", "%R", "%r" or "%I:%M:%S %p". ":" when the format
// has no hour or nothing between the hour and the next conversion.
QString timeSeparatorOf(const char* timeFormat);

}  // namespace kavro::sqlhelpers
