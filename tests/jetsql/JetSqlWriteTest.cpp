// Writing through Access SQL: DDL, INSERT (VALUES and SELECT), UPDATE and
// DELETE on a file the engine creates; each statement all-or-nothing; the
// result read back by mdbtools; other sessions see committed changes.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/jetsql/NewFileTest.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/types/Utf8.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"
#include "SessionRows.h"
#include "CommandOutput.h"
#include "VariedTexts.h"

namespace jetsql {
namespace {

using kavrotest::commandOutput;

// Every test here starts from the file NewFileTest::SetUp prepares, with fr_SirketKarti added
// through SQL. Its COUNTER key numbers inserted rows 1, 2, 3 and so on, and its other columns
// cover text, yes/no, bit, currency, date and memo types.
class Writes : public jetsql::NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        // Runs after the base SetUp because the statement goes through its session `s`.
        s->execute(
            "CREATE TABLE fr_SirketKarti (SirketID COUNTER PRIMARY KEY, SirketAdi TEXT(225), Varsayilan YESNO, "
            "Silindi BIT, Bakiye CURRENCY, Acilis DATETIME, Notlar MEMO)");
    }
};

TEST_F(Writes, InsertUpdateDeleteAndReadBack) {
    // Yes/no and bit columns take True/False, and the date literal is month/day/year. This row
    // gets SirketID 1.
    EXPECT_EQ(1, s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Varsayilan, Silindi, Bakiye, Acilis) "
                            "VALUES ('Şişli Ticaret', True, False, 12.5, #3/15/2024 10:30#)"));
    EXPECT_EQ(1, s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Silindi) VALUES (\"çamlıca yapı\", True)"));
    // The SELECT reads the two rows already there and appends ' 2' to each name, so two rows are
    // inserted, numbered 3 and 4. Row 2's null Bakiye is copied as null.
    EXPECT_EQ(2, s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Bakiye) "
                            "SELECT SirketAdi & ' 2', Bakiye FROM fr_SirketKarti"));
    // True reads back as -1 and False as 0. Varsayilan, left out of row 2, reads 0 rather than
    // NULL, while an unset Bakiye stays NULL.
    EXPECT_EQ(
        (Rows{"1|Şişli Ticaret|-1|0|12.5", "2|çamlıca yapı|0|-1|NULL", "3|Şişli Ticaret 2|0|0|12.5",
              "4|çamlıca yapı 2|0|0|NULL"}),
        rowsOf(*s, "SELECT SirketID, SirketAdi, Varsayilan, Silindi, Bakiye FROM fr_SirketKarti ORDER BY SirketID"));
    // The equality ignores case, so the upper-case spelling still finds row 1.
    EXPECT_EQ((Rows{"1"}), rowsOf(*s, "SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi = 'ŞIŞLI TICARET'"));
    // Only row 1 has Varsayilan True, and each date part comes back as it was written.
    EXPECT_EQ((Rows{"2024|3|15|10|30"}),
              rowsOf(*s,
                     "SELECT Year(Acilis), Month(Acilis), Day(Acilis), Hour(Acilis), Minute(Acilis) "
                     "FROM fr_SirketKarti WHERE Varsayilan = True"));

    // '*2' matches rows 3 and 4. Nz turns row 4's null Bakiye into 0, giving 1, and row 3 goes
    // from 12.5 to 13.5.
    EXPECT_EQ(2, s->execute("UPDATE fr_SirketKarti SET Bakiye = Nz(Bakiye, 0) + 1, Notlar = 'güncel' "
                            "WHERE SirketAdi LIKE '*2'"));
    // Only row 2 has Silindi True.
    EXPECT_EQ(1, s->execute("DELETE * FROM fr_SirketKarti WHERE Silindi = True"));
    EXPECT_EQ((Rows{"1|12.5|NULL", "3|13.5|güncel", "4|1.0|güncel"}),
              rowsOf(*s, "SELECT SirketID, Bakiye, Notlar FROM fr_SirketKarti ORDER BY SirketID"));

    // mdbtools reads what was written.
    const std::string json = commandOutput("mdb-json '" + path + "' fr_SirketKarti");
    // mdb-json writes each row as JSON, so a column shows as "name":"value".
    EXPECT_NE(std::string::npos, json.find("\"SirketAdi\":\"Şişli Ticaret\"")) << json;
    EXPECT_NE(std::string::npos, json.find("\"Notlar\":\"güncel\"")) << json;
    // Row 2 is deleted. The closing quote in the search keeps row 4's 'çamlıca yapı 2' from
    // matching.
    EXPECT_EQ(std::string::npos, json.find("çamlıca yapı\"")) << json;
}

