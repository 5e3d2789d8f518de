#include "sqlhelpers/AmountLiteral.h"

#include <charconv>
#include <cmath>
#include <string>

#include "sqlhelpers/FonkDBError.h"
#include "sqlhelpers/Hundredths.h"

namespace kavro::sqlhelpers {

namespace {

[[noreturn]] void reject(const QString& what) {
    throw EFonkDBError(QStringLiteral("fnk_VarToStr_SQL: %1").arg(what));
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Parses [blanks][sign]digits[separator digits][(e|E)[sign]digits][blanks]
// with at least one mantissa digit, into a plain ASCII form that from_chars reads.
bool normalizeNumber(QStringView text, QStringView separator, std::string& ascii) {
    text = text.trimmed();
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii.push_back('-');
        ++i;
    }
    int mantissaDigits = 0;
    for (; i < n && isAsciiDigit(text[i]); ++i, ++mantissaDigits) ascii.push_back(static_cast<char>(text[i].unicode()));
    if (!separator.isEmpty() && text.sliced(i).startsWith(separator)) {
        i += separator.size();
        ascii.push_back('.');
        for (; i < n && isAsciiDigit(text[i]); ++i, ++mantissaDigits)
            ascii.push_back(static_cast<char>(text[i].unicode()));
    }
    if (mantissaDigits == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) ascii.push_back(static_cast<char>(text[i++].unicode()));
        int exponentDigits = 0;
        for (; i < n && isAsciiDigit(text[i]); ++i, ++exponentDigits)
            ascii.push_back(static_cast<char>(text[i].unicode()));
        if (exponentDigits == 0) return false;
    }
    return i == n;
}

double parseAmountText(const QString& text, QStringView separator) {
    std::string ascii;
    double value = 0;
    if (normalizeNumber(text, separator, ascii)) {
        const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (error == std::errc{} && end == ascii.data() + ascii.size()) return value;
    }
    reject(QStringLiteral("'%1' is not a number (decimal separator '%2')").arg(text, separator));
}

}  // namespace

double variantToAmount(const QVariant& value, QStringView decimalSeparator) {
    if (!value.isValid()) return 0;
    if (value.isNull())
        reject(QStringLiteral("a null value (%1) is not a number").arg(QLatin1String(value.typeName())));
    double amount = 0;
    switch (value.typeId()) {
        case QMetaType::Bool:
            amount = value.toBool() ? -1 : 0;
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Float:
        case QMetaType::Double:
            amount = value.toDouble();
            break;
        case QMetaType::QString:
            amount = parseAmountText(value.toString(), decimalSeparator);
            break;
        default:
            reject(QStringLiteral("a value of type %1 ('%2') is not a number")
                       .arg(QLatin1String(value.typeName()), value.toString()));
    }
    if (!std::isfinite(amount)) reject(QStringLiteral("the value %1 is not a finite number").arg(value.toString()));
    return amount;
}

QString amountLiteral(double amount) {
    const long double magnitude = std::fabs(static_cast<long double>(amount));
    if (magnitude >= kHundredthsLimit) {
        // A double this large is a whole number; print all its digits.
        char buffer[400];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::fixed);
        if (error != std::errc{}) reject(QStringLiteral("the value %1 cannot be written").arg(amount));
        return QString::fromLatin1(buffer, end - buffer) + QStringLiteral(".00");
    }
    const Hundredths rounded = roundToHundredths(magnitude);
    QString out;
    if (amount < 0 && (rounded.units != 0 || rounded.hundredths != 0)) out.append(u'-');
    out.append(QString::number(rounded.units));
    out.append(u'.');
    out.append(QChar(u'0' + rounded.hundredths / 10));
    out.append(QChar(u'0' + rounded.hundredths % 10));
    return out;
}

QString sqlAmountLiteral(const QVariant& value, QStringView decimalSeparator) {
    return amountLiteral(variantToAmount(value, decimalSeparator));
}

}  // namespace kavro::sqlhelpers
