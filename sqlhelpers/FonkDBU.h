// TFonkDB, the helper module of the application's data code.
//
// One object, created at start-up and living until the program ends, offers
// the SQL helpers: dialect translation of SQL text, SQL literals for dates,
// amounts, null-safe sums and movement kinds, texts of business codes and
// amounts in Turkish words. Each operation is a thin entry point over a plain
// function of this folder (Dialect.h, Literals.h, AmountLiteral.h,
// CodeTexts.h, AmountInWords.h) that holds the logic; see there for the
// exact forms.
//
// The module keeps no state between calls. It reads the shared state
// (SharedState.h) at every call: myConnInfo.Db_Type for the dialect,
// my_DBType for the literals; and the process's regional separators
// (RegionalFormat.h) for the time in SQL Server and MySQL literals and for
// amounts given as text. Invalid input raises EFonkDBError (FonkDBError.h).
// Everything runs on the user-interface thread.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

class TADOCommand;
class TADOConnection;
class TADOQuery;
class TFields;

class TFonkDB : public QObject {
    Q_OBJECT

public:
    explicit TFonkDB(QObject* owner = nullptr);

    // The command component: no connection until FormCreate binds it.
    TADOCommand* ExecCMD;

    // --- Queries and statements (QueryHelpers.h) ---------------------------
    // Binds ExecCMD to the control panel's data connection (frmMainKontrol's
    // Bagla_MyConnect, given here by the program); does not open it.
    void FormCreate(TADOConnection* dataConnection);
    // Translates the query's SQL and opens it; false when the open failed.
    bool fnkAdoAktif(TADOQuery* AdoAdi);
    // Translates the statement and executes it through ExecCMD; false when it
    // failed.
    bool fnk_ExecSQLf(const QString& SQLSorgu);
    // Translates the text and returns an empty recordset reference (null):
    // it opens nothing and sends nothing to the database.
    void* fnk_RcrdSetAktif(const QString& sqlQuery);
    // Re-runs an open query and returns to the current record (or the first).
    void fnk_ReLoad(TADOQuery* AdoAdi);
    // Re-runs an open query and moves to the record whose IDFieldAdi is IDNo.
    void fnk_ReLoad_id(TADOQuery* AdoAdi, const QString& IDFieldAdi, int IDNo);
    // Copies the listed stored fields from the source's current record to the
    // target's (the caller starts and posts the edit). Answers whether every
    // eligible field was copied.
    bool fnk_TabloAktar(TADOQuery* adoKaynakTBL, TADOQuery* adoHedefTBL, const TFields& iFieldList);

    // --- SQL dialect -------------------------------------------------------
    // Metin rewritten for myConnInfo.Db_Type ("msSQL", "mySQL", "Access";
    // any other kind leaves it unchanged).
    QString MSSQLSorgu(QString Metin) const;

    // --- SQL literals and expressions (by my_DBType) -----------------------
    QString fnk_SQLTarih(const QDateTime& dateTime) const;
    QString fnk_SQLTarihSaat(const QDateTime& dateTime) const;
    QString fnk_Sum_SQL(const QString& SumField) const;
    QString fnk_VarToStr_SQL(const QVariant& TutarString) const;
    QString fnk_queryHareket(const QString& baslikKalem) const;

    // --- Code texts ---------------------------------------------------------
    QString fnk_eFaturaTurKodu(int eFaturaTurID) const;
    QString HareketTuruIDtoTXT(int HareketTurID) const;
    // The codes are read from the current record (a null code counts as 0);
    // a missing field or a value that is no integer raises the data-access
    // layer's EDatabaseError. The cursor does not move.
    QString fnk_OdemeSekliTXT(const TADOQuery& xAdo) const;  // field "OdemeKodu"
    QString fnk_IslemKoduTXT(const TADOQuery& xAdo) const;   // "IslemKodu", "HareketTurKodu", "OdemeKodu"

    // --- Amount in words ----------------------------------------------------
    // iDonusTuru is 0, 1 or 2 (TutarDonusTuru in AmountInWords.h); any other
    // value raises EFonkDBError.
    QString fnk_TutarYaziIle(long double tutar, const QString& TLTxt, const QString& KurusTxt, int iDonusTuru) const;
};

// The process-wide instance, created by the program at start-up after the
// control-panel window; null before that.
extern TFonkDB* FonkDB;
