#include "sqlhelpers/RegionalFormat.h"

#include <langinfo.h>

#include <cstring>

namespace kavro::sqlhelpers {

namespace {

const QString kColon = QStringLiteral(":");

// Hour conversions of strftime, after the optional E or O modifier.
bool isHourConversion(char c) {
    return c == 'H' || c == 'I' || c == 'k' || c == 'l';
}
// Conversions that stand for a whole time written with colons.
bool isColonTimeConversion(char c) {
    return c == 'T' || c == 'R' || c == 'r';
}

}  // namespace

QString regionalDecimalSeparator() {
    return QString::fromUtf8(nl_langinfo(RADIXCHAR));
}

QString regionalTimeSeparator() {
    return timeSeparatorOf(nl_langinfo(T_FMT));
}

QString timeSeparatorOf(const char* timeFormat) {
    if (timeFormat == nullptr) return kColon;
    for (const char* p = timeFormat; *p != '\0'; ++p) {
        if (*p != '%') continue;
        const char* conversion = p + 1;
        if (*conversion == 'E' || *conversion == 'O') ++conversion;
        if (*conversion == '\0') break;
        if (isColonTimeConversion(*conversion)) return kColon;
        if (isHourConversion(*conversion)) {
            const char* start = conversion + 1;
            const char* end = std::strchr(start, '%');
            const qsizetype length = end ? end - start : static_cast<qsizetype>(std::strlen(start));
            return length > 0 ? QString::fromUtf8(start, length) : kColon;
        }
        p = conversion;  // skip the conversion letter ("%%" included)
    }
    return kColon;
}

}  // namespace kavro::sqlhelpers
