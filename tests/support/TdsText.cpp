#include "tests/support/TdsText.h"

#include <QString>

namespace kavro::fake {

std::string toUtf8(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

std::u16string toUtf16(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toStdU16String();
}

}  // namespace kavro::fake