TEST_F(Writes, AFailingStatementLeavesNothingBehind) {
    // The table now holds exactly one row, ID 1.
    s->execute("INSERT INTO fr_SirketKarti (SirketAdi) VALUES ('A')");
    // The third row is too long for its column: none of the three stays.
    const std::string tooLong(300, 'x');
    // Each SELECT ... FROM fr_SirketKarti yields one row per existing row. With one row here, the
    // union gives three rows, and the third overflows TEXT(225).
    EXPECT_THROW(s->execute("INSERT INTO fr_SirketKarti (SirketAdi) SELECT 'B' FROM fr_SirketKarti UNION ALL "
                            "SELECT 'C' FROM fr_SirketKarti UNION ALL SELECT '" +
                            tooLong + "' FROM fr_SirketKarti"),
                 JetSqlError);
    // The same over-long value fails in an UPDATE too.
    EXPECT_THROW(s->execute("UPDATE fr_SirketKarti SET SirketAdi = '" + tooLong + "'"), JetSqlError);
    // SirketID 1 already belongs to row 'A', so the primary key rejects the row.
    EXPECT_THROW(s->execute("INSERT INTO fr_SirketKarti (SirketID, SirketAdi) VALUES (1, 'duplicate key')"),
                 JetSqlError);
    // After three failed statements, only the first insert remains.
    EXPECT_EQ((Rows{"1|A"}), rowsOf(*s, "SELECT SirketID, SirketAdi FROM fr_SirketKarti"));
}

// Files this process writes may not grow past `bytes` while it lives (root
// included, unlike a read-only folder): the journal's first write fails.
class FileSizeLimit {
public:
    // Ignores SIGXFSZ before lowering the limit, so a write past the limit fails with an error
    // rather than ending the process with the signal. Only the soft limit rlim_cur changes.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Puts back the saved limit first and then the earlier signal handler, undoing the constructor
    // in reverse order.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    // The limits in force before construction, restored on destruction.
    rlimit saved_{};
    // The SIGXFSZ handler std::signal returned, put back on destruction.
    void (*previous_)(int) = nullptr;
};

// The limit lives only inside the try block. Unwinding destroys it before the catch runs, so every
// later statement runs with the normal limit.
TEST_F(Writes, AFailedCommitFailsTheStatement) {
    s->execute("INSERT INTO fr_SirketKarti (SirketAdi) VALUES ('A')");
    try {
        FileSizeLimit limit(1024);
        s->execute("UPDATE fr_SirketKarti SET SirketAdi = 'B'");
        ADD_FAILURE() << "the UPDATE reported success although its commit failed";
    } catch (const JetSqlError& e) {
        // The error text has to name the database file.
        EXPECT_NE(std::string::npos, std::string(e.what()).find(path)) << e.what();
    }
    // The session that failed still reads the old value.
    EXPECT_EQ((Rows{"A"}), rowsOf(*s, "SELECT SirketAdi FROM fr_SirketKarti"));
    // A new session on the same file sees the same committed state as `s`.
    JetSqlSession fresh(path);
    EXPECT_EQ((Rows{"A"}), rowsOf(fresh, "SELECT SirketAdi FROM fr_SirketKarti"));
    // The failed commit does not leave `s` unable to write.
    EXPECT_EQ(1, s->execute("UPDATE fr_SirketKarti SET SirketAdi = 'C'")) << "the session writes again";
    // `fresh`, opened before this UPDATE, sees the change once it is committed.
    EXPECT_EQ((Rows{"C"}), rowsOf(fresh, "SELECT SirketAdi FROM fr_SirketKarti"));
}

