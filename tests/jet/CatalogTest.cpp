// Catalog (MSysObjects) and table definitions.
#include <gtest/gtest.h>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Database.h"
#include "jet/JetError.h"

using namespace jet;
using Names = std::vector<std::string>;

// Each case lists a fixture's user tables and saved queries in the order the database returns
// them. EXPECT_EQ on the vectors compares element by element, so a reordered list fails just as a
// missing name does. Files with no tables or queries expect empty lists.
TEST(Catalog, ListsUserTablesSystemTablesAndQueriesSeparately) {
    struct Case {
        const char* file;
        Names tables;
        Names queries;
    } cases[] = {
        {"V1997_testV1997.mdb", {"Table1", "Table2", "Table3", "Table4"}, {}},
        {"V2000_delTestV2000.mdb", {"Table"}, {}},
        {"V2000_indexTestV2000.mdb", {"Table1", "Table2", "Table3"}, {}},
        {"V2000_queryTestV2000.mdb",
         {"Table1", "Table2", "Table3"},
         {"SelectQuery", "UpdateQuery", "AppendQuery", "DeleteQuery", "MakeTableQuery", "CrosstabQuery", "UnionQuery",
          "PassthroughQuery", "DataDefinitionQuery"}},
        {"V2003_testUnicodeCompV2003.mdb", {"Table"}, {}},
        {"V2010_testV2010.accdb", {"Table1", "Table2", "Table3", "Table4"}, {}},
        {"empty2000.mdb", {}, {}},
        {"emptyJet4.mdb", {}, {}},
    };
    for (const Case& c : cases) {
        auto db = Database::open(jettest::fixture(c.file));
        // `<< c.file` tags each failure with its fixture, because all eight cases share one test.
        EXPECT_EQ(c.tables, db->userTables()) << c.file;
        EXPECT_EQ(c.queries, db->queries()) << c.file;
        Names system = db->systemTables();
        Names user = db->userTables();
        // Every catalog, including the empty ones, must report MSysObjects among its system
        // tables.
        EXPECT_NE(system.end(), std::find(system.begin(), system.end(), "MSysObjects")) << c.file;
        // Checking each system name against the user list is enough to show that the two lists
        // share no name.
        for (const auto& s : system) EXPECT_EQ(user.end(), std::find(user.begin(), user.end(), s)) << s;
    }
}

TEST(Catalog, NamesResolveWithoutRegardToCase) {
    auto db = Database::open(jettest::fixture("V2000_testV2000.mdb"));
    // The lookup ignores the case of the requested name, but the definition it returns carries the
    // stored spelling.
    auto t = db->table("tABLE1");
    EXPECT_EQ("Table1", t->name);
    // Comparing the two pointers shows that a second lookup, in any case, returns the same
    // definition object.
    EXPECT_EQ(t, db->table("TABLE1")) << "definitions are cached";
    // The ASSERT stops the test here, so the next check never dereferences a null column.
    ASSERT_NE(nullptr, t->findColumn("a"));
    EXPECT_EQ("A", t->findColumn("a")->name);
    // An unknown column yields nullptr rather than an exception, unlike an unknown table.
    EXPECT_EQ(nullptr, t->findColumn("Z"));
    // System tables resolve through the same case-blind lookup as user tables.
    EXPECT_EQ("MSysObjects", db->table("msysobjects")->name);
}

// table() must throw a JetError with code NotFound whose message holds both the file name and the
// quoted table name. FAIL() runs only if nothing is thrown.
TEST(Catalog, UnknownTableIsANotFoundErrorNamingFileAndTable) {
    auto db = Database::open(jettest::fixture("V2000_testV2000.mdb"));
    try {
        db->table("Nope");
        FAIL();
    } catch (const JetError& e) {
        EXPECT_EQ(JetErrc::NotFound, e.code());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("V2000_testV2000.mdb: no table named 'Nope'"));
    }
}

// Table1 has the same nine columns in a Jet 3 file and in two Jet 4 files. Each Expect row gives
// the declared length for both formats: text column A is 50 under Jet 3 and 100 under Jet 4, while
// the numeric lengths agree.
TEST(TableDef, ColumnsOfTheCommonTestTableInEveryFormat) {
    struct Expect {
        const char* name;
        ColumnType type;
        uint16_t jet3Length;
        uint16_t jet4Length;
    } expected[] = {
        {"A", ColumnType::Text, 50, 100},  {"B", ColumnType::Text, 100, 200}, {"C", ColumnType::Byte, 1, 1},
        {"D", ColumnType::Integer, 2, 2},  {"E", ColumnType::Long, 4, 4},     {"F", ColumnType::Double, 8, 8},
        {"G", ColumnType::DateTime, 8, 8}, {"H", ColumnType::Currency, 8, 8}, {"I", ColumnType::Boolean, 1, 1},
    };
    for (const char* file : {"V1997_testV1997.mdb", "V2000_testV2000.mdb", "V2010_testV2010.accdb"}) {
        auto db = Database::open(jettest::fixture(file));
        auto t = db->table("Table1");
        // Asserting the count keeps the loop from indexing past `expected`.
        ASSERT_EQ(std::size(expected), t->columns.size()) << file;
        for (size_t i = 0; i < t->columns.size(); ++i) {
            const Column& c = t->columns[i];
            EXPECT_EQ(expected[i].name, c.name) << file;
            EXPECT_EQ(expected[i].type, c.type()) << file << " " << c.name;
            // Boolean columns are left out of the length check.
            if (c.type() != ColumnType::Boolean) {
                // layout().jet3 picks which expected length applies to this file.
                EXPECT_EQ(db->layout().jet3 ? expected[i].jet3Length : expected[i].jet4Length, c.length)
                    << file << " " << c.name;
            }
            // Text is the only variable-length type in this table, so every other column must
            // report fixed.
            EXPECT_EQ(c.type() != ColumnType::Text, c.fixed()) << file << " " << c.name;
        }
        // In each format Table1 holds two rows, Table2 has 89 columns and Table4 has a Guid column
        // named data.
        EXPECT_EQ(2u, t->rowCount);
        EXPECT_EQ(89u, db->table("Table2")->columns.size());
        EXPECT_EQ(ColumnType::Guid, db->table("Table4")->findColumn("data")->type());
    }
}

