// Access DDL read into the structs the Jet engine creates tables from.
#include "jetsql/parse/AccessDdl.h"
#include "jetsql/parse/AccessSqlError.h"

#include <gtest/gtest.h>

namespace jetsql {
namespace {

TEST(AccessDdl, ReadsTheSettingsTableWithEveryAccessSpelling) {
    const CreateTable t = parseCreateTable(
        "CREATE TABLE [BaglantiAyar] ("
        " AyarID COUNTER CONSTRAINT PK_Ayar PRIMARY KEY,"
        " ayarKodu TEXT(20) WITH COMPRESSION,"
        " accDBYolu VARCHAR(225) NOT NULL,"
        " Notlar MEMO, Uzun LONGTEXT,"
        " Sayi LONG, Sayi2 INTEGER, Sayi3 INT, Kisa SHORT, Kisa2 SMALLINT, Bayt BYTE,"
        " sqlTrustedConnection YESNO, Bit1 BIT,"
        " Tarih DATETIME, Gun DATE, Tutar CURRENCY, Para MONEY,"
        " Cift DOUBLE, Cift2 FLOAT, Tek SINGLE, Tek2 REAL,"
        " Kimlik GUID, Resim LONGBINARY, Ole OLEOBJECT, Ondalik DECIMAL(10, 2),"
        " Harf CHAR, Oto AUTOINCREMENT(100, 5) UNIQUE"
        ");");
    EXPECT_EQ(t.table, "BaglantiAyar");
    struct Expect {
        const char* name;
        AccessType type;
        int size;
    };
    const Expect expected[] = {
        {"AyarID", AccessType::Long, 0},      {"ayarKodu", AccessType::Text, 20},
        {"accDBYolu", AccessType::Text, 225}, {"Notlar", AccessType::Memo, 0},
        {"Uzun", AccessType::Memo, 0},        {"Sayi", AccessType::Long, 0},
        {"Sayi2", AccessType::Long, 0},       {"Sayi3", AccessType::Long, 0},
        {"Kisa", AccessType::Integer, 0},     {"Kisa2", AccessType::Integer, 0},
        {"Bayt", AccessType::Byte, 0},        {"sqlTrustedConnection", AccessType::Boolean, 0},
        {"Bit1", AccessType::Boolean, 0},     {"Tarih", AccessType::DateTime, 0},
        {"Gun", AccessType::DateTime, 0},     {"Tutar", AccessType::Currency, 0},
        {"Para", AccessType::Currency, 0},    {"Cift", AccessType::Double, 0},
        {"Cift2", AccessType::Double, 0},     {"Tek", AccessType::Single, 0},
        {"Tek2", AccessType::Single, 0},      {"Kimlik", AccessType::Guid, 0},
        {"Resim", AccessType::OleObject, 0},  {"Ole", AccessType::OleObject, 0},
        {"Ondalik", AccessType::Decimal, 0},  {"Harf", AccessType::Text, 255},
        {"Oto", AccessType::Long, 0},
    };
    ASSERT_EQ(t.columns.size(), std::size(expected));
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(t.columns[i].name, expected[i].name);
        EXPECT_EQ(t.columns[i].type, expected[i].type);
        EXPECT_EQ(t.columns[i].size, expected[i].size);
    }
    EXPECT_TRUE(t.columns[0].autoIncrement);
    EXPECT_TRUE(t.columns[0].notNull);  // a primary key column
    EXPECT_TRUE(t.columns[1].compressed);
    EXPECT_TRUE(t.columns[2].notNull);
    EXPECT_FALSE(t.columns[3].notNull);
    EXPECT_EQ(t.columns[24].precision, 10);
    EXPECT_EQ(t.columns[24].scale, 2);
    EXPECT_TRUE(t.columns[26].autoIncrement);
    EXPECT_EQ(t.columns[26].seed, 100);
    EXPECT_EQ(t.columns[26].increment, 5);