// A change of definition is one transaction, rows rewritten and all: when
// its commit fails the file keeps the old definition and rows.
TEST_F(Writes, AFailedCommitOfADefinitionChangeChangesNothing) {
    // A 3000-character memo, checked with Len afterwards to show the rows came through the failed
    // rewrites unchanged.
    s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Notlar) VALUES ('A', '" + std::string(3000, 'n') + "')");
    // Each statement runs under the 1024-byte limit and is expected to throw. The try swallows the
    // error so the next statement is tried too.
    for (const char* statement :
         {"ALTER TABLE fr_SirketKarti ADD COLUMN Eposta TEXT(50)", "ALTER TABLE fr_SirketKarti DROP COLUMN Notlar",
          "ALTER TABLE fr_SirketKarti ALTER COLUMN Bakiye TEXT(20)",
          "CREATE INDEX ixAd ON fr_SirketKarti (SirketAdi)"}) {
        // A failure message then names the statement that caused it.
        SCOPED_TRACE(statement);
        try {
            // A new limit for each statement. The previous one was destroyed when its try block
            // ended.
            FileSizeLimit limit(1024);
            s->execute(statement);
            ADD_FAILURE() << "the statement reported success although its commit failed";
        } catch (const JetSqlError&) {
        }
    }
    // Opened after all four failures, `fresh` must still see Notlar at its full length and Bakiye
    // still null as currency.
    JetSqlSession fresh(path);
    EXPECT_EQ((Rows{"1|A|3000|NULL"}),
              rowsOf(fresh, "SELECT SirketID, SirketAdi, Len(Notlar), Bakiye FROM fr_SirketKarti"));
    // The added column Eposta must not exist.
    EXPECT_THROW(rowsOf(fresh, "SELECT Eposta FROM fr_SirketKarti"), JetSqlError);
    {
        // Read through the engine directly: the index ixAd must be absent, and the checker must
        // report no problem. The block closes this handle before the session writes again.
        auto db = jet::Database::open(path);
        EXPECT_EQ(nullptr, db->table("fr_SirketKarti")->findIndex("ixAd"));
        for (const std::string& p : jet::checkDatabase(*db).problems) ADD_FAILURE() << p;
    }
    // Without the limit, the same DROP COLUMN succeeds, and `fresh` sees only the remaining
    // columns.
    s->execute("ALTER TABLE fr_SirketKarti DROP COLUMN Notlar");
    EXPECT_EQ((Rows{"1|A"}), rowsOf(fresh, "SELECT SirketID, SirketAdi FROM fr_SirketKarti"));
}

// `other` is opened before any change, so each result below shows it picking up commits made
// through `s`.
TEST_F(Writes, CreateAndDropTableAreSeenByOtherSessions) {
    JetSqlSession other(path);
    // The fixture table starts empty.
    EXPECT_EQ((Rows{"0"}), rowsOf(other, "SELECT Count(*) FROM fr_SirketKarti"));
    s->execute(
        "CREATE TABLE fr_SirketDonem (DonemID AUTOINCREMENT, BagliSirketID LONG, DonemKodu TEXT(20), "
        "Silindi YESNO, CONSTRAINT pk PRIMARY KEY (DonemID))");
    // The AUTOINCREMENT key gives this first row DonemID 1.
    s->execute("INSERT INTO fr_SirketDonem (BagliSirketID, DonemKodu) VALUES (7, '2024')");
    s->execute("INSERT INTO fr_SirketKarti (SirketAdi) VALUES ('X')");
    EXPECT_EQ((Rows{"1"}), rowsOf(other, "SELECT Count(*) FROM fr_SirketKarti"));
    EXPECT_EQ((Rows{"1|7|2024"}), rowsOf(other, "SELECT DonemID, BagliSirketID, DonemKodu FROM fr_SirketDonem"));
    s->execute("DROP TABLE fr_SirketDonem");
    // Once the table is dropped, `other` can no longer query it.
    EXPECT_THROW(rowsOf(other, "SELECT * FROM fr_SirketDonem"), JetSqlError);
    EXPECT_THROW(s->execute("CREATE TABLE fr_SirketKarti (x LONG)"), JetSqlError) << "the name is taken";
}

// A RowWrite names a table, an optional key (nullopt inserts) and column/value pairs. The returned
// WrittenRow carries the key and the stored values in column order: 0 SirketID, 1 SirketAdi, 2
// Varsayilan, 4 Bakiye.
TEST_F(Writes, WriteRowConvertsAndReturnsTheStoredRow) {
    RowWrite insert{"fr_SirketKarti", std::nullopt, {{"SirketAdi", std::string("Yeni")}, {"Bakiye", 3.25}}};
    const WrittenRow first = s->writeRow(insert);
    // Values not set come back filled in, for example Varsayilan as false.
    EXPECT_EQ(jet::Value(int32_t(1)), first.values[0]) << "the autonumber the engine gave";
    EXPECT_EQ(jet::Value(false), first.values[2]);
    // With a key, the write updates that row. The int64 -1 is stored as yes/no true.
    RowWrite update{"fr_SirketKarti", first.key, {{"Varsayilan", int64_t{-1}}, {"SirketAdi", std::string("Eski")}}};
    const WrittenRow second = s->writeRow(update);
    EXPECT_EQ(first.key, second.key);
    EXPECT_EQ(jet::Value(std::string("Eski")), second.values[1]);
    EXPECT_EQ(jet::Value(true), second.values[2]);
    // Bakiye keeps 3.25 from the insert, held as Currency{32500}, which is 3.25 times 10000.
    EXPECT_EQ(jet::Value(jet::Currency{32500}), second.values[4]);
    // The table has only one row, so first.key + 1 names no row and the write throws.
    RowWrite gone{"fr_SirketKarti", first.key + 1, {{"SirketAdi", std::string("?")}}};
    EXPECT_THROW(s->writeRow(gone), JetSqlError);
    // A column the table lacks makes the write throw.
    RowWrite badColumn{"fr_SirketKarti", std::nullopt, {{"Yok", std::string("?")}}};
    EXPECT_THROW(s->writeRow(badColumn), JetSqlError);
}

