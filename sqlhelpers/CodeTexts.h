// Texts of the business codes the application stores as small integers: the
// kind of an e-invoice, the way a movement is paid, the kind of a movement
// and the direction of a transaction.
//
// Every text is upper case with the Turkish capitals (İ, Ş, Ç, Ö) and stands
// exactly as the application prints it, spaces, hyphens, dots and
// parentheses included. A code, or a combination of codes, that a table does
// not list gives the empty text.
#pragma once

#include <QString>

namespace kavro::sqlhelpers {

// 0 NORMAL, 1 EARSIVFATURA, 2 EFATURA, 3 EIRSALIYE.
QString eFaturaTurText(int eFaturaTurID);

// Payment kind (field OdemeKodu): 0 ACIK HESAP, 1 KASA, 2 BANKA.
QString odemeSekliText(int odemeKodu);

// Movement kind: 0 CARİ HESAP, 1 STOK, 2 FATURA-ANA, 3 FATURA-KALEMİ,
// 4 SENET-İŞLEMİ, 5 ÇEK-İŞLEMİ, 50 PERSONEL.
QString hareketTuruText(int hareketTurID);

// Transaction kind. The movement kind selects a group of two texts, the
// direction (0 or 1) one of them; the payment kind matters only for
// movement kind 0 (current accounts: BORÇ, TEDİYE (K), ... TAHSİLAT (B)).
// The movement kinds known here (0 to 6, 300, 400) are not those of
// hareketTuruText.
QString islemKoduText(int islemKodu, int hareketTurKodu, int odemeKodu);

}  // namespace kavro::sqlhelpers
