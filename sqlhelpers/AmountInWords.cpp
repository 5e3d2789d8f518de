#include "sqlhelpers/AmountInWords.h"

#include <charconv>
#include <cmath>

#include "sqlhelpers/FonkDBError.h"
#include "sqlhelpers/Hundredths.h"

namespace kavro::sqlhelpers {

namespace {

// Indexed by the digit; index 0 is never written.
constexpr QStringView kOnes[] = {u"", u"BİR", u"İKİ", u"ÜÇ", u"DÖRT", u"BEŞ", u"ALTI", u"YEDİ", u"SEKİZ", u"DOKUZ"};
constexpr QStringView kTens[] = {u"",     u"ON",     u"YİRMİ",  u"OTUZ",   u"KIRK",
                                 u"ELLİ", u"ALTMIŞ", u"YETMİŞ", u"SEKSEN", u"DOKSAN"};
// Group names from the highest group (10^15) down to the units, which have none.
constexpr QStringView kGroupNames[] = {u"KATRİLYON", u"TRİLYON", u"MİLYAR", u"MİLYON", u"BİN", u""};
constexpr QStringView kHundred = u"YÜZ";
constexpr int kGroups = 6;
constexpr int kThousandsGroup = 4;                                // index into kGroupNames
constexpr std::uint64_t kHighestGroupUnit = 1000000000000000ULL;  // 10^15

void appendGroup(QString& out, unsigned group, int groupIndex) {
    if (group == 0) return;
    if (group == 1 && groupIndex == kThousandsGroup) {
        out.append(kGroupNames[kThousandsGroup]);  // "BİN", not "BİRBİN"
        return;
    }
    const unsigned hundreds = group / 100;
    const unsigned tens = group / 10 % 10;
    const unsigned ones = group % 10;
    if (hundreds > 1) out.append(kOnes[hundreds]);
    if (hundreds > 0) out.append(kHundred);
    out.append(kTens[tens]);
    out.append(kOnes[ones]);
    out.append(kGroupNames[groupIndex]);
}

void appendLiraWords(QString& out, std::uint64_t lira) {
    std::uint64_t unit = kHighestGroupUnit;
    for (int groupIndex = 0; groupIndex < kGroups; ++groupIndex) {
        appendGroup(out, static_cast<unsigned>(lira / unit % 1000), groupIndex);
        unit /= 1000;
    }
}

void appendKurusWords(QString& out, unsigned kurus) {
    out.append(kTens[kurus / 10]);
    out.append(kOnes[kurus % 10]);
}

// The amount as a message shows it: shortest round-trip form, no locale.
QString describeAmount(long double amount) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, amount);
    if (error != std::errc{}) return QStringLiteral("?");
    return QString::fromLatin1(buffer, end - buffer);
}

[[noreturn]] void rejectAmount(long double amount, const char* why) {
    throw EFonkDBError(
        QStringLiteral("fnk_TutarYaziIle: the amount %1 %2").arg(describeAmount(amount), QLatin1String(why)));
}

Hundredths checkedAmount(long double tutar) {
    if (std::isnan(tutar)) rejectAmount(tutar, "is not a number");
    if (tutar < 0) rejectAmount(tutar, "is negative; only amounts of zero or more can be spelled");
    if (!(tutar < kHundredthsLimit)) rejectAmount(tutar, "is too large; amounts must be below 10^18");
    const Hundredths rounded = roundToHundredths(tutar);
    if (rounded.units >= 1000000000000000000ULL) rejectAmount(tutar, "rounds to 10^18; amounts must be below 10^18");
    return rounded;
}

}  // namespace

QString liraWords(std::uint64_t lira) {
    QString out;
    appendLiraWords(out, lira);
    return out;
}

QString kurusWords(unsigned kurus) {
    QString out;
    appendKurusWords(out, kurus);
    return out;
}

TutarDonusTuru tutarDonusTuruOf(int iDonusTuru) {
    if (iDonusTuru != TutarLiraVeKurus && iDonusTuru != TutarSadeceLira && iDonusTuru != TutarSadeceKurus) {
        throw EFonkDBError(
            QStringLiteral(
                "fnk_TutarYaziIle: return kind %1 is unknown; it must be 0 (lira and kuruş), 1 (lira) or 2 (kuruş)")
                .arg(iDonusTuru));
    }
    return static_cast<TutarDonusTuru>(iDonusTuru);
}

QString amountInWords(long double tutar, QStringView TLTxt, QStringView KurusTxt, TutarDonusTuru donusTuru) {
    const Hundredths amount = checkedAmount(tutar);

    QString out;
    out.reserve(160 + TLTxt.size() + KurusTxt.size());
    if (donusTuru == TutarSadeceKurus) {
        appendKurusWords(out, amount.hundredths);
        out.append(u' ');
        out.append(KurusTxt);
        return out;
    }
    appendLiraWords(out, amount.units);
    out.append(u' ');
    out.append(TLTxt);
    if (donusTuru == TutarLiraVeKurus && amount.hundredths != 0) {
        out.append(u'-');
        appendKurusWords(out, amount.hundredths);
        out.append(u' ');
        out.append(KurusTxt);
    }
    return out;
}

}  // namespace kavro::sqlhelpers