// The two inserts get IDs 1 ('r0') and 2 ('r1'). Both the equality and the range must find only
// row 2.
TEST_F(Writes, IndexSeeksFindRowsTheEngineWrote) {
    for (int i = 0; i < 2; ++i)
        s->execute("INSERT INTO fr_SirketKarti (SirketAdi) VALUES ('r" + std::to_string(i) + "')");
    EXPECT_EQ((Rows{"r1"}), rowsOf(*s, "SELECT SirketAdi FROM fr_SirketKarti WHERE SirketID = 2"));
    EXPECT_EQ((Rows{"1"}), rowsOf(*s, "SELECT Count(*) FROM fr_SirketKarti WHERE SirketID > 1 AND SirketID < 3"));
}

// The UNIQUE constraint puts an index on Tutar. The amounts include a negative value, a value with
// three decimals and a large value.
TEST_F(Writes, CurrencyIndexSeeksFindWhatAScanFinds) {
    s->execute("CREATE TABLE Fiyat (ID COUNTER PRIMARY KEY, Tutar CURRENCY, CONSTRAINT TutarU UNIQUE (Tutar))");
    const std::vector<std::string> amounts{"-0.07", "0.01", "0.07",  "0.1",   "0.29",    "0.3",
                                           "0.57",  "1.15", "2.675", "19.99", "1234.56", "922337203685.47"};
    // Inserted in list order, so amounts[k] gets ID k + 1.
    for (const std::string& a : amounts) s->execute("INSERT INTO Fiyat (Tutar) VALUES (" + a + ")");
    for (const std::string& a : amounts) {
        for (const char* op : {"=", ">=", ">", "<=", "<"}) {
            // For example " >= 0.29 ORDER BY ID".
            const std::string condition = std::string(" ") + op + " " + a + " ORDER BY ID";
            const uint64_t seeks = s->statistics().indexSeeks;
            const Rows seek = rowsOf(*s, "SELECT ID FROM Fiyat WHERE Tutar" + condition);
            // Each query on the bare column must take exactly one index seek.
            EXPECT_EQ(seeks + 1, s->statistics().indexSeeks) << condition;
            // `Tutar + 0` is an expression, which no index serves, so it gives the scan result the
            // seek must match.
            EXPECT_EQ(rowsOf(*s, "SELECT ID FROM Fiyat WHERE Tutar + 0" + condition), seek) << "Tutar" << condition;
        }
    }
    // 0.07 is the third amount inserted.
    EXPECT_EQ((Rows{"3"}), rowsOf(*s, "SELECT ID FROM Fiyat WHERE Tutar = 0.07"));
}

TEST_F(Writes, DoubleMinusIsTwoMinusSigns) {
    s->execute("CREATE TABLE Kisi (ID COUNTER PRIMARY KEY, Puan LONG)");
    for (const char* puan : {"10", "10", "5"}) s->execute(std::string("INSERT INTO Kisi (Puan) VALUES (") + puan + ")");
    // `--5` reads as minus minus five, so row 3 goes from 5 to 10. Only row 3 changes.
    EXPECT_EQ(1, s->execute("UPDATE Kisi SET Puan = Puan--5 WHERE ID = 3"));
    EXPECT_EQ((Rows{"1|10", "2|10", "3|10"}), rowsOf(*s, "SELECT ID, Puan FROM Kisi ORDER BY ID"));
}

