#include "sqlhelpers/CodeTexts.h"

namespace kavro::sqlhelpers {

namespace {

// The texts of one movement kind, by direction 0 and 1.
struct DirectionTexts {
    const char16_t* direction0;
    const char16_t* direction1;
};

QString byDirection(int islemKodu, DirectionTexts texts) {
    if (islemKodu == 0) return QString::fromUtf16(texts.direction0);
    if (islemKodu == 1) return QString::fromUtf16(texts.direction1);
    return {};
}

QString currentAccountText(int islemKodu, int odemeKodu) {
    switch (odemeKodu) {
        case 0:
            return byDirection(islemKodu, {u"BORÇ", u"ALACAK"});
        case 1:
            return byDirection(islemKodu, {u"TEDİYE (K)", u"TAHSİLAT (K)"});
        case 2:
            return byDirection(islemKodu, {u"TEDİYE (B)", u"TAHSİLAT (B)"});
        default:
            return {};
    }
}

}  // namespace

QString eFaturaTurText(int eFaturaTurID) {
    switch (eFaturaTurID) {
        case 0:
            return QStringLiteral("NORMAL");
        case 1:
            return QStringLiteral("EARSIVFATURA");
        case 2:
            return QStringLiteral("EFATURA");
        case 3:
            return QStringLiteral("EIRSALIYE");
        default:
            return {};
    }
}

QString odemeSekliText(int odemeKodu) {
    switch (odemeKodu) {
        case 0:
            return QStringLiteral("ACIK HESAP");
        case 1:
            return QStringLiteral("KASA");
        case 2:
            return QStringLiteral("BANKA");
        default:
            return {};
    }
}

QString hareketTuruText(int hareketTurID) {
    switch (hareketTurID) {
        case 0:
            return QStringLiteral("CARİ HESAP");
        case 1:
            return QStringLiteral("STOK");
        case 2:
            return QStringLiteral("FATURA-ANA");
        case 3:
            return QStringLiteral("FATURA-KALEMİ");
        case 4:
            return QStringLiteral("SENET-İŞLEMİ");
        case 5:
            return QStringLiteral("ÇEK-İŞLEMİ");
        case 50:
            return QStringLiteral("PERSONEL");
        default:
            return {};
    }
}

QString islemKoduText(int islemKodu, int hareketTurKodu, int odemeKodu) {
    switch (hareketTurKodu) {
        case 0:
            return currentAccountText(islemKodu, odemeKodu);
        case 1:
            return byDirection(islemKodu, {u"MAL SATIŞ", u"MAL ALIŞ"});
        case 2:
            return byDirection(islemKodu, {u"SATIŞ FATURASI", u"ALIŞ FATURASI"});
        case 3:
            return byDirection(islemKodu, {u"SATIŞ FAT. (K)", u"ALIŞ FAT. (K)"});
        case 4:
            return byDirection(islemKodu, {u"BORÇ SENEDİ", u"ALACAK SENEDİ"});
        case 5:
            return byDirection(islemKodu, {u"VERİLEN ÇEKLER(B)", u"ALINAN ÇEKLER(A)"});
        case 6:
            return byDirection(islemKodu, {u"PERAKENDE SATIŞ", u"----"});
        case 300:
            return byDirection(islemKodu, {u"GİDEN İRSALİYE", u"GELEN İRSALİYE"});
        case 400:
            return byDirection(islemKodu, {u"ÖDEME-MAAŞ", u"MAAŞ"});
        default:
            return {};
    }
}

}  // namespace kavro::sqlhelpers
