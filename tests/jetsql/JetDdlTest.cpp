// Data definition through Access SQL: CREATE/DROP INDEX and ALTER TABLE run
// by the engine on a table with rows, one statement after another, each
// checked by its rows or its error and the file read back by mdbtools and
// the integrity check after every step; statements the layer does not run
// fail naming their kind and position.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/jetsql/NewFileTest.h"
#include "jet/Catalog.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"
#include "jetsql/JetSqlSession.h"
#include "CommandOutput.h"
#include "tests/support/jet/JetFixtures.h"
#include "SessionRows.h"

namespace jetsql {
namespace {

using kavrotest::commandOutput;

// Opens the file afresh and reports each integrity problem as a non-fatal failure labelled with
// the step, so every problem of every step is listed and the caller carries on.
void expectSoundFile(const std::string& path, const std::string& step) {
    auto db = jet::Database::open(path);
    for (const std::string& p : jet::checkDatabase(*db).problems) ADD_FAILURE() << step << ": " << p;
}

std::string schemaOf(const std::string& path) {
    // Dumps the schema in the mysql dialect with index and not-null lines included; 2>&1 folds the
    // tool's error messages into the text, so a failure to read the file shows up in the assertion
    // message instead of an empty string.
    return commandOutput("mdb-schema --indexes --not-null '" + path + "' mysql 2>&1");
}

// Each test starts from a new file holding one table with three rows: rows 1 and 3 share the name
// 'Şişli', row 2 has null Bakiye and Notlar, and row 3 holds a 3000-character memo. Later steps
// rely on exactly these values.
class Ddl : public jetsql::NewFileTest {
protected:
    void SetUp() override {
        NewFileTest::SetUp();
        s->execute(
            "CREATE TABLE fr_SirketKarti (SirketID COUNTER PRIMARY KEY, SirketAdi TEXT(100), Kod TEXT(10), "
            "Bakiye CURRENCY, Notlar MEMO)");
        // Row 1 is the only row with every column filled; its Bakiye 10.5 is the value traced
        // through the type changes further down.
        s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Kod, Bakiye, Notlar) VALUES ('Şişli', 'K1', 10.5, 'not')");
        s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Kod) VALUES ('Beykoz', 'K2')");
        // The second 'Şişli' makes any unique index on SirketAdi impossible. The 3000-character
        // memo must come back whole after a column is added and must go when Notlar is dropped.
        s->execute("INSERT INTO fr_SirketKarti (SirketAdi, Kod, Bakiye, Notlar) VALUES ('Şişli', 'K3', 3, '" +
                   std::string(3000, 'n') + "')");
    }
};

// One statement and what follows from it: an error that contains `error`,
// or success, after which `query` gives `rows` and mdb-schema shows
// `schemaHas` and not `schemaLacks`.
struct Step {
    std::string statement;
    // Empty means the statement must succeed; otherwise it must throw a JetSqlError whose message
    // contains this text.
    std::string error;
    // Run only when rows is non-empty too, so a step that names a query but no rows runs no query.
    std::string query;
    Rows rows;
    // Substrings looked for in mdb-schema's output; the file is dumped only when one of the two is
    // set.
    std::string schemaHas;
    std::string schemaLacks;
};

// Ordering by the autonumber makes the rows come back in insert order, 1, 2, 3.
const char* const kAll = "SELECT * FROM fr_SirketKarti ORDER BY SirketID";