TEST_F(Writes, PlusJoinsTextColumnsAndIndexSeeksStay) {
    s->execute("CREATE TABLE Kisi (ID COUNTER PRIMARY KEY, Adi TEXT(20), Soyadi TEXT(20), Puan LONG)");
    s->execute("INSERT INTO Kisi (Adi, Soyadi, Puan) VALUES ('Ali', 'Kaya', 10)");
    s->execute("INSERT INTO Kisi (Adi, Puan) VALUES ('Veli', 5)");
    // `+` joins text. Row 2's null Soyadi makes its whole join NULL, while Puan + 1 still computes
    // 6.
    EXPECT_EQ((Rows{"Ali Kaya|11", "NULL|6"}), rowsOf(*s, "SELECT Adi + ' ' + Soyadi, Puan + 1 FROM Kisi ORDER BY ID"));
    const uint64_t seeks = s->statistics().indexSeeks;
    // Each of the next two queries must take one index seek on the ID key. A constant expression
    // on the right, as in `1 + 1`, still seeks.
    EXPECT_EQ((Rows{"Veli"}), rowsOf(*s, "SELECT Adi FROM Kisi WHERE ID > 1"));
    EXPECT_EQ((Rows{"Veli"}), rowsOf(*s, "SELECT Adi FROM Kisi WHERE ID = 1 + 1"));
    EXPECT_EQ(seeks + 2, s->statistics().indexSeeks);
}

TEST_F(Writes, UpdateKeepsNumericColumnsItDoesNotSet) {
    jet::Decimal exact;
    // 1234567890123456789 * 10000 + 1234 is 12345678901234567891234. With scale 4 this is
    // 1234567890123456789.1234, which needs 23 of the 28 digits.
    exact.magnitude = static_cast<unsigned __int128>(1234567890123456789ULL) * 10000 + 1234;
    exact.precision = 28;
    exact.scale = 4;
    {
        // `s` is released before the engine opens the file read-write, and it is recreated after
        // the commit, so the session opens a file that already holds table T.
        s.reset();
        jet::OpenOptions writable;
        writable.mode = jet::OpenMode::ReadWrite;
        auto db = jet::Database::open(path, writable);
        jet::WriteTransaction tx(*db);
        jet::TableSpec definition;
        definition.name = "T";
        jet::ColumnSpec n{"N", jet::ColumnType::Numeric};
        n.precision = 28;
        n.scale = 4;
        definition.columns = {{"ID", jet::ColumnType::Long, 0, true}, n, {"Other", jet::ColumnType::Long}};
        tx.createTable(definition);
        // ID is given an empty value. N is set to the exact decimal and Other to 1.
        tx.insertRow("T", {jet::Value{}, exact, int32_t(1)});
        tx.commit();
        s = std::make_unique<JetSqlSession>(path);
    }
    // Updating only Other must leave N's digits as they were.
    EXPECT_EQ(1, s->execute("UPDATE T SET Other = 2"));
    // N = N writes N back to itself, and Other goes from 2 to 3.
    EXPECT_EQ(1, s->execute("UPDATE T SET N = N, Other = Other + 1"));
    // Read back through the engine directly: column 1 is N and column 2 is Other.
    auto db = jet::Database::open(path);
    auto rows = db->scan("T");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ("1234567890123456789.1234", jet::formatDecimal(std::get<jet::Decimal>(rows.value(1))));
    EXPECT_EQ(jet::Value(int32_t(3)), rows.value(2));
    // A plain literal stored in the NUMERIC column reads back as 2.5.
    s->execute("UPDATE T SET N = 2.5");
    EXPECT_EQ((Rows{"2.5"}), rowsOf(*s, "SELECT N FROM T"));
}

