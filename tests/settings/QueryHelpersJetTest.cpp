// The helper module's query operations over the data connection to the
// workspace's real data file: opening and re-running queries, executing
// statements, copying field values, and the errors the database gives.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "state/SharedState.h"
#include "platform/data/DataError.h"
#include "platform/data/TADOConnection.h"
#include "platform/data/TADOQuery.h"
#include "platform/ui/RecordingUi.h"
#include "settings/DataConnection.h"
#include "sqlhelpers/FonkDBU.h"
#include "tests/settings/JetWorkspace.h"
#include "tests/sqlhelpers/QStringPrinter.h"

using namespace kavro::settings;

namespace settingstest {
namespace {

using kavro::ui::Cursor;

// The demo companies in SirketID order; the third is marked deleted.
const QString kAnadolu = "Anadolu Ticaret A.Ş.";
const QString kEge = "Ege Gıda Sanayi Ltd. Şti.";
const QString kMarmara = "Marmara Tekstil Ltd. Şti.";

class QueryHelpersOnJet : public JetWorkspace {
protected:
    void SetUp() override {
        JetWorkspace::SetUp();
        myConnInfo.Db_Type = "Access";
        myConnInfo.dbFileName = "kavroData.fdb";
        myConnInfo.dbFilePassword = dataPassword();
        Bagla_MyConnect.SetLoginPrompt(false);
        Bagla_MyConnect.SetMode(cmShareDenyNone);
        openDataConnection(Bagla_MyConnect);
        fonkDB.FormCreate(&Bagla_MyConnect);
        query.setObjectName("ADOSirket");
        query.SetConnection(&Bagla_MyConnect);
    }

    // The live companies in id order.
    void openCompanies(const QString& orderBy = "SirketID") {
        query.SQL().SetText("Select SirketID, SirketAdi FROM fr_SirketKarti Where Silindi=False ORDER BY " + orderBy);
        ASSERT_TRUE(fonkDB.fnkAdoAktif(&query));
    }
    QString currentName() const { return query.FieldByName("SirketAdi")->AsString(); }