TEST_F(Ddl, StatementsChangeTheTableAndLeaveASoundFile) {
    // The steps share one file and run in order, each on the state the previous ones left. ixKod,
    // made by the third step, refuses the duplicate 'K2' and later blocks DROP COLUMN Kod. ixAd is
    // dropped once and the second drop fails. Bakiye goes to TEXT(20), so 10.5 becomes '10.5' and
    // 3 becomes '3'. It then goes to DOUBLE, so Bakiye * 2 gives 21.0 and 6.0. The last insert
    // gets SirketID 4 and the defaults 'x' and 'a', so Zorunlu & Varsayilan is 'xa'.
    const std::vector<Step> steps = {
        {"CREATE INDEX ixAd ON fr_SirketKarti (SirketAdi)",
         "",
         "SELECT SirketID FROM fr_SirketKarti WHERE SirketAdi = 'şişli'",
         {"1", "3"},
         "ADD INDEX `ixAd` (`SirketAdi`)",
         ""},
        // Existing rows that break the new index: nothing changes.
        {"CREATE UNIQUE INDEX ixAdTek ON fr_SirketKarti (SirketAdi)",
         "two rows have the same key",
         "",
         {},
         "",
         "ixAdTek"},
        {"CREATE UNIQUE INDEX ixKod ON fr_SirketKarti (Kod DESC) WITH DISALLOW NULL",
         "",
         "",
         {},
         "ADD UNIQUE INDEX `ixKod` (`Kod`)",
         ""},
        {"INSERT INTO fr_SirketKarti (SirketAdi, Kod) VALUES ('X', 'K2')",
         "would duplicate a key of the unique index 'ixKod'",
         "",
         {},
         "",
         ""},
        {"CREATE INDEX ixAd ON fr_SirketKarti (Kod)", "already has an index of that name", "", {}, "", ""},
        {"CREATE INDEX ixNot ON fr_SirketKarti (Notlar)", "memo and OLE columns cannot be indexed", "", {}, "", ""},
        {"CREATE INDEX ixYok ON fr_SirketKarti (Yok)", "has no column 'Yok'", "", {}, "", ""},
        {"CREATE INDEX ixPk ON fr_SirketKarti (Kod) WITH PRIMARY", "already has a primary key", "", {}, "", ""},
        {"DROP INDEX ixAd ON fr_SirketKarti", "", "", {}, "", "`ixAd`"},
        {"DROP INDEX ixAd ON fr_SirketKarti", "has no index 'ixAd'", "", {}, "", ""},

        {"ALTER TABLE fr_SirketKarti ADD COLUMN Eposta TEXT(100)",
         "",
         kAll,
         {"1|Şişli|K1|10.5|not|NULL", "2|Beykoz|K2|NULL|NULL|NULL",
          "3|Şişli|K3|3.0|" + std::string(3000, 'n') + "|NULL"},
         "`Eposta`\t\t\tvarchar (100)",
         ""},
        {"UPDATE fr_SirketKarti SET Eposta = 'a@b.c' WHERE SirketID = 2",
         "",
         "SELECT Eposta FROM fr_SirketKarti WHERE SirketID = 2",
         {"a@b.c"},
         "",
         ""},
        // A value that does not fit the new type fails the statement whole.
        {"ALTER TABLE fr_SirketKarti ALTER COLUMN Kod LONG",
         "the value 'K1' cannot be converted",
         kAll,
         {},
         "`Kod`\t\t\tvarchar (10)",
         ""},
        {"ALTER TABLE fr_SirketKarti ALTER COLUMN SirketAdi TEXT(3)",
         "holds 3",
         "",
         {},
         "`SirketAdi`\t\t\tvarchar (100)",
         ""},
        {"ALTER TABLE fr_SirketKarti ALTER COLUMN Bakiye TEXT(20)",
         "",
         "SELECT SirketID, Bakiye FROM fr_SirketKarti ORDER BY SirketID",
         {"1|10.5", "2|NULL", "3|3"},
         "`Bakiye`\t\t\tvarchar (20)",
         ""},
        {"ALTER TABLE fr_SirketKarti ALTER COLUMN Bakiye DOUBLE",
         "",
         "SELECT SirketID, Bakiye * 2 FROM fr_SirketKarti WHERE Bakiye IS NOT NULL ORDER BY SirketID",
         {"1|21.0", "3|6.0"},
         "`Bakiye`\t\t\tfloat",
         ""},
        {"ALTER TABLE fr_SirketKarti DROP COLUMN Kod", "part of index 'ixKod'", "", {}, "", ""},
        {"ALTER TABLE fr_SirketKarti DROP COLUMN Notlar",
         "",
         "SELECT * FROM fr_SirketKarti WHERE SirketID = 3",
         {"3|Şişli|K3|3.0|NULL"},
         "",
         "`Notlar`"},
        {"ALTER TABLE fr_SirketKarti DROP Yok", "has no column 'Yok'", "", {}, "", ""},

        {"ALTER TABLE fr_SirketKarti ADD CONSTRAINT uqEposta UNIQUE (Eposta)",
         "",
         "",
         {},
         "ADD UNIQUE INDEX `uqEposta` (`Eposta`)",
         ""},
        {"ALTER TABLE fr_SirketKarti ADD CONSTRAINT pkAd PRIMARY KEY (SirketAdi)",
         "already has a primary key",
         "",
         {},
         "",
         ""},
        {"ALTER TABLE fr_SirketKarti DROP CONSTRAINT uqEposta", "", "", {}, "", "uqEposta"},
        {"ALTER TABLE fr_SirketKarti ADD Sayi SHORT CONSTRAINT uqSayi UNIQUE",
         "",
         "SELECT Count(*) FROM fr_SirketKarti WHERE Sayi IS NULL",
         {"3"},
         "ADD UNIQUE INDEX `uqSayi` (`Sayi`)",
         ""},
        // Required and DefaultValue are properties: the rows already there
        // keep a null, later writes follow them.
        {"ALTER TABLE fr_SirketKarti ADD COLUMN Zorunlu TEXT(5) NOT NULL DEFAULT 'x'",
         "",
         "SELECT Count(*) FROM fr_SirketKarti WHERE Zorunlu IS NULL",
         {"3"},
         "",
         ""},
        {"ALTER TABLE fr_SirketKarti ADD COLUMN Varsayilan TEXT(5) DEFAULT 'a'", "", "", {}, "", ""},
        {"ALTER TABLE MSysObjects ADD COLUMN X LONG", "system table", "", {}, "", ""},

        // The table keeps numbering where it was.
        {"INSERT INTO fr_SirketKarti (SirketAdi, Kod) VALUES ('Yeni', 'K9')",
         "",
         "SELECT SirketID FROM fr_SirketKarti WHERE Kod = 'K9'",
         {"4"},
         "",
         ""},
        {"INSERT INTO fr_SirketKarti (SirketAdi, Kod, Zorunlu) VALUES ('Bos', 'K8', Null)",
         "a value is required",
         "SELECT Zorunlu & Varsayilan FROM fr_SirketKarti WHERE Kod = 'K9'",
         {"xa"},
         "",
         ""},
    };
    for (const Step& step : steps) {
        // Labels every failure below with the statement that caused it.
        SCOPED_TRACE(step.statement);
        if (step.error.empty()) {
            EXPECT_NO_THROW(s->execute(step.statement));
        } else {
            // Only JetSqlError is caught; any other exception escapes and fails the test as a
            // whole.
            try {
                s->execute(step.statement);
                ADD_FAILURE() << "no error";
            } catch (const JetSqlError& e) {
                // A substring match, so the expected text may be any distinctive part of the
                // message.
                EXPECT_NE(std::string::npos, std::string(e.what()).find(step.error)) << e.what();
            }
        }
        // For a failing step this checks that the rows are unchanged. The final step checks the K9
        // row after the refused insert.
        if (!step.query.empty() && !step.rows.empty()) {
            EXPECT_EQ(step.rows, rowsOf(*s, step.query));
        }
        // Absence is checked with its own substring so that a refused CREATE leaves no index of
        // that name behind.
        if (!step.schemaHas.empty() || !step.schemaLacks.empty()) {
            const std::string schema = schemaOf(path);
            if (!step.schemaHas.empty()) {
                EXPECT_NE(std::string::npos, schema.find(step.schemaHas)) << schema;
            }
            if (!step.schemaLacks.empty()) {
                EXPECT_EQ(std::string::npos, schema.find(step.schemaLacks)) << schema;
            }
        }
        // Runs after failed statements as well, so a refused statement must leave the file as
        // sound as a successful one.
        expectSoundFile(path, step.statement);
    }
    // mdb-json reads the file with no part of this engine involved.
    const std::string json = commandOutput("mdb-json '" + path + "' fr_SirketKarti");
    // SirketAdi, Kod and Eposta must appear next to each other in the Beykoz row. An outside
    // reader therefore sees the added column and the value the UPDATE wrote, with no dropped
    // column between them.
    EXPECT_NE(std::string::npos, json.find("\"SirketAdi\":\"Beykoz\",\"Kod\":\"K2\",\"Eposta\":\"a@b.c\"")) << json;
}