// Uses no fixture. It creates its own password-protected file in a temporary directory named after
// the process id, and removes any file left at that path first.
TEST(JetSqlOpen, PasswordIsChecked) {
    const auto dir = std::filesystem::temp_directory_path() / ("kavro-jetsql-pw-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "p.mdb").string();
    std::filesystem::remove(path);
    jet::CreateOptions options;
    options.password = "s3cret";
    jet::createDatabase(path, options);
    // A wrong password and no password both fail to open the file. Only the password it was
    // created with succeeds.
    EXPECT_THROW(JetSqlSession(path, {std::string("wrong"), false}), std::exception);
    EXPECT_THROW(JetSqlSession(path, {}), std::exception);
    JetSqlSession ok(path, {std::string("s3cret"), false});
    // CREATE TABLE affects no rows, so execute returns 0.
    EXPECT_EQ(0, ok.execute("CREATE TABLE t (a LONG)"));
    std::filesystem::remove_all(dir);
}

// Turkish text through a UNIQUE and a plain text index: 10 000 rows written
// by SQL, each found again by = through both indexes (case and trailing
// blanks aside, as the collation compares), ranges answer as a scan does,
// and the file stays sound for the checker and mdbtools.
TEST_F(Writes, TurkishTextIndexesFindEveryRow) {
    // Parca gets 100 rows numbered '000' to '099'. Ad is first[i % 14] plus second[(i / 7) % 8],
    // so i = 0 gives 'Şişli Ticaret'.
    s->execute("CREATE TABLE Parca (No TEXT(3), Ad TEXT(40))");
    const std::vector<std::string> first{"Şişli",   "İzmir",    "Çağrı",   "Gıda",     "Öz",  "Ünlü",     "Ilgaz",
                                         "ıspanak", "O'Connor", "abc.def", "Ali Veli", "C-C", "Kaş-Ören", "ĞÜŞİÖÇ"};
    const std::vector<std::string> second{"Ticaret",  "A.Ş.",         "Ltd. Şti.", "Sanayi",
                                          "Dış Tic.", "ve Ortakları", "İnşaat",    "Tekstil"};
    for (int i = 0; i < 100; ++i) {
        // Three digits and the terminating null fit exactly.
        char no[4];
        std::snprintf(no, sizeof no, "%03d", i);
        const std::string ad = first[size_t(i) % first.size()] + " " + second[size_t(i / 7) % second.size()];
        // A name holding an apostrophe, such as at i = 8, is replaced by the SQL-quoted 'O''Connor
        // ' followed by second[i % 8]. For i = 8 that gives 'O''Connor Ticaret'.
        s->execute("INSERT INTO Parca (No, Ad) VALUES ('" + std::string(no) + "', '" +
                   (ad.find('\'') == std::string::npos ? ad : "O''Connor " + second[size_t(i) % second.size()]) + "')");
    }
    {
        // Access SQL declares no plain index in CREATE TABLE: the engine makes the table.
        auto db = jet::Database::open(path, {jet::OpenMode::ReadWrite, std::nullopt});
        // Cari has the key index on ID plus KodU on Kod and UnvanI on Unvan, the two text indexes
        // the heading describes.
        jet::WriteTransaction tx(*db);
        tx.createTable({"Cari",
                        {{"ID", jet::ColumnType::Long, 0, true},
                         {"Kod", jet::ColumnType::Text, 60},
                         {"Unvan", jet::ColumnType::Text, 100}},
                        {{"PrimaryKey", {{"ID", true}}, true, true},
                         {"KodU", {{"Kod", true}}, true, false},
                         {"UnvanI", {{"Unvan", true}}, false, false}}});
        tx.commit();
    }
    // The cross join of 100 by 100 rows gives 10000 rows. Kod ends in both row numbers, for
    // example 'Şişli Ticaret 000001', so each Kod is distinct. Unvan repeats, because Ad repeats
    // across Parca.
    EXPECT_EQ(10000, s->execute("INSERT INTO Cari (Kod, Unvan) SELECT a.Ad & ' ' & a.No & b.No, a.Ad & ' - ' & b.Ad "
                                "FROM Parca AS a, Parca AS b"));

    const Rows all = rowsOf(*s, "SELECT ID, Kod, Unvan FROM Cari");
    ASSERT_EQ(10000u, all.size());
    const uint64_t scans = s->statistics().fullScans, seeks = s->statistics().indexSeeks;
    // Doubles each apostrophe, then jumps two places past it. 'O'Connor' becomes the literal
    // 'O''Connor'.
    auto quoted = [](std::string text) {
        for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) text.insert(at, "'");
        return "'" + text + "'";
    };
    // Splits each row at its first two bars. Whatever follows the second bar is Unvan.
    for (const std::string& row : all) {
        const size_t bar1 = row.find('|'), bar2 = row.find('|', bar1 + 1);
        const std::string id = row.substr(0, bar1), kod = row.substr(bar1 + 1, bar2 - bar1 - 1),
                          unvan = row.substr(bar2 + 1);
        // Kod is distinct, so exactly one ID comes back.
        ASSERT_EQ((Rows{id}), rowsOf(*s, "SELECT ID FROM Cari WHERE Kod = " + quoted(kod))) << kod;
        const Rows same = rowsOf(*s, "SELECT ID FROM Cari WHERE Unvan = " + quoted(unvan));
        // Unvan repeats, so the row's ID only has to be among those found.
        ASSERT_NE(same.end(), std::find(same.begin(), same.end(), id)) << unvan;
    }
    EXPECT_EQ(scans, s->statistics().fullScans);
    // Two seeks per row, one on Kod and one on Unvan, and no full scan.
    EXPECT_EQ(seeks + 20000, s->statistics().indexSeeks);

    // Case, trailing blanks and near misses: the seek finds what a scan finds.
    for (const std::string probe : {"ŞİŞLİ TİCARET 000001", "şişli ticaret 000001", "izmir ticaret 001000   ",
                                    "ABC.DEF SANAYI 009099", "abcdef Sanayi 009099", "C-C İNŞAAT 011055",
                                    "CC İnşaat 011055", "Ali Veli - Ali Veli", "Öz - Öz", "oz - oz"}) {
        // `& ''` turns the column into an expression, so the left side is a scan, compared with
        // the indexed equality.
        for (const char* column : {"Kod", "Unvan"}) {
            const std::string where = std::string(column) + " = " + quoted(probe) + " ORDER BY ID";
            EXPECT_EQ(rowsOf(*s, "SELECT ID FROM Cari WHERE " + std::string(column) + " & '' = " + quoted(probe) +
                                     " ORDER BY ID"),
                      rowsOf(*s, "SELECT ID FROM Cari WHERE " + where))
                << where;
        }
    }
    // Only the lower bound differs between the two queries: `Kod < high` is the same in both.
    for (const auto& [low, high] : std::vector<std::pair<std::string, std::string>>{
             {"Ç", "D"}, {"I", "J"}, {"ı", "İ"}, {"O'", "Oz"}, {"Şişli T", "Şişli Ü"}}) {
        const std::string range = " >= " + quoted(low) + " AND Kod < " + quoted(high);
        EXPECT_EQ(rowsOf(*s, "SELECT Count(*) FROM Cari WHERE Kod & ''" + range),
                  rowsOf(*s, "SELECT Count(*) FROM Cari WHERE Kod" + range))
            << range;
    }

    // The session is released while the checker and mdbtools read the file, and recreated at the
    // end.
    s.reset();
    {
        auto db = jet::Database::open(path);
        for (const std::string& p : jet::checkDatabase(*db).problems) ADD_FAILURE() << p;
    }
    // mdb-json prints one line per row here, so the line count equals the row count.
    EXPECT_EQ("10000\n", commandOutput("mdb-json '" + path + "' Cari | wc -l"));
    // The Kod of a = row 0 and b = row 1.
    EXPECT_EQ("1\n", commandOutput("mdb-json '" + path + "' Cari | grep -c '\"Kod\":\"Şişli Ticaret 000001\"'"));
    s = std::make_unique<JetSqlSession>(path);
}