TEST(TableDef, FlagsNumericPrecisionAndCompression) {
    auto idx = Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    // The data column of Table1 carries the compressed-text flag.
    EXPECT_TRUE(idx->table("Table1")->findColumn("data")->compressedText());
    // Autonumber is a per-column flag: it is off for Table1.id and on for the Id column of a
    // system table.
    EXPECT_FALSE(idx->table("Table1")->findColumn("id")->autonumber());
    EXPECT_TRUE(idx->table("MSysNavPaneGroupCategories")->findColumn("Id")->autonumber());

    auto num = Database::open(jettest::fixture("V2000_fixedNumericTestV2000.mdb"));
    const Column* col2 = num->table("test")->findColumn("col2");
    EXPECT_EQ(ColumnType::Numeric, col2->type());
    // col2 is Numeric with precision 18 and scale 0, both read from its column definition.
    EXPECT_EQ(18, col2->precision);
    EXPECT_EQ(0, col2->scale);
    EXPECT_EQ(ColumnType::Memo, num->table("test")->findColumn("col1")->type());
}

// Logical indexes found by findIndex carry the kind, the related table and the cascade flags.
// realIndexOf maps a logical index to the real index, which holds the key columns, their order and
// the unique, required and ignore-nulls flags. Table1 has four logical indexes.
TEST(TableDef, IndexesWithPrimaryAndForeignKeys) {
    auto db = Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    auto t1 = db->table("Table1");
    auto t2 = db->table("Table2");
    auto t3 = db->table("Table3");
    ASSERT_EQ(4u, t1->indexes.size());

    const Index* pk = t1->findIndex("primarykey");
    ASSERT_NE(nullptr, pk);
    EXPECT_EQ(IndexKind::PrimaryKey, pk->kind);
    EXPECT_TRUE(t1->isUnique(*pk));
    ASSERT_EQ(1u, t1->realIndexOf(*pk).columns.size());
    // Key columns refer to table columns by number, so columnByNumber turns them back into names.
    EXPECT_EQ("id", t1->columnByNumber(t1->realIndexOf(*pk).columns[0].columnNumber)->name);
    EXPECT_TRUE(t1->realIndexOf(*pk).columns[0].ascending);

    // "id" is a second, plain index on the same column, and it is not unique.
    const Index* plain = t1->findIndex("id");
    EXPECT_EQ(IndexKind::Normal, plain->kind);
    EXPECT_FALSE(t1->isUnique(*plain));

    const Index* fk2 = t1->findIndex("Table2Table1");
    ASSERT_NE(nullptr, fk2);
    EXPECT_EQ(IndexKind::ForeignKey, fk2->kind);
    // A foreign key names its related table by that table's definition page.
    EXPECT_EQ(t2->tdefPage, fk2->relatedTablePage);
    EXPECT_TRUE(fk2->cascadeDeletes);
    EXPECT_FALSE(fk2->cascadeUpdates);
    EXPECT_EQ("otherfk1", t1->columnByNumber(t1->realIndexOf(*fk2).columns[0].columnNumber)->name);
    const Index* fk3 = t1->findIndex("Table3Table1");
    // Table3Table1 cascades updates, which Table2Table1 does not.
    EXPECT_EQ(t3->tdefPage, fk3->relatedTablePage);
    EXPECT_TRUE(fk3->cascadeUpdates);

    // Jet 4 index flags sit four bytes after the first page; the bytes in
    // between are left over by Access (Table3's spell 83 07 00 00).
    const Index* plain3 = t3->findIndex("id");
    // Table3's plain index must read as neither unique nor ignoring nulls, despite the leftover
    // bytes before its flags.
    EXPECT_FALSE(t3->isUnique(*plain3));
    EXPECT_FALSE(t3->realIndexOf(*plain3).ignoreNulls());
    EXPECT_TRUE(t3->realIndexOf(*t3->findIndex("PrimaryKey")).unique());
    EXPECT_TRUE(t3->realIndexOf(*t3->findIndex("PrimaryKey")).required());
    // System tables' real index flags are checked as well: unique on MSysObjects.ParentIdName, not
    // unique on MSysACEs.ObjectId, and ignore-nulls on MSysRelationships.szObject.
    auto objects = db->table("MSysObjects");
    EXPECT_TRUE(objects->realIndexOf(*objects->findIndex("ParentIdName")).unique());
    auto aces = db->table("MSysACEs");
    EXPECT_FALSE(aces->realIndexOf(*aces->findIndex("ObjectId")).unique());
    auto relationships = db->table("MSysRelationships");
    EXPECT_TRUE(relationships->realIndexOf(*relationships->findIndex("szObject")).ignoreNulls());
}