    kavro::ui::RecordingUi ui;
    TADOConnection Bagla_MyConnect;
    TFonkDB fonkDB;
    TADOQuery query;
};

TEST_F(QueryHelpersOnJet, AdoAktifOpensRunsAgainAndReportsRejectedSqlAsFalse) {
    openCompanies();
    EXPECT_EQ(query.RecordCount(), 3);
    query.Last();
    EXPECT_TRUE(fonkDB.fnkAdoAktif(&query)) << "an open query runs again";
    EXPECT_EQ(query.RecNo(), 1);

    for (const QString& rejected : {QString("Select * from fr_Yok"), QString("Select Yok FROM fr_SirketKarti"),
                                    QString("Select SirketAdi FROM fr_SirketKarti Where"),
                                    QString("Select SirketAdi FROM fr_SirketKarti Where Silindi=\"evet\" +")}) {
        SCOPED_TRACE(rejected.toStdString());
        query.SQL().SetText(rejected);
        EXPECT_FALSE(fonkDB.fnkAdoAktif(&query));
        EXPECT_FALSE(query.Active());
        EXPECT_EQ(query.SQL().Text(), rejected + "\n");
    }
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(ui.cursors.empty());
}

TEST_F(QueryHelpersOnJet, AdoAktifForSqlServerLeavesTheTranslatedTextAndRunsIt) {
    myConnInfo.Db_Type = "msSQL";
    query.SQL().Add("Select SirketID FROM fr_SirketKarti ");
    query.SQL().Add("Where Silindi=False ");
    EXPECT_TRUE(fonkDB.fnkAdoAktif(&query));
    EXPECT_EQ(query.SQL().Text(), "Select SirketID FROM fr_SirketKarti \nWhere Silindi=0 \n");
    EXPECT_EQ(query.RecordCount(), 3);

    query.SQL().SetText("Select Yok FROM fr_SirketKarti Where Varsayilan=True");
    EXPECT_FALSE(fonkDB.fnkAdoAktif(&query));
    EXPECT_EQ(query.SQL().Text(), "Select Yok FROM fr_SirketKarti Where Varsayilan=1\n") << "translated either way";
}

TEST_F(QueryHelpersOnJet, ExecSQLfIsTrueForStatementsWithoutRowsAndFalseForRejectedOnes) {
    struct Case {
        QString dbType;
        QString sql;
        bool ran;
    } cases[] = {
        {"Access", "CREATE TABLE fr_Not (NotID COUNTER PRIMARY KEY, Metin TEXT(50), Okundu YESNO)", true},
        {"Access", "INSERT INTO fr_Not (Metin, Okundu) VALUES (\"ilk not\", False)", true},
        {"Access", "UPDATE fr_SirketKarti SET Telefon = '0' & Telefon WHERE SirketID = 2", true},
        {"Access", "DELETE FROM fr_Not WHERE NotID = 99", true},
        {"Access", "Select * FROM fr_Not", true},  // its rows are released unread
        {"msSQL", "UPDATE fr_Not SET Okundu=True", true},
        {"Access", "UPDATE fr_Yok SET Metin = 'x'", false},
        {"Access", "INSERT INTO fr_Not (NotID, Metin) VALUES (1, 'aynı anahtar')", false},
        {"Access", "INSERT INTO fr_Not (Metin) VALUES ('" + QString(51, u'ş') + "')", false},
        {"Access", "DELETE FROM", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        myConnInfo.Db_Type = c.dbType;
        EXPECT_EQ(fonkDB.fnk_ExecSQLf(c.sql), c.ran);
    }
    EXPECT_TRUE(ui.messages.isEmpty());

    // What mdbtools reads back: the statements that ran, nothing of the others.
    EXPECT_EQ(exportedRows(dataFile(), "fr_Not"), QStringList{"1;\"ilk not\";1"});
    const QStringList companies = exportedRows(dataFile(), "fr_SirketKarti");
    ASSERT_EQ(companies.size(), 4);
    EXPECT_TRUE(companies[1].contains("\"00232 555 02 02\"")) << companies[1].toStdString();
}

TEST_F(QueryHelpersOnJet, ReLoadKeepsTheRecordOrFallsBackToTheFirst) {
    openCompanies("SirketAdi");
    query.Next();
    ASSERT_EQ(currentName(), kEge);

    // A new company sorts before it: the record is found again by its key.
    ASSERT_TRUE(
        fonkDB.fnk_ExecSQLf("INSERT INTO fr_SirketKarti (SirketAdi, Varsayilan, Silindi) "
                            "VALUES ('Akdeniz Lojistik', False, False)"));
    fonkDB.fnk_ReLoad(&query);
    EXPECT_EQ(query.RecordCount(), 4);
    EXPECT_EQ(currentName(), kEge);
    EXPECT_EQ(query.RecNo(), 3);
    EXPECT_EQ(ui.cursors, (std::vector<Cursor>{Cursor::SqlWait, Cursor::Default}));

    // The current record disappears: the first one is current. The text runs
    // as it stands, not translated again for the kind now in force.
    ASSERT_TRUE(fonkDB.fnk_ExecSQLf("UPDATE fr_SirketKarti SET Silindi = True WHERE SirketID = 2"));
    myConnInfo.Db_Type = "msSQL";
    fonkDB.fnk_ReLoad(&query);
    EXPECT_EQ(query.RecordCount(), 3);
    EXPECT_EQ(query.RecNo(), 1);
    EXPECT_EQ(currentName(), "Akdeniz Lojistik");
    EXPECT_EQ(query.SQL().Text().trimmed(),
              "Select SirketID, SirketAdi FROM fr_SirketKarti Where Silindi=False ORDER BY SirketAdi");
    EXPECT_EQ(ui.current, Cursor::Default);
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(QueryHelpersOnJet, ReLoadLeavesAClosedQueryAndTheCursorAlone) {
    query.SQL().SetText("Select SirketID, SirketAdi FROM fr_SirketKarti");
    fonkDB.fnk_ReLoad(&query);
    fonkDB.fnk_ReLoad_id(&query, "SirketID", 2);
    EXPECT_FALSE(query.Active());
    EXPECT_TRUE(ui.cursors.empty());
}

TEST_F(QueryHelpersOnJet, AFailedReRunPassesTheDatabaseErrorOnWithTheDefaultCursor) {
    TADOQuery notes;
    notes.setObjectName("adoNot");
    notes.SetConnection(&Bagla_MyConnect);
    notes.SQL().SetText("Select NotID FROM fr_Not");
    for (int id : {-1, 0, 1}) {  // fnk_ReLoad, then fnk_ReLoad_id without and with a search
        SCOPED_TRACE(id);
        ASSERT_TRUE(fonkDB.fnk_ExecSQLf("CREATE TABLE fr_Not (NotID LONG)"));
        ASSERT_TRUE(fonkDB.fnkAdoAktif(&notes));
        ASSERT_TRUE(fonkDB.fnk_ExecSQLf("DROP TABLE fr_Not"));
        try {
            if (id < 0)
                fonkDB.fnk_ReLoad(&notes);
            else
                fonkDB.fnk_ReLoad_id(&notes, "NotID", id);
            ADD_FAILURE() << "the re-run succeeded";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains("adoNot")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("kavroData.fdb")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("no such table: fr_Not")) << e.Message().toStdString();
        }
        EXPECT_FALSE(notes.Active());
        EXPECT_EQ(ui.current, Cursor::Default);
    }
    EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(QueryHelpersOnJet, ReLoadIdMovesToTheIdOrStaysOnTheFirst) {
    openCompanies();
    struct Case {
        QString field;
        int id;
        QString expected;
    } cases[] = {{"SirketID", 4, kMarmara},  {"sirketid", 2, kEge},
                 {"SirketID", 0, kAnadolu},  {"SirketID", 3, kAnadolu} /* deleted: not in the result */,
                 {"SirketID", 99, kAnadolu}, {"Yok", 2, kAnadolu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString() + " " + std::to_string(c.id));
        query.Last();
        ui.cursors.clear();
        fonkDB.fnk_ReLoad_id(&query, c.field, c.id);
        EXPECT_EQ(currentName(), c.expected);
        EXPECT_EQ(ui.cursors, (std::vector<Cursor>{Cursor::SqlWait, Cursor::Default}));
    }
}

TEST_F(QueryHelpersOnJet, TabloAktarCopiesOnlyWritableStoredFields) {
    ASSERT_TRUE(
        fonkDB.fnk_ExecSQLf("CREATE TABLE fr_SirketYedek (SirketID LONG, SirketAdi TEXT(225), "
                            "VergiNo TEXT(20), BuyukAd TEXT(225), Etiket TEXT(50))"));
    // The source declares an autonumber, stored texts, an expression (read-only
    // in the result), a calculated field, and a field the target lacks.
    TADOQuery source;
    source.SetConnection(&Bagla_MyConnect);
    source.SQL().SetText(
        "Select SirketID, SirketAdi, VergiNo, Telefon, UCASE(SirketAdi) AS BuyukAd "
        "FROM fr_SirketKarti WHERE SirketID = 2");
    for (const auto& [name, kind] : {std::pair{"SirketID", fkData},
                                     {"SirketAdi", fkData},
                                     {"VergiNo", fkData},
                                     {"Telefon", fkData},
                                     {"BuyukAd", fkData},
                                     {"Etiket", fkCalculated}}) {
        TFieldDef def;
        def.Name = name;
        def.FieldKind = kind;
        if (kind == fkCalculated) def.DataType = ftWideString;
        source.AddField(def);
    }
    source.OnCalcFields = [](TADOQuery& q) {
        q.FieldByName("Etiket")->SetAsString("E-" + q.FieldByName("SirketAdi")->AsString());
    };
    ASSERT_TRUE(fonkDB.fnkAdoAktif(&source));
    ASSERT_EQ(source.FieldByName("SirketID")->DataType(), ftAutoInc);
    ASSERT_TRUE(source.FieldByName("BuyukAd")->ReadOnly());

    TADOQuery target;
    target.SetConnection(&Bagla_MyConnect);
    target.SQL().SetText("Select * FROM fr_SirketYedek");
    ASSERT_TRUE(fonkDB.fnkAdoAktif(&target));
    target.Insert();
    EXPECT_FALSE(fonkDB.fnk_TabloAktar(&source, &target, source.Fields())) << "Telefon has nowhere to go";
    target.Post();

    // Only the stored, writable fields arrived: SirketID, BuyukAd and Etiket stay null.
    EXPECT_EQ(exportedRows(dataFile(), "fr_SirketYedek"), QStringList{";\"" + kEge + "\";\"3250098765\";;"});
}

// Errors of the database carry its message, the file, and the position of
// the fault in the Access statement as written (which follows "in:" when
// SQLite found the fault).
TEST_F(QueryHelpersOnJet, SqlErrorsCarryTheDatabaseMessageAndPosition) {
    struct Case {
        QString sql;
        QString message;
        QString atPosition;  // the text the position points at; empty: none given
    } cases[] = {
        {"Select SirketAdi FROM fr_SirketKarti Where Silindi = = False", "expected an expression but found '='", "= F"},
        {"Select SirketAdi, Yok FROM fr_SirketKarti", "no such column: Yok", "Yok F"},
        {"Select SirketAdi FROM fr_SirketKarti Where SirketID IN (1,",
         "expected ')' but found the end of the statement", ""},
        {"Select * FROM fr_Yok", "no such table: fr_Yok", ""},
    };
    const QRegularExpression where(R"(\(at position (\d+)[^)]*\)(?: in: (.*))?$)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        query.SQL().SetText(c.sql);
        try {
            query.Open();
            ADD_FAILURE() << "the query opened";
        } catch (const EDatabaseError& e) {
            const QString message = e.Message();
            EXPECT_TRUE(message.contains("ADOSirket")) << message.toStdString();
            EXPECT_TRUE(message.contains("kavroData.fdb")) << message.toStdString();
            EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
            if (c.atPosition.isEmpty()) continue;
            const QRegularExpressionMatch m = where.match(message);
            ASSERT_TRUE(m.hasMatch()) << message.toStdString();
            const QString statement = m.hasCaptured(2) ? m.captured(2) : c.sql;
            EXPECT_EQ(statement.mid(m.captured(1).toInt() - 1, c.atPosition.size()), c.atPosition)
                << message.toStdString();
        }
    }
}

}  // namespace
}  // namespace settingstest
