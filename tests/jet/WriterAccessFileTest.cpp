// Writes into Access-made files: rows with any text are written, changed and
// removed with the keys Access gives them, and what Access wrote in a
// table's definition survives the write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "jet/Bytes.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/RowKeys.h"
#include "jet/write/Writer.h"
#include "tests/support/jet/JetFixtures.h"
#include "tests/support/jet/ReadEverything.h"
#include "tests/support/jet/MdbJsonRows.h"

namespace jet {
namespace {

using jettest::indexEntries;

// Collects the checker's problems into a set, so duplicates collapse and emptiness is a simple
// test.
std::set<std::string> problemsOf(Database& db) {
    CheckReport report = checkDatabase(db);
    return {report.problems.begin(), report.problems.end()};
}

// Every checker problem fails the test, prefixed by the path. The row count is then taken from the
// rows mdbJsonRows reads back from the file on disk, not from the engine's own reader.
void expectSound(Database& db, const std::string& path, const std::string& table, size_t rows) {
    for (const std::string& p : checkDatabase(db).problems) ADD_FAILURE() << path << ": " << p;
    EXPECT_EQ(rows, keys::test::mdbJsonRows(path, table).size());
}

TEST(WriterOnAccessFiles, RowsWithAnyTextAreWrittenChangedAndRemoved) {
    // Access's own keys of Unicode text: every row of this file keyed by the
    // engine, changed and removed, and new ones with Turkish text added.
    jettest::TempCopy copy("V2003_testUnicodeCompV2003.mdb");
    // Opened read-write on a temporary copy, so the fixture itself is never changed.
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    ASSERT_TRUE(problemsOf(*db).empty());
    // The Unicode index starts with one entry per row. Entry counts below can then stand in for
    // row counts.
    const size_t rows = db->table("Table")->rowCount;
    ASSERT_EQ(rows, indexEntries(*db, "Table", "Unicode"));
    // Each row's id with its first column, so a row can be rewritten keeping that value.
    std::vector<std::pair<RowId, Value>> stored;
    {
        TableCursor cursor = db->scan("Table");
        while (cursor.next()) stored.emplace_back(cursor.rowId(), cursor.value(0));
    }
    // At least two rows are needed: the first is deleted and the second updated.
    ASSERT_GE(stored.size(), 2u);
    {
        WriteTransaction tx(*db);
        tx.deleteRow("Table", stored[0].first);
        // Keeps column 0 and replaces the text with Turkish capitals and an apostrophe. Both the
        // old and the new key must be handled in the Unicode index.
        tx.updateRow("Table", stored[1].first, {stored[1].second, std::string("ŞİŞLİ Gıda - O'Connor")});
        tx.insertRow("Table", {int32_t(900), std::string("Çağrı-Öz")});
        tx.insertRow("Table", {int32_t(901), std::string("ıi İI çç C-C c c abc.def")});
        tx.commit();
    }
    // One row deleted and two inserted leaves rows + 1 entries.
    EXPECT_EQ(rows + 1, indexEntries(*db, "Table", "Unicode"));
    expectSound(*db, copy.path(), "Table", rows + 1);
}

TEST(WriterOnAccessFiles, TablesTakeEveryNameAccessAllows) {
    // The second argument {} appears to give a temporary path without fixture contents; it is
    // removed next, so createDatabase starts from no file.
    jettest::TempCopy made("names.mdb", {});
    std::filesystem::remove(made.path());
    auto db = createDatabase(made.path());
    const std::vector<std::string> names = {"Eski Tablo", "ŞİŞLİ Gıda", "Cari-Hesap's (2024)", "ıi İI çç"};
    {
        WriteTransaction tx(*db);
        // Each table gets a Text column and an index whose names hold spaces and Turkish letters,
        // so index and column names are exercised as well as table names.
        for (const std::string& name : names)
            tx.createTable({name, {{"Kod no", ColumnType::Text, 20}}, {{"Kod İndeksi", {{"Kod no"}}}}});
        tx.commit();
    }
    // Each of these throws: a period, an exclamation mark, a backtick, brackets, a leading space
    // and a control character. Each is tried in a fresh transaction, since the throw leaves the
    // previous one unusable for the test.
    for (const std::string& bad : {std::string("a.b"), std::string("a!b"), std::string("a`b"), std::string("[ab]"),
                                   std::string(" ab"), std::string("a	b")}) {
        WriteTransaction tx(*db);
        EXPECT_THROW(tx.createTable({bad, {{"ID", ColumnType::Long}}, {}}), JetError) << bad;
    }
    // Each accepted name is found again through the catalog, and mdbJsonRows can read its table
    // back as empty.
    for (const std::string& name : names) {
        EXPECT_TRUE(db->catalog().findTable(name)) << name;
        EXPECT_TRUE(keys::test::mdbJsonRows(made.path(), name).empty()) << name;
    }
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
}

TEST(WriterOnAccessFiles, ARewrittenDefinitionKeepsWhatAccessWrote) {
    jettest::TempCopy copy("V2003_testUnicodeCompV2003.mdb");
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    // The page holding the table's definition; every comparison below is limited to that one page.
    const uint32_t tdefPage = db->catalog().findTable("Table")->tdefPage();
    const size_t pageSize = db->file().pageSize();
    // Reads the file from disk each time, so the bytes are what the write transaction left there,
    // not what the engine holds in memory.
    auto definitionPage = [&] {
        std::vector<uint8_t> file = jettest::readFile(copy.path());
        return std::vector<uint8_t>(file.begin() + long(tdefPage * pageSize),
                                    file.begin() + long((tdefPage + 1) * pageSize));
    };
    const std::vector<uint8_t> before = definitionPage();
    // Offset 4 holding zero means the definition fits on one page, so the whole definition is
    // compared.
    ASSERT_EQ(0u, get32(before.data() + 4)) << "a one-page definition";
    {
        WriteTransaction tx(*db);
        // A null first value, which the engine fills itself.
        tx.insertRow("Table", {Value(), std::string("abc")});
        tx.commit();
    }
    const std::vector<uint8_t> after = definitionPage();

    // What may change: row count and last autonumber, each real index's
    // row count, usage map and first page.
    std::vector<uint8_t> expected = before;
    // Copies a range from after into expected, so that range is allowed to differ; every other
    // byte must stay as Access wrote it.
    auto take = [&](size_t at, size_t length) {
        std::copy_n(after.begin() + long(at), length, expected.begin() + long(at));
    };
    take(16, 8);
    // The column count is 16-bit at 45 and the real-index count is 32-bit at 51. Both are read
    // from before, so the walk follows the original layout.
    const size_t columns = get16(before.data() + 45), reals = get32(before.data() + 51);
    // Real-index records of 12 bytes start at 63, each with a row count at +4. With 1 real index,
    // bytes 67 to 70 may change and the column entries start at 75.
    size_t at = 63;
    for (size_t r = 0; r < reals; ++r, at += 12) take(at + 4, 4);
    // Skips the 25-byte column entries, then each column name stored as a 2-byte length followed
    // by that many bytes.
    at += 25 * columns;
    for (size_t c = 0; c < columns; ++c) at += 2 + get16(before.data() + at);
    // The 52-byte real-index records follow the names; the 8 bytes at +34 of each hold the usage
    // map and first page.
    for (size_t r = 0; r < reals; ++r, at += 52) take(at + 34, 8);
    for (size_t i = 0; i < pageSize; ++i) EXPECT_EQ(int(expected[i]), int(after[i])) << "definition byte " << i;
    EXPECT_NE(get32(before.data() + 16), get32(after.data() + 16)) << "the row count";
    // Nine rows after one insert means the file held eight.
    expectSound(*db, copy.path(), "Table", 9);
}

// Access leaves a row out of an index that ignores nulls only when every
// column of the key is null: 11 rows, 10 entries in DataIndex (data1, data2).
TEST(WriterOnAccessFiles, IndexesThatIgnoreNullsKeepRowsWithSomeKeyColumnSet) {
    jettest::TempCopy copy("V2000_testIndexPropertiesV2000.mdb");
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    // 11 rows and 10 entries at the start: only row5 has both key columns null.
    ASSERT_EQ(10u, indexEntries(*db, "TableIgnoreNulls2", "DataIndex"));
    ASSERT_TRUE(problemsOf(*db).empty());
    // The id of row5, found by its first column.
    std::optional<RowId> allNull;
    {
        TableCursor cursor = db->scan("TableIgnoreNulls2");
        while (cursor.next())
            if (cursor.value(0) == Value(std::string("row5"))) allNull = cursor.rowId();
    }
    ASSERT_TRUE(allNull);
    {
        WriteTransaction tx(*db);
        // Entries: 10, plus row11 (data2 set), plus nothing for row12 (both key columns null),
        // plus row5 once it gains data1, makes 12 entries for 13 rows.
        tx.insertRow("TableIgnoreNulls2", {std::string("row11"), Value(), int32_t(7)});
        tx.insertRow("TableIgnoreNulls2", {std::string("row12"), Value(), Value()});
        tx.updateRow("TableIgnoreNulls2", *allNull, {std::string("row5"), std::string("şimdi"), Value()});
        tx.commit();
    }
    EXPECT_EQ(12u, indexEntries(*db, "TableIgnoreNulls2", "DataIndex"));
    expectSound(*db, copy.path(), "TableIgnoreNulls2", 13);
}

// A text index sorted by a locale whose keys no public source gives (Turkish
// 0x041F): writes to its table are refused, naming column and locale, and
// the file stays as it was.
TEST(WriterOnAccessFiles, TextIndexesOfUnknownSortOrdersRefuseWrites) {
    jettest::TempCopy copy("V2003_testUnicodeCompV2003.mdb");
    // A short read-only open just to find the definition page; the edit is made to raw bytes, not
    // through the engine.
    const uint32_t tdefPage = Database::open(copy.path())->catalog().findTable("Table")->tdefPage();
    // Edits the copy's in-memory bytes and assumes 4096-byte pages.
    uint8_t* def = copy.bytes().data() + size_t(tdefPage) * 4096;
    const size_t columns = get16(def + 45), reals = get32(def + 51);
    for (size_t i = 0; i < columns; ++i) {
        // The same definition layout as above: column entries follow the 12-byte real-index
        // records.
        uint8_t* entry = def + 63 + 12 * reals + 25 * i;
        // Only Text columns get the locale at offset 11, so other columns keep their sort.
        if (entry[0] == uint8_t(ColumnType::Text)) put16(entry + 11, 0x041F);
    }
    // Puts the patched bytes on disk before the read-write open.
    copy.write();
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    try {
        WriteTransaction tx(*db);
        // The refusal comes on the first write, before commit.
        tx.insertRow("Table", {int32_t(900), std::string("Şişli")});
        ADD_FAILURE() << "a write under the Turkish sort order was accepted";
    } catch (const JetError& e) {
        EXPECT_EQ(JetErrc::Unsupported, e.code());
        // The message must name the index and the locale in hex.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("'Unicode' is sorted by locale 0x041F")) << e.what();
    }
    // Closes the database before comparing, so anything written on close is included in the check
    // that the file matches the patched bytes.
    db.reset();
    EXPECT_EQ(copy.bytes(), jettest::readFile(copy.path()));
}

TEST(WriterOnAccessFiles, FixedLengthTextIsWrittenPaddedWithSpaces) {
    // Access's fixed-length Text(1) c_flag_: a row written back keeps its
    // value, and a new row's empty flag is stored as the one space Access pads to.
    jettest::TempCopy copy("V2000_fixedTextTestV2000.mdb");
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    auto def = db->table("users");
    // The column's position, found by pointer difference into the columns vector, is also its
    // place in a row of values.
    const size_t flag = size_t(def->findColumn("c_flag_") - def->columns.data());
    ASSERT_TRUE(def->columns[flag].fixed());
    std::vector<Value> row;
    // Filled from the first row; ASSERT_TRUE stops the test if the table is empty.
    RowId at{};
    {
        TableCursor cursor = db->scan("users");
        ASSERT_TRUE(cursor.next());
        at = cursor.rowId();
        row = cursor.values();
    }
    // A second user: new id and names, and an empty flag.
    std::vector<Value> added = row;
    // Builds the second row from the first. Autonumber columns become null so the engine assigns
    // them, Long columns get 1000 plus their position so they differ, and fixed text becomes empty
    // while other text becomes yeni. Every other kind is copied unchanged.
    for (size_t i = 0; i < added.size(); ++i) {
        const Column& c = def->columns[i];
        if (c.longAutonumber())
            added[i] = Value();
        else if (c.type() == ColumnType::Long)
            added[i] = int32_t(1000 + int32_t(i));
        else if (c.type() == ColumnType::Text)
            added[i] = std::string(c.fixed() ? "" : "yeni");
    }
    {
        WriteTransaction tx(*db);
        // Writes the first row back unchanged, so its stored fixed text must round-trip.
        tx.updateRow("users", at, row);
        tx.insertRow("users", added);
        // Two characters in a one-character column must fail with a Constraint error. The catch
        // keeps the transaction, so the earlier update and insert still commit.
        try {
            std::vector<Value> tooLong = row;
            tooLong[flag] = std::string("NO");
            tx.updateRow("users", at, tooLong);
            ADD_FAILURE() << "two characters were written into a CHAR(1) column";
        } catch (const JetError& e) {
            EXPECT_EQ(JetErrc::Constraint, e.code()) << e.what();
        }
        tx.commit();
    }
    std::multiset<std::string> flags;
    for (TableCursor cursor = db->scan("users"); cursor.next();)
        flags.insert(std::get<std::string>(cursor.value(flag)));
    // The new row's empty flag is stored padded to one space.
    EXPECT_EQ(1u, flags.count(" "));
    // Each flag must reach mdbJsonRows as a string, not a null.
    for (const auto& json : keys::test::mdbJsonRows(copy.path(), "users"))
        EXPECT_TRUE(std::holds_alternative<std::string>(json.at("c_flag_")));
    EXPECT_EQ(def->rowCount + 1, keys::test::mdbJsonRows(copy.path(), "users").size());
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
}

}  // namespace
}  // namespace jet
