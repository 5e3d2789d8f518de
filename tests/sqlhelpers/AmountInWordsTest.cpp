// Amount in words: the worked examples, the return kinds, rounding to kuruş,
// the range of the groups and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QStringPrinter.h"
#include "TestLocale.h"
#include "sqlhelpers/AmountInWords.h"
#include "sqlhelpers/FonkDBError.h"

using namespace kavro::sqlhelpers;

namespace {

struct Words {
    long double amount;
    const char16_t* lira;   // the lira words
    const char16_t* kurus;  // the kuruş words
};

const Words kWorkedExamples[] = {
    {0.0L, u"", u""},
    {0.50L, u"", u"ELLİ"},
    {1.0L, u"BİR", u""},
    {11.0L, u"ONBİR", u""},
    {100.0L, u"YÜZ", u""},
    {115.0L, u"YÜZONBEŞ", u""},
    {200.0L, u"İKİYÜZ", u""},
    {999.0L, u"DOKUZYÜZDOKSANDOKUZ", u""},
    {1000.0L, u"BİN", u""},
    {1001.0L, u"BİNBİR", u""},
    {2000.0L, u"İKİBİN", u""},
    {11000.0L, u"ONBİRBİN", u""},
    {21001.0L, u"YİRMİBİRBİNBİR", u""},
    {101000.0L, u"YÜZBİRBİN", u""},
    {300300.0L, u"ÜÇYÜZBİNÜÇYÜZ", u""},
    {1000000.0L, u"BİRMİLYON", u""},
    {1001000.0L, u"BİRMİLYONBİN", u""},
    {1000000000.0L, u"BİRMİLYAR", u""},
    {1000000000000.0L, u"BİRTRİLYON", u""},
    {1000000000000000.0L, u"BİRKATRİLYON", u""},
    {7.05L, u"YEDİ", u"BEŞ"},
    {7.10L, u"YEDİ", u"ON"},
    {12.30L, u"ONİKİ", u"OTUZ"},
    {1234.56L, u"BİNİKİYÜZOTUZDÖRT", u"ELLİALTI"},
    {2500.75L, u"İKİBİNBEŞYÜZ", u"YETMİŞBEŞ"},
    // Beyond the thirteen integer places of the old mask, and 18 digits.
    {12345678901234.0L, u"ONİKİTRİLYONÜÇYÜZKIRKBEŞMİLYARALTIYÜZYETMİŞSEKİZMİLYONDOKUZYÜZBİRBİNİKİYÜZOTUZDÖRT", u""},
    {100000000000000001.0L, u"YÜZKATRİLYONBİR", u""},
    {999999999999999999.0L,
     u"DOKUZYÜZDOKSANDOKUZKATRİLYONDOKUZYÜZDOKSANDOKUZTRİLYONDOKUZYÜZDOKSANDOKUZMİLYAR"
     u"DOKUZYÜZDOKSANDOKUZMİLYONDOKUZYÜZDOKSANDOKUZBİNDOKUZYÜZDOKSANDOKUZ",
     u""},
    {1001001.0L, u"BİRMİLYONBİNBİR", u""},
    {1000001000.0L, u"BİRMİLYARBİN", u""},
    {0.01L, u"", u"BİR"},
    {0.99L, u"", u"DOKSANDOKUZ"},
    // Rounding to kuruş, half away from zero on the amount as written.
    {0.125L, u"", u"ONÜÇ"},
    {1.005L, u"BİR", u"BİR"},
    {0.995L, u"BİR", u""},
    {999.999L, u"BİN", u""},
    {7.004L, u"YEDİ", u""},
    {-0.0L, u"", u""},
};

TEST(AmountInWordsTest, SpellsLiraAndKurus) {
    for (const Words& w : kWorkedExamples) {
        SCOPED_TRACE(static_cast<double>(w.amount));
        // Kind 1 with an empty currency text is the lira words and a space; kind 2 the same for kuruş.
        EXPECT_EQ(amountInWords(w.amount, u"", u"", TutarSadeceLira), QString::fromUtf16(w.lira) + u' ');
        EXPECT_EQ(amountInWords(w.amount, u"", u"", TutarSadeceKurus), QString::fromUtf16(w.kurus) + u' ');
    }
}

TEST(AmountInWordsTest, ReturnKindsPlaceCurrencyTextsAndHyphen) {
    struct Kind {
        long double amount;
        TutarDonusTuru kind;
        const char16_t* result;
    };
    const Kind kinds[] = {
        {1234.56L, TutarLiraVeKurus, u"BİNİKİYÜZOTUZDÖRT LİRA-ELLİALTI KURUŞ"},
        {1234.56L, TutarSadeceLira, u"BİNİKİYÜZOTUZDÖRT LİRA"},
        {1234.56L, TutarSadeceKurus, u"ELLİALTI KURUŞ"},
        {1000.0L, TutarLiraVeKurus, u"BİN LİRA"},
        {0.0L, TutarLiraVeKurus, u" LİRA"},
        {0.0L, TutarSadeceKurus, u" KURUŞ"},
        {0.50L, TutarLiraVeKurus, u" LİRA-ELLİ KURUŞ"},
        {5.0L, TutarSadeceKurus, u" KURUŞ"},
        {5.0L, TutarLiraVeKurus, u"BEŞ LİRA"},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(QString::fromUtf16(k.result).toStdString());
        EXPECT_EQ(amountInWords(k.amount, u"LİRA", u"KURUŞ", k.kind), QString::fromUtf16(k.result));
    }
}

TEST(AmountInWordsTest, SameWordsUnderEveryLocale) {
    // The old form wrote the amount with the locale's decimal separator and
    // broke wherever that was not a comma; the words must not depend on it.
    for (const char* name : {"C", "tr_TR.UTF-8", "fi_FI.UTF-8"}) {
        ScopedLocale locale(name);
        if (!locale.active()) continue;
        SCOPED_TRACE(name);
        EXPECT_EQ(amountInWords(1234.56L, u"TL", u"KR", TutarLiraVeKurus),
                  QStringLiteral("BİNİKİYÜZOTUZDÖRT TL-ELLİALTI KR"));
        EXPECT_EQ(amountInWords(0.5L, u"TL", u"KR", TutarLiraVeKurus), QStringLiteral(" TL-ELLİ KR"));
    }
}

TEST(AmountInWordsTest, RejectsWhatCannotBeSpelled) {
    struct Bad {
        long double amount;
        int kind;
        const char* named;  // what the message must show
    };
    const Bad bad[] = {
        {-5.0L, 0, "-5"},
        {-0.01L, 1, "-0.01"},
        {1e18L, 0, "1e+18"},
        {999999999999999999.5L, 0, "999999999999999999.5"},  // rounds up to 10^18
        {std::numeric_limits<long double>::infinity(), 0, "inf"},
        {std::numeric_limits<long double>::quiet_NaN(), 0, "nan"},
        {1.0L, 3, "3"},
        {1.0L, -1, "-1"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.named);
        try {
            amountInWords(b.amount, u"LİRA", u"KURUŞ", tutarDonusTuruOf(b.kind));
            ADD_FAILURE() << "no error";
        } catch (const EFonkDBError& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(b.named))) << error.what();
        }
    }
}

}  // namespace