// Ranges, BETWEEN and LIKE 'prefix*' on text walk the index and answer what
// a scan answers, on many varied texts (Turkish letters, blanks, hyphens,
// apostrophes, digits, accents, mixed case) against bounds and patterns of
// the same kind; a descending index serves LIKE too.
TEST_F(Writes, TextRangesAndLikeWalkTheIndexAndAnswerAsAScan) {
    // 1500 texts from variedTexts, written straight through the engine.
    const std::vector<std::string> texts = jetsqltest::variedTexts(1500, 2026);
    {
        auto db = jet::Database::open(path, {jet::OpenMode::ReadWrite, std::nullopt});
        jet::WriteTransaction tx(*db);
        // Ad and Ters hold the same texts. TersI's column flag is false, making it the descending
        // index the heading mentions.
        tx.createTable(
            {"Metin",
             {{"ID", jet::ColumnType::Long}, {"Ad", jet::ColumnType::Text, 40}, {"Ters", jet::ColumnType::Text, 40}},
             {{"AdI", {{"Ad", true}}, false, false}, {"TersI", {{"Ters", false}}, false, false}}});
        for (size_t i = 0; i < texts.size(); ++i) {
            jet::Value text = texts[i];
            // Rows 0, 97, 194 and so on hold null in both columns.
            if (i % 97 == 0) text = std::monostate{};
            tx.insertRow("Metin", {int32_t(i), text, text});
        }
        tx.commit();
    }
    auto quoted = [](std::string text) {
        for (size_t at = text.find('\''); at != std::string::npos; at = text.find('\'', at + 2)) text.insert(at, "'");
        return "'" + text + "'";
    };
    // The same condition over a column and over an expression (which no index serves).
    auto check = [&](const std::string& column, const std::string& condition) {
        std::string scan = condition, seek = condition;
        for (size_t at = scan.find('@'); at != std::string::npos; at = scan.find('@', at + 1))
            scan.replace(at, 1, column + " & ''");
        for (size_t at = seek.find('@'); at != std::string::npos; at = seek.find('@', at + 1))
            seek.replace(at, 1, column);
        const JetSqlStats before = s->statistics();
        const Rows got = rowsOf(*s, "SELECT ID FROM Metin WHERE " + seek + " ORDER BY ID");
        EXPECT_EQ(before.fullScans, s->statistics().fullScans) << seek;
        EXPECT_EQ(before.indexSeeks + 1, s->statistics().indexSeeks) << seek;
        // (Null & '' is '': the scan leaves nulls out itself.)
        EXPECT_EQ(rowsOf(*s, "SELECT ID FROM Metin WHERE (" + scan + ") AND " + column + " IS NOT NULL ORDER BY ID"),
                  got)
            << seek;
    };
    // 40 bounds of the same varied kind, including the empty text handled below.
    const std::vector<std::string> bounds = jetsqltest::variedTexts(40, 99, 4);
    for (size_t i = 0; i < bounds.size(); ++i) {
        // `high` is another bound, at (i * 7 + 3) % 40, so i = 0 pairs with 3 and i = 5 with 38.
        // `low` may sort above `high`.
        const std::string low = quoted(bounds[i]), high = quoted(bounds[(i * 7 + 3) % bounds.size()]);
        SCOPED_TRACE(low + " " + high);
        for (const char* op : {"<", "<=", ">", ">="}) check("Ad", "@ " + std::string(op) + " " + low);
        check("Ad", "@ BETWEEN " + low + " AND " + high);
        check("Ad", "@ > " + low + " AND @ < " + high);
        if (bounds[i].empty()) continue;  // LIKE '*' reads every row: a scan
        size_t first = 0;
        // decode moves `first` past the first UTF-8 character, so `first` is its length in bytes,
        // for example 2 for 'Ş'.
        jet::utf8::decode(bounds[i], first);
        for (const char* column : {"Ad", "Ters"}) {
            check(column, "@ LIKE " + quoted(bounds[i] + "*"));
            // The first character goes inside brackets, and `?*` asks for at least one more
            // character after the bound.
            check(column, "@ LIKE " + quoted("[" + bounds[i].substr(0, first) + "]" + bounds[i].substr(first) + "?*"));
        }
    }
    // Fixed patterns: Turkish dotted and dotless letters in both cases, a hyphen, a doubled
    // apostrophe, a digit, a bracketed literal asterisk and a titlecase letter.
    for (const char* pattern : {"'ç*'", "'Ç-*'", "'İ*'", "'i*'", "'I*'", "'ı*'", "'a''*'", "'0*'", "'[*]*'", "'ǅ*'"})
        check("Ad", std::string("@ LIKE ") + pattern);
}

