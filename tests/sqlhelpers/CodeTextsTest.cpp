// Code-to-text tables: every listed code, and the codes they do not list.
#include <gtest/gtest.h>

#include "QStringPrinter.h"
#include "sqlhelpers/CodeTexts.h"

using namespace kavro::sqlhelpers;

namespace {

struct CodeText {
    int code;
    const char16_t* text;
};

void expectTable(QString (*lookup)(int), std::initializer_list<CodeText> table, std::initializer_list<int> unlisted) {
    for (const CodeText& entry : table) EXPECT_EQ(lookup(entry.code), QString::fromUtf16(entry.text)) << entry.code;
    for (int code : unlisted) EXPECT_EQ(lookup(code), QString()) << code;
}

TEST(CodeTextsTest, SingleCodeTables) {
    expectTable(eFaturaTurText, {{0, u"NORMAL"}, {1, u"EARSIVFATURA"}, {2, u"EFATURA"}, {3, u"EIRSALIYE"}},
                {4, -1, 100});
    expectTable(odemeSekliText, {{0, u"ACIK HESAP"}, {1, u"KASA"}, {2, u"BANKA"}}, {3, -1});
    expectTable(hareketTuruText,
                {{0, u"CARİ HESAP"},
                 {1, u"STOK"},
                 {2, u"FATURA-ANA"},
                 {3, u"FATURA-KALEMİ"},
                 {4, u"SENET-İŞLEMİ"},
                 {5, u"ÇEK-İŞLEMİ"},
                 {50, u"PERSONEL"}},
                {6, 300, 400, -1, 49, 51});
}

TEST(CodeTextsTest, TransactionKindByMovementDirectionAndPayment) {
    struct Row {
        int hareket;
        int islem;
        int odeme;
        const char16_t* text;
    };
    const Row rows[] = {
        {0, 0, 0, u"BORÇ"},
        {0, 0, 1, u"TEDİYE (K)"},
        {0, 0, 2, u"TEDİYE (B)"},
        {0, 1, 0, u"ALACAK"},
        {0, 1, 1, u"TAHSİLAT (K)"},
        {0, 1, 2, u"TAHSİLAT (B)"},
        {1, 0, 0, u"MAL SATIŞ"},
        {1, 1, 0, u"MAL ALIŞ"},
        {2, 0, 0, u"SATIŞ FATURASI"},
        {2, 1, 3, u"ALIŞ FATURASI"},  // payment kind matters only for movement kind 0
        {3, 0, 0, u"SATIŞ FAT. (K)"},
        {3, 1, 0, u"ALIŞ FAT. (K)"},
        {4, 0, 0, u"BORÇ SENEDİ"},
        {4, 1, 0, u"ALACAK SENEDİ"},
        {5, 0, 0, u"VERİLEN ÇEKLER(B)"},
        {5, 1, 0, u"ALINAN ÇEKLER(A)"},
        {6, 0, 0, u"PERAKENDE SATIŞ"},
        {6, 1, 2, u"----"},
        {300, 0, 0, u"GİDEN İRSALİYE"},
        {300, 1, 0, u"GELEN İRSALİYE"},
        {400, 0, 0, u"ÖDEME-MAAŞ"},
        {400, 1, 1, u"MAAŞ"},
        // Combinations no row lists.
        {0, 1, 3, u""},
        {0, 0, -1, u""},
        {7, 0, 0, u""},
        {50, 0, 0, u""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(islemKoduText(r.islem, r.hareket, r.odeme), QString::fromUtf16(r.text))
            << r.hareket << "/" << r.islem << "/" << r.odeme;
    }
    for (int hareket : {0, 1, 2, 3, 4, 5, 6, 300, 400}) {
        EXPECT_EQ(islemKoduText(2, hareket, 0), QString()) << hareket;
        EXPECT_EQ(islemKoduText(-1, hareket, 0), QString()) << hareket;
    }
}

}  // namespace