    ASSERT_EQ(t.indexes.size(), 2u);
    EXPECT_EQ(t.indexes[0].name, "PK_Ayar");
    EXPECT_TRUE(t.indexes[0].primaryKey);
    EXPECT_EQ(t.indexes[0].columns, std::vector<std::string>{"AyarID"});
    EXPECT_FALSE(t.indexes[1].primaryKey);
    EXPECT_TRUE(t.indexes[1].unique);
    EXPECT_EQ(t.indexes[1].columns, std::vector<std::string>{"Oto"});
}

TEST(AccessDdl, ReadsTableConstraints) {
    const CreateTable t = parseCreateTable(
        "create table SirketDonem (DonemID counter, BagliSirketID long, DonemKodu text(20),"
        " constraint pk primary key (DonemID), unique (BagliSirketID, DonemKodu))");
    ASSERT_EQ(t.indexes.size(), 2u);
    EXPECT_TRUE(t.indexes[0].primaryKey);
    EXPECT_EQ(t.indexes[0].name, "pk");
    EXPECT_EQ(t.indexes[1].name, "");
    EXPECT_EQ(t.indexes[1].columns, (std::vector<std::string>{"BagliSirketID", "DonemKodu"}));
    EXPECT_TRUE(t.columns[0].notNull);
}

TEST(AccessDdl, KeepsDefaultExpressionsAsWritten) {
    const CreateTable t = parseCreateTable(
        "CREATE TABLE t (a LONG NOT NULL DEFAULT -1, b TEXT(10) DEFAULT \"x, (y)\", "
        "c DATETIME DEFAULT DateAdd('d', 1, Date()) NOT NULL, d LONG)");
    ASSERT_EQ(4u, t.columns.size());
    EXPECT_EQ("-1", t.columns[0].defaultValue.value_or("?"));
    EXPECT_EQ("\"x, (y)\"", t.columns[1].defaultValue.value_or("?"));
    EXPECT_EQ("DateAdd('d', 1, Date())", t.columns[2].defaultValue.value_or("?"));
    EXPECT_TRUE(t.columns[2].notNull);
    EXPECT_FALSE(t.columns[3].defaultValue.has_value());
}

TEST(AccessDdl, ReadsDropTable) {
    EXPECT_EQ(parseDropTable("DROP TABLE [fr_1_1_Cari];").table, "fr_1_1_Cari");
    EXPECT_EQ(parseDropTable("drop table x").table, "x");
}

TEST(AccessDdl, ReadsForeignKeysAndIndexes) {
    const CreateTable t = parseCreateTable(
        "CREATE TABLE d (id COUNTER PRIMARY KEY, s LONG CONSTRAINT fk REFERENCES p ON UPDATE CASCADE, "
        "CONSTRAINT fk2 FOREIGN KEY (s, id) REFERENCES [q r] (a, b) ON DELETE CASCADE ON UPDATE CASCADE)");
    ASSERT_EQ(2u, t.foreignKeys.size());
    EXPECT_EQ("fk", t.foreignKeys[0].name);
    EXPECT_EQ(std::vector<std::string>{"s"}, t.foreignKeys[0].columns);
    EXPECT_EQ("p", t.foreignKeys[0].referencedTable);
    EXPECT_TRUE(t.foreignKeys[0].referencedColumns.empty());
    EXPECT_TRUE(t.foreignKeys[0].cascadeUpdates);
    EXPECT_FALSE(t.foreignKeys[0].cascadeDeletes);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), t.foreignKeys[1].referencedColumns);
    EXPECT_EQ("q r", t.foreignKeys[1].referencedTable);
    EXPECT_TRUE(t.foreignKeys[1].cascadeUpdates && t.foreignKeys[1].cascadeDeletes);

    const CreateIndex i = parseCreateIndex("create unique index ix on t (a DESC, b) with ignore null");
    EXPECT_EQ("ix", i.name);
    EXPECT_EQ("t", i.table);
    ASSERT_EQ(2u, i.columns.size());
    EXPECT_FALSE(i.columns[0].ascending);
    EXPECT_TRUE(i.columns[1].ascending);
    EXPECT_TRUE(i.unique && i.ignoreNull && !i.primary && !i.disallowNull);

    const AlterTable a = parseAlterTable("ALTER TABLE t ALTER COLUMN c DECIMAL(10, 2)");
    EXPECT_EQ(AlterTable::Action::AlterColumn, a.action);
    EXPECT_EQ(AccessType::Decimal, a.column.type);
    EXPECT_EQ(10, a.column.precision);
    EXPECT_EQ(2, a.column.scale);
}

TEST(AccessDdl, RefusesBadDefinitionsWithPosition) {
    const std::pair<const char*, const char*> cases[] = {
        {"CREATE TABLE t (a TEXT(256))", "the size must be a whole number from 1 to 255"},
        {"CREATE TABLE t (a TEXT(0))", "the size must be"},
        {"CREATE TABLE t (a WIDGET)", "unknown column type 'WIDGET' for column a"},
        {"CREATE TABLE t (a LONG, A TEXT)", "column A is defined twice"},
        {"CREATE TABLE t (a LONG PRIMARY KEY, b LONG PRIMARY KEY)", "only one primary key"},
        {"CREATE TABLE t (a LONG, PRIMARY KEY (b))", "names column b, which the table does not have"},
        {"CREATE TABLE t (a LONG DEFAULT)", "expected a value after DEFAULT"},
        {"CREATE TABLE t (a LONG REFERENCES u (b, c))", "the foreign key names 1 columns but references 2"},
        {"CREATE TABLE t (a LONG CHECK (a > 0))", "CHECK constraints are not supported"},
        {"CREATE TABLE t (a LONG(4))", "type LONG takes no size"},
        {"CREATE TABLE t (a LONG", "expected ')'"},
        {"CREATE TABLE t (a LONG) x", "unexpected 'x' after the statement"},
        {"CREATE TABLE t (a LONG WITH COMPRESSION)", "applies to text columns only"},
        {"CREATE TABLE t ()", "expected a column name"},
        {"DROP TABLE", "expected a table name"},
    };
    for (const auto& [sql, message] : cases) {
        SCOPED_TRACE(sql);
        try {
            if (std::string_view(sql).starts_with("DROP"))
                parseDropTable(sql);
            else
                parseCreateTable(sql);
            ADD_FAILURE() << "no error";
        } catch (const AccessSqlError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("at position"), std::string::npos);
        }
    }
}

TEST(AccessDdl, ErrorPointsAtTheOffendingToken) {
    try {
        parseCreateTable("CREATE TABLE t (a LONG, b WIDGET)");
        FAIL();
    } catch (const AccessSqlError& e) {
        EXPECT_EQ(e.position(), 27u);
    }
}

}  // namespace
}  // namespace jetsql