// A unique index lets rows repeat only where every key column is null, as
// Access does: one null among several key columns still counts.
TEST_F(Writes, UniqueIndexesExemptOnlyAllNullKeys) {
    {
        // KodNo is a unique index over Kod and No together.
        auto db = jet::Database::open(path, {jet::OpenMode::ReadWrite, std::nullopt});
        jet::WriteTransaction tx(*db);
        tx.createTable(
            {"Cift",
             {{"ID", jet::ColumnType::Long}, {"Kod", jet::ColumnType::Text, 10}, {"No", jet::ColumnType::Long}},
             {{"KodNo", {{"Kod", true}, {"No", true}}, true, false}}});
        tx.commit();
    }
    s->execute("INSERT INTO Cift (ID, Kod, No) VALUES (1, Null, Null)");
    // Rows 1 and 2 repeat the same all-null key, which the rule allows.
    s->execute("INSERT INTO Cift (ID, Kod, No) VALUES (2, Null, Null)");
    s->execute("INSERT INTO Cift (ID, Kod, No) VALUES (3, Null, 7)");
    s->execute("INSERT INTO Cift (ID, Kod, No) VALUES (4, 'a', Null)");
    // (Null, 7) repeats row 3's key. Only one column is null, so the key still counts.
    EXPECT_THROW(s->execute("INSERT INTO Cift (ID, Kod, No) VALUES (5, Null, 7)"), JetSqlError);
    // 'A' against row 4's 'a' with Null: the comparison ignores case, so the key repeats.
    EXPECT_THROW(s->execute("INSERT INTO Cift (ID, Kod, No) VALUES (6, 'A', Null)"), JetSqlError);
    // The update would give row 2 the same key as row 3, so it is rejected too.
    EXPECT_THROW(s->execute("UPDATE Cift SET No = 7 WHERE ID = 2"), JetSqlError);
    EXPECT_EQ((Rows{"1", "2", "3", "4"}), rowsOf(*s, "SELECT ID FROM Cift ORDER BY ID"));
    // The checker reads the file without the session, which is recreated afterwards.
    s.reset();
    {
        auto db = jet::Database::open(path);
        for (const std::string& p : jet::checkDatabase(*db).problems) ADD_FAILURE() << p;
    }
    s = std::make_unique<JetSqlSession>(path);
}

}  // namespace
}  // namespace jetsql
