// Text keys in the engine: every text index of every Access-made file holds
// the keys the engine computes for its rows, and names the catalog keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/jet/JetFixtures.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/IndexReader.h"
#include "jet/RowKeys.h"
#include "jet/write/Writer.h"

using namespace jet;
using namespace jet::keys;

namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    for (uint8_t b : bytes) out << "0123456789ABCDEF"[b >> 4] << "0123456789ABCDEF"[b & 15] << ' ';
    return out.str();
}

bool hasTextColumn(const TableDef& def, const RealIndex& real) {
    for (const IndexColumn& ic : real.columns)
        if (const Column* c = def.columnByNumber(ic.columnNumber); c && c->type() == ColumnType::Text) return true;
    return false;
}

}  // namespace

// Access's keys, entry by entry, for the text indexes of files of every
// format: Jet 3 General, General Legacy and General, ascending and
// descending, catalog and user tables.
TEST(TextKey, EveryTextIndexOfAccessFilesHoldsTheKeysOfItsRows) {
    const std::vector<std::string> files = {"V1997_testV1997.mdb",          "V1997_compIndexTestV1997.mdb",
                                            "V2000_testV2000.mdb",          "V2000_indexTestV2000.mdb",
                                            "V2000_fixedTextTestV2000.mdb", "V2000_testIndexPropertiesV2000.mdb",
                                            "V2000_queryTestV2000.mdb",     "V2000_delTestV2000.mdb",
                                            "V2000_testRefGlobalV2000.mdb", "V2003_testUnicodeCompV2003.mdb",
                                            "V2010_testV2010.accdb",        "V2010_calcFieldTestV2010.accdb",
                                            "V2019_extDateTestV2019.accdb"};
    for (const std::string& file : files) {
        auto db = Database::open(jettest::fixture(file));
        Database::ReadScope scope(*db);
        size_t compared = 0;
        for (const CatalogEntry& table : db->catalog().entries()) {
            if (!table.isTable()) continue;
            auto def = db->table(table.name);
            std::map<uint32_t, std::vector<Value>> rows;
            TableCursor cursor = db->scan(def);
            while (cursor.next()) rows[cursor.rowId().pointer()] = cursor.values();
            std::vector<bool> seen(def->realIndexes.size());
            for (const Index& index : def->indexes) {
                const RealIndex& real = def->realIndexOf(index);
                if (seen[index.realIndex] || !hasTextColumn(*def, real)) continue;
                seen[index.realIndex] = true;
                // Only another kind (a GUID beside the text) may keep an index out.
                if (const std::string other = unkeyableColumn(*def, real, db->header()); !other.empty()) {
                    ASSERT_NE(ColumnType::Text, def->findColumn(other)->type()) << file << " " << table.name;
                    continue;
                }
                IndexReader reader(db->file(), db->layout(), *def, index);
                while (reader.next()) {
                    const IndexEntry& e = reader.entry();
                    auto row = rows.find(e.row.pointer());
                    ASSERT_NE(row, rows.end()) << file << " " << index.name;
                    auto key = rowKey(*def, real, row->second, db->header());
                    ASSERT_TRUE(key);
                    EXPECT_EQ(hex(e.key), hex(*key)) << file << ", table " << table.name << ", index " << index.name;
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, 0u) << file;
    }
}

// A table whose name holds w and z is filed in the catalog's name index and
// found again by name.
TEST(TextKey, TablesNamedWithEveryLetterAreCreated) {
    const auto path = std::filesystem::temp_directory_path() / ("kavro-textkey-" + std::to_string(getpid()) + ".mdb");
    std::filesystem::remove(path);
    {
        auto db = createDatabase(path.string());
        WriteTransaction tx(*db);
        tx.createTable({"Zwx_Wizard", {{"ID", ColumnType::Long}}, {}});
        tx.createTable({"quick_brown_fox_jumps_over_lazy_dog", {{"ID", ColumnType::Long}}, {}});
        tx.commit();
    }
    auto db = Database::open(path.string());
    EXPECT_TRUE(db->catalog().findTable("zwx_wizard"));
    EXPECT_TRUE(db->catalog().findTable("quick_brown_fox_jumps_over_lazy_dog"));
    CheckReport report = checkDatabase(*db);
    EXPECT_TRUE(report.problems.empty()) << (report.problems.empty() ? "" : report.problems[0]);
    std::filesystem::remove(path);
}