TEST_F(Ddl, UniqueIndexRefusesDuplicatesAfterwards) {
    // K1, K2 and K3 are distinct, so the unique index builds on the existing rows.
    s->execute("CREATE UNIQUE INDEX ixKod ON fr_SirketKarti (Kod)");
    EXPECT_THROW(s->execute("INSERT INTO fr_SirketKarti (Kod) VALUES ('K1')"), JetSqlError);
    // An UPDATE is checked against the unique index just as an INSERT is: K3 → K2 collides with
    // row 2.
    EXPECT_THROW(s->execute("UPDATE fr_SirketKarti SET Kod = 'K2' WHERE Kod = 'K3'"), JetSqlError);
    // IGNORE NULL leaves row 2's null Bakiye out of the index.
    s->execute("CREATE INDEX ixBakiye ON fr_SirketKarti (Bakiye) WITH IGNORE NULL");
    // Rows with Bakiye > 1 are row 1 (10.5) and row 3 (3); ordered by Bakiye, 3 comes before 10.5,
    // hence "3", "1".
    EXPECT_EQ((Rows{"3", "1"}), rowsOf(*s, "SELECT SirketID FROM fr_SirketKarti WHERE Bakiye > 1 ORDER BY Bakiye"));
    expectSoundFile(path, "indexes");
}

