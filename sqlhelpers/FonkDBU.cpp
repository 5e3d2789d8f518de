#include "sqlhelpers/FonkDBU.h"

#include "state/SharedState.h"
#include "platform/data/TADOCommand.h"
#include "platform/data/TADOQuery.h"
#include "sqlhelpers/AmountInWords.h"
#include "sqlhelpers/AmountLiteral.h"
#include "sqlhelpers/CodeTexts.h"
#include "sqlhelpers/Dialect.h"
#include "sqlhelpers/Literals.h"
#include "sqlhelpers/QueryHelpers.h"
#include "sqlhelpers/RegionalFormat.h"

using namespace kavro::sqlhelpers;

TFonkDB* FonkDB = nullptr;

namespace {

int codeOf(const TADOQuery& query, const char* fieldName) {
    return query.FieldByName(QString::fromLatin1(fieldName))->AsInteger();
}

}  // namespace

TFonkDB::TFonkDB(QObject* owner) : QObject(owner), ExecCMD(new TADOCommand(this)) {
    setObjectName(QStringLiteral("FonkDB"));
    ExecCMD->setObjectName(QStringLiteral("ExecCMD"));
}

void TFonkDB::FormCreate(TADOConnection* dataConnection) {
    ExecCMD->SetConnection(dataConnection);
}

bool TFonkDB::fnkAdoAktif(TADOQuery* AdoAdi) {
    return AdoAdi && kavro::sqlhelpers::activateQuery(*AdoAdi);
}

bool TFonkDB::fnk_ExecSQLf(const QString& SQLSorgu) {
    return kavro::sqlhelpers::executeStatement(*ExecCMD, SQLSorgu);
}

void* TFonkDB::fnk_RcrdSetAktif(const QString& sqlQuery) {
    MSSQLSorgu(sqlQuery);
    return nullptr;
}

void TFonkDB::fnk_ReLoad(TADOQuery* AdoAdi) {
    if (AdoAdi) kavro::sqlhelpers::reloadQuery(*AdoAdi);
}

void TFonkDB::fnk_ReLoad_id(TADOQuery* AdoAdi, const QString& IDFieldAdi, int IDNo) {
    if (AdoAdi) kavro::sqlhelpers::reloadQueryAt(*AdoAdi, IDFieldAdi, IDNo);
}

bool TFonkDB::fnk_TabloAktar(TADOQuery* adoKaynakTBL, TADOQuery* adoHedefTBL, const TFields& iFieldList) {
    if (!adoKaynakTBL || !adoHedefTBL) return false;
    return kavro::sqlhelpers::copyFieldValues(*adoKaynakTBL, *adoHedefTBL, iFieldList) ==
           kavro::sqlhelpers::eligibleFieldCount(iFieldList);
}

QString TFonkDB::MSSQLSorgu(QString Metin) const {
    return translateDialect(std::move(Metin), myConnInfo.Db_Type);
}

QString TFonkDB::fnk_SQLTarih(const QDateTime& dateTime) const {
    return sqlDateLiteral(dateTime, my_DBType);
}

QString TFonkDB::fnk_SQLTarihSaat(const QDateTime& dateTime) const {
    return sqlDateTimeLiteral(dateTime, my_DBType, regionalTimeSeparator());
}

QString TFonkDB::fnk_Sum_SQL(const QString& SumField) const {
    return sqlNullSafeSum(SumField, my_DBType);
}

QString TFonkDB::fnk_VarToStr_SQL(const QVariant& TutarString) const {
    return sqlAmountLiteral(TutarString, regionalDecimalSeparator());
}

QString TFonkDB::fnk_queryHareket(const QString& baslikKalem) const {
    return movementKindCondition(baslikKalem);
}

QString TFonkDB::fnk_eFaturaTurKodu(int eFaturaTurID) const {
    return eFaturaTurText(eFaturaTurID);
}

QString TFonkDB::HareketTuruIDtoTXT(int HareketTurID) const {
    return hareketTuruText(HareketTurID);
}

QString TFonkDB::fnk_OdemeSekliTXT(const TADOQuery& xAdo) const {
    return odemeSekliText(codeOf(xAdo, "OdemeKodu"));
}

QString TFonkDB::fnk_IslemKoduTXT(const TADOQuery& xAdo) const {
    const int islemKodu = codeOf(xAdo, "IslemKodu");
    const int hareketTurKodu = codeOf(xAdo, "HareketTurKodu");
    const int odemeKodu = codeOf(xAdo, "OdemeKodu");
    return islemKoduText(islemKodu, hareketTurKodu, odemeKodu);
}

QString TFonkDB::fnk_TutarYaziIle(long double tutar, const QString& TLTxt, const QString& KurusTxt,
                                  int iDonusTuru) const {
    return amountInWords(tutar, TLTxt, KurusTxt, tutarDonusTuruOf(iDonusTuru));
}
