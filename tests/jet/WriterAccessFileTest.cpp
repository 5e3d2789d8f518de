// Writes into Access-made files: what Access wrote and this engine does not
// compute (index entries of keys it cannot encode) survives the write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "jet/Bytes.h"
#include "jet/Checker.h"
#include "jet/Database.h"
#include "jet/IndexReader.h"
#include "jet/JetError.h"
#include "jet/keys/RowKeys.h"
#include "jet/Writer.h"
#include "JetFixtures.h"
#include "keys/MdbJsonRows.h"

namespace jet {
namespace {

size_t indexEntries(Database& db, const std::string& table, const std::string& index) {
    auto def = db.table(table);
    Database::ReadScope scope(db);
    IndexReader reader(db.file(), db.layout(), *def, *def->findIndex(index));
    size_t n = 0;
    while (reader.next()) ++n;
    return n;
}

std::set<std::string> problemsOf(Database& db) {
    CheckReport report = checkDatabase(db);
    return {report.problems.begin(), report.problems.end()};
}

void expectSound(Database& db, const std::string& path, const std::string& table, size_t rows) {
    for (const std::string& p : checkDatabase(db).problems) ADD_FAILURE() << path << ": " << p;
    EXPECT_EQ(rows, keys::test::mdbJsonRows(path, table).size());
}

TEST(WriterOnAccessFiles, WritesKeepIndexEntriesOfKeysThisEngineCannotCompute) {
    jettest::TempCopy copy("V2003_testUnicodeCompV2003.mdb");
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    ASSERT_TRUE(problemsOf(*db).empty());
    const size_t rows = db->table("Table")->rowCount;
    ASSERT_EQ(rows, indexEntries(*db, "Table", "Unicode"));

    // A row whose text key this engine cannot compute.
    std::optional<RowId> unkeyed;
    Value unkeyedId;
    {
        auto def = db->table("Table");
        const RealIndex& real = def->realIndexOf(*def->findIndex("Unicode"));
        TableCursor cursor = db->scan("Table");
        while (cursor.next())
            if (!unkeyed && !keys::rowKey(*def, real, cursor.values(), db->header().sortOrder)) {
                unkeyed = cursor.rowId();
                unkeyedId = cursor.value(0);
            }
    }
    ASSERT_TRUE(unkeyed) << "the fixture no longer holds a key outside what this engine encodes";

    {
        WriteTransaction tx(*db);
        tx.insertRow("Table", {int32_t(9), std::string("abc")});
        tx.commit();
    }
    EXPECT_EQ(rows + 1, indexEntries(*db, "Table", "Unicode"));
    expectSound(*db, copy.path(), "Table", rows + 1);

    // Changing or removing that row would need its key: refused, nothing changes.
    for (bool remove : {false, true}) {
        WriteTransaction tx(*db);
        try {
            if (remove) tx.deleteRow("Table", *unkeyed);
            else tx.updateRow("Table", *unkeyed, {unkeyedId, std::string("x")});
            ADD_FAILURE() << (remove ? "delete" : "update") << " of an unkeyable row was accepted";
        } catch (const JetError& e) {
            EXPECT_EQ(JetErrc::Unsupported, e.code());
            EXPECT_NE(std::string::npos, std::string(e.what()).find("'Unicode'")) << e.what();
        }
        tx.commit();
    }
    EXPECT_EQ(rows + 1, indexEntries(*db, "Table", "Unicode"));
    expectSound(*db, copy.path(), "Table", rows + 1);
}

TEST(WriterOnAccessFiles, CreateTableKeepsCatalogEntriesThisEngineCannotCompute) {
    // A catalog holding a name with a blank, as Access allows: a table is
    // made as "Eski_Tablo", then its catalog row's name becomes "Eski Tablo".
    std::vector<uint8_t> bytes;
    {
        jettest::TempCopy made("made.mdb", {});
        std::filesystem::remove(made.path());
        auto db = Database::create(made.path());
        WriteTransaction tx(*db);
        tx.createTable({"Eski_Tablo", {{"ID", ColumnType::Long, 0, true}}, {}});
        tx.commit();
        db.reset();
        bytes = jettest::readFile(made.path());
    }
    size_t patched = 0;
    for (const std::string& name : {std::string("Eski_Tablo"), std::string("E\0s\0k\0i\0_\0T\0a\0b\0l\0o\0", 20)})
        for (auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end()); at != bytes.end();
             at = std::search(at + 1, bytes.end(), name.begin(), name.end())) {
            *(at + long(name.find('_'))) = ' ';
            ++patched;
        }
    ASSERT_EQ(1u, patched);
    jettest::TempCopy copy("blank.mdb", bytes);
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    ASSERT_TRUE(db->catalog().findTable("Eski Tablo"));
    ASSERT_TRUE(problemsOf(*db).empty());
    const size_t entries = indexEntries(*db, "MSysObjects", "ParentIdName");
    {
        WriteTransaction tx(*db);
        tx.createTable({"Yeni", {{"ID", ColumnType::Long, 0, true}}, {}});
        tx.commit();
    }
    EXPECT_EQ(entries + 1, indexEntries(*db, "MSysObjects", "ParentIdName"));
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
    EXPECT_TRUE(keys::test::mdbJsonRows(copy.path(), "Yeni").empty());
    EXPECT_TRUE(keys::test::mdbJsonRows(copy.path(), "Eski Tablo").empty());
}

TEST(WriterOnAccessFiles, ARewrittenDefinitionKeepsWhatAccessWrote) {
    jettest::TempCopy copy("V2003_testUnicodeCompV2003.mdb");
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    const uint32_t tdefPage = db->catalog().findTable("Table")->tdefPage();
    const size_t pageSize = db->file().pageSize();
    auto definitionPage = [&] {
        std::vector<uint8_t> file = jettest::readFile(copy.path());
        return std::vector<uint8_t>(file.begin() + long(tdefPage * pageSize), file.begin() + long((tdefPage + 1) * pageSize));
    };
    const std::vector<uint8_t> before = definitionPage();
    ASSERT_EQ(0u, get32(before.data() + 4)) << "a one-page definition";
    {
        WriteTransaction tx(*db);
        tx.insertRow("Table", {Value(), std::string("abc")});
        tx.commit();
    }
    const std::vector<uint8_t> after = definitionPage();

    // What may change: row count and last autonumber, each real index's
    // row count, usage map and first page.
    std::vector<uint8_t> expected = before;
    auto take = [&](size_t at, size_t length) { std::copy_n(after.begin() + long(at), length, expected.begin() + long(at)); };
    take(16, 8);
    const size_t columns = get16(before.data() + 45), reals = get32(before.data() + 51);
    size_t at = 63;
    for (size_t r = 0; r < reals; ++r, at += 12) take(at + 4, 4);
    at += 25 * columns;
    for (size_t c = 0; c < columns; ++c) at += 2 + get16(before.data() + at);
    for (size_t r = 0; r < reals; ++r, at += 52) take(at + 34, 8);
    for (size_t i = 0; i < pageSize; ++i)
        EXPECT_EQ(int(expected[i]), int(after[i])) << "definition byte " << i;
    EXPECT_NE(get32(before.data() + 16), get32(after.data() + 16)) << "the row count";
    expectSound(*db, copy.path(), "Table", 9);
}

}  // namespace
}  // namespace jet