TEST_F(Ddl, ForeignKeysWriteRelationships) {
    // A foreign key declared inline with CREATE TABLE, with cascading deletes; the mdb-schema
    // check below expects ON DELETE CASCADE for it.
    s->execute(
        "CREATE TABLE fr_Donem (DonemID COUNTER PRIMARY KEY, SirketID LONG CONSTRAINT fkSirket REFERENCES "
        "fr_SirketKarti (SirketID) ON DELETE CASCADE, Yil SHORT)");
    s->execute("INSERT INTO fr_Donem (SirketID, Yil) VALUES (1, 2024)");
    s->execute("CREATE TABLE fr_Kullanici (KullaniciID COUNTER PRIMARY KEY, SirketID LONG, Ad TEXT(20))");
    // SirketID 9 matches no company, so the first refused constraint below fails on existing data.
    s->execute("INSERT INTO fr_Kullanici (SirketID, Ad) VALUES (9, 'a')");
    // The refusals come in this order: a row that refers to nothing; Kod, which has no unique
    // index in this fresh fixture; a text column against a COUNTER; and an index or constraint
    // that carries the relationship on fr_Donem.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"ALTER TABLE fr_Kullanici ADD CONSTRAINT fkK FOREIGN KEY (SirketID) REFERENCES fr_SirketKarti",
         "a row of 'fr_Kullanici' refers to no row"},
        {"ALTER TABLE fr_Kullanici ADD CONSTRAINT fkK FOREIGN KEY (Ad) REFERENCES fr_SirketKarti (Kod)",
         "no unique index covers the referenced columns"},
        {"ALTER TABLE fr_Kullanici ADD CONSTRAINT fkK FOREIGN KEY (Ad) REFERENCES fr_SirketKarti (SirketID)",
         "have different types"},
        {"DROP INDEX fkSirket ON fr_Donem", "in a relationship"},
        {"ALTER TABLE fr_Donem DROP CONSTRAINT fkSirket", "in a relationship"},
    };
    for (const auto& [statement, error] : refused) {
        SCOPED_TRACE(statement);
        try {
            s->execute(statement);
            ADD_FAILURE() << "no error";
        } catch (const JetSqlError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(error)) << e.what();
        }
    }
    // Pointing every user row at company 2 removes the dangling reference, so the same constraint
    // now succeeds.
    s->execute("UPDATE fr_Kullanici SET SirketID = 2");
    s->execute("ALTER TABLE fr_Kullanici ADD CONSTRAINT fkKullanici FOREIGN KEY (SirketID) REFERENCES fr_SirketKarti");
    // The session is destroyed before the file is opened directly and checked.
    s.reset();
    expectSoundFile(path, "relationships");

    // Each table's index of the relationship names the other's.
    auto db = jet::Database::open(path);
    auto parent = db->table("fr_SirketKarti");
    for (const char* childName : {"fr_Donem", "fr_Kullanici"}) {
        auto child = db->table(childName);
        const jet::Index* onChild = nullptr;
        for (const jet::Index& x : child->indexes)
            if (x.kind == jet::IndexKind::ForeignKey) onChild = &x;
        ASSERT_NE(nullptr, onChild) << childName;
        // The child's relationship index must name the parent table by its table-definition page.
        EXPECT_EQ(parent->tdefPage, onChild->relatedTablePage);
        // Checked before indexing so that an out-of-range number fails the test instead of reading
        // past the vector.
        ASSERT_LT(size_t(onChild->relatedIndex), parent->indexes.size());
        const jet::Index& onParent = parent->indexes[size_t(onChild->relatedIndex)];
        EXPECT_EQ(jet::IndexKind::ForeignKey, onParent.kind);
        EXPECT_EQ(child->tdefPage, onParent.relatedTablePage);
        // The link must be mutual: the parent's index points back at the child's table page and at
        // the child's index number.
        EXPECT_EQ(int32_t(onChild->number), onParent.relatedIndex);
    }
    const std::string schema = commandOutput("mdb-schema --relations '" + path + "' postgres 2>&1");
    // Only the inline constraint carries ON DELETE CASCADE. The one added by ALTER TABLE is
    // expected with DEFERRABLE and no delete rule.
    EXPECT_NE(std::string::npos,
              schema.find("ALTER TABLE \"fr_Donem\" ADD CONSTRAINT \"fr_donem_sirketid_fk\" FOREIGN KEY "
                          "(\"sirketid\") REFERENCES \"fr_SirketKarti\"(\"sirketid\") ON DELETE CASCADE"))
        << schema;
    EXPECT_NE(std::string::npos, schema.find("ALTER TABLE \"fr_Kullanici\" ADD CONSTRAINT \"fr_kullanici_sirketid_fk\" "
                                             "FOREIGN KEY (\"sirketid\") REFERENCES \"fr_SirketKarti\"(\"sirketid\") "
                                             "DEFERRABLE"))
        << schema;
    // s was reset above. A new session on the same file leaves the fixture holding one, as at the
    // end of the other tests.
    s = std::make_unique<JetSqlSession>(path);
}

