// Money amounts in Turkish words, as printed on invoices, receipts and bills.
//
// The words are capitals run together without spaces: 1 234.56 with the
// currency texts LİRA and KURUŞ gives "BİNİKİYÜZOTUZDÖRT LİRA-ELLİALTI KURUŞ".
// The whole part is spelled in six groups of three digits, from KATRİLYON
// (10^15) down to the units; a thousands group of one is "BİN", never
// "BİRBİN" (other groups keep their BİR: BİRMİLYON, YÜZBİRBİN).
//
// The amount is rounded to kuruş as Hundredths.h describes; the result does
// not depend on the locale. Invalid input (a negative amount, not a number,
// 10^18 or more, a return kind other than 0, 1, 2) raises EFonkDBError naming
// the value. The return kind arrives as an integer from the program's callers
// and becomes a TutarDonusTuru in tutarDonusTuruOf, the one place that checks it.
#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace kavro::sqlhelpers {

// What fnk_TutarYaziIle returns; the values are the integers its callers pass.
enum TutarDonusTuru { TutarLiraVeKurus = 0, TutarSadeceLira = 1, TutarSadeceKurus = 2 };

// The return kind of an integer 0, 1 or 2; any other value raises
// EFonkDBError naming it.
TutarDonusTuru tutarDonusTuruOf(int iDonusTuru);

// By donusTuru:
//   TutarLiraVeKurus: lira words, " ", TLTxt; then, only when the kuruş are
//      not zero, "-", kuruş words, " ", KurusTxt.
//   TutarSadeceLira: lira words, " ", TLTxt.
//   TutarSadeceKurus: kuruş words, " ", KurusTxt (also when the kuruş are zero).
// A part that is zero has no words: 0.50 with TutarLiraVeKurus gives
// " LİRA-ELLİ KURUŞ".
QString amountInWords(long double tutar, QStringView TLTxt, QStringView KurusTxt, TutarDonusTuru donusTuru);

// The words of a whole number below 10^18 ("" for 0).
QString liraWords(std::uint64_t lira);

// The words of a kuruş count below 100 ("" for 0).
QString kurusWords(unsigned kurus);

}  // namespace kavro::sqlhelpers