// An Access-made table gains a column and an index; Access's own indexes
// on it are kept and the file stays sound.
TEST(DdlOnAccessFile, ColumnAndIndexOnAnAccessMadeTable) {
    // The test works on a temporary copy, so the shared fixture file is never written.
    jettest::TempCopy copy("V2000_indexTestV2000.mdb");
    {
        // The session lives in this block only, so it is closed before the file is checked and
        // reopened.
        JetSqlSession session(copy.path());
        const Rows before = rowsOf(session, "SELECT id, data FROM Table1 ORDER BY id");
        session.execute("ALTER TABLE Table1 ADD COLUMN Yeni DATETIME");
        session.execute("CREATE INDEX ixData ON Table1 (data)");
        // Adding a column and an index must leave the existing id and data values as they were.
        EXPECT_EQ(before, rowsOf(session, "SELECT id, data FROM Table1 ORDER BY id"));
        // Count skips nulls, and every existing row holds null in the new column, so the count is
        // 0.
        EXPECT_EQ((Rows{"0"}), rowsOf(session, "SELECT Count(Yeni) FROM Table1"));
    }
    expectSoundFile(copy.path(), "Access-made file");
    // The relationships' indexes moved up one; the tables on their other
    // side point at their new numbers.
    auto db = jet::Database::open(copy.path());
    auto table1 = db->table("Table1");
    int relationships = 0;
    for (const jet::Index& x : table1->indexes) {
        if (x.kind != jet::IndexKind::ForeignKey) continue;
        ++relationships;
        const jet::CatalogEntry* other = nullptr;
        // Finds the catalog table whose definition page is the one this relationship index names.
        for (const jet::CatalogEntry& e : db->catalog().entries())
            if (e.isTable() && e.tdefPage() == x.relatedTablePage) other = &e;
        ASSERT_NE(nullptr, other) << x.name;
        bool pointsBack = false;
        for (const jet::Index& back : db->table(other->name)->indexes)
            pointsBack =
                pointsBack || (back.relatedTablePage == table1->tdefPage && back.relatedIndex == int32_t(x.number));
        EXPECT_TRUE(pointsBack) << x.name;
    }
    // Exactly two relationship indexes on Table1 must survive the change.
    EXPECT_EQ(2, relationships);
    const std::string schema = schemaOf(copy.path());
    EXPECT_NE(std::string::npos, schema.find("ADD INDEX `ixData` (`data`)")) << schema;
    // The primary key Access made must still be in the schema alongside the new index.
    EXPECT_NE(std::string::npos, schema.find("ALTER TABLE `Table1` ADD PRIMARY KEY (`id`)")) << schema;
    EXPECT_NE(std::string::npos, schema.find("`Yeni`\t\t\tdatetime")) << schema;
}

// Every statement kind the layer does not run names its kind and where it starts.
TEST(UnsupportedStatements, NameTheirKindAndPosition) {
    // The process id keeps parallel runs from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("kavro-jetddl-kinds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "k.mdb").string();
    jet::createDatabase(path);
    JetSqlSession s(path);
    s.execute("CREATE TABLE t (a LONG)");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  GRANT SELECT ON t TO u", "GRANT statements are not supported (at position 3)"},
        {"ALTER DATABASE PASSWORD a b", "ALTER DATABASE statements are not supported"},
        {"CREATE USER u", "CREATE USER statements are not supported"},
        {"SELECT a\nFROM t;\nBEGIN TRANSACTION", "only one statement"},
        {"\nTRUNCATE TABLE t", "TRUNCATE TABLE statements are not supported (at position 2, line 2, column 1)"},
        {"FROB t", "'FROB' starts no Access SQL statement"},
        {"ALTER TABLE t ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES u (b)", "no table named 'u'"},
        {"ALTER TABLE t ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES t (a) ON DELETE SET NULL",
         "ON DELETE SET NULL is not supported"},
        {"CREATE INDEX i ON t (a) WITH PRIMARY DISALLOW NULL", "unexpected 'DISALLOW' after the statement"},
        {"ALTER TABLE t RENAME COLUMN a TO b", "expected ADD, DROP or ALTER after the table name"},
    };
    for (const auto& [statement, error] : cases) {
        SCOPED_TRACE(statement);
        try {
            s.execute(statement);
            ADD_FAILURE() << "no error";
        } catch (const JetSqlError& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find(error)) << e.what();
        }
    }
    // Removes the directory and the file made for this test.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace jetsql
