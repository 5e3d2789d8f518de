// Keys encoded for the rows of Access-made files, as mdbtools reads them,
// equal the keys Access stored on those files' index leaf pages; and the
// stored entries are in the order compareKeys() gives.
#include "jet/keys/IndexKey.h"
#include "tests/jet/keys/JetIndexPages.h"
#include "tests/support/jet/MdbJsonRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>

using namespace jet::keys;
using jet::ColumnType;
using jet::typeName;
using namespace jet::keys::test;

namespace {

// Folder of the stored database files, supplied by the build as a macro.
const std::string kFixtures = KAVRO_FIXTURES_DIR;

// mdb-json prints these types exactly enough to rebuild the stored value.
bool exactInJson(uint8_t type) {
    // Single and DateTime are left out because the printed values are not exact enough to rebuild
    // the stored key bytes.
    return canEncode(type) && type != uint8_t(ColumnType::Single) && type != uint8_t(ColumnType::DateTime);
}

// Bytes a value of this type takes after its flag byte. The default of 8 covers Currency, Double
// and DateTime.
size_t valueWidth(uint8_t type) {
    switch (static_cast<ColumnType>(type)) {
        case ColumnType::Boolean:
        case ColumnType::Byte:
            return 1;
        case ColumnType::Integer:
            return 2;
        case ColumnType::Long:
        case ColumnType::Single:
            return 4;
        default:
            return 8;
    }
}

// Length of the parts of `columns` at the start of a stored key.
size_t partsLength(const std::vector<uint8_t>& key, const std::vector<KeyColumn>& columns) {
    // Walks the stored key one column at a time. A null flag (0x00 ascending, 0xFF descending)
    // stands alone, except for Boolean, which always has one value byte. For example, Long then
    // Boolean gives 1 + 4 + 1 + 1 = 7.
    size_t off = 0;
    for (const auto& c : columns) {
        if (off >= key.size()) throw std::runtime_error("stored key shorter than its columns");
        const uint8_t flag = key[off];
        const bool isNull = flag == 0x00 || flag == 0xFF;
        off += 1 + (isNull && c.type != uint8_t(ColumnType::Boolean) ? 0 : valueWidth(c.type));
    }
    return off;
}

KeyValue keyValueOf(const JsonRow& row, const std::string& column, uint8_t type) {
    const auto it = row.find(column);
    // A missing column and a null both become the null key value.
    if (it == row.end() || std::holds_alternative<std::monostate>(it->second)) return std::monostate{};
    if (const auto* b = std::get_if<bool>(&it->second)) return *b;
    if (const auto* i = std::get_if<int64_t>(&it->second)) {
        // Currency is printed in whole units but keyed in ten-thousandths, e.g. 3 becomes 30000. A
        // printed 3.5 is rounded to 35000 below.
        if (type == uint8_t(ColumnType::Currency)) return *i * 10000;
        return *i;
    }
    if (const auto* d = std::get_if<double>(&it->second)) {
        if (type == uint8_t(ColumnType::Currency)) return static_cast<int64_t>(std::llround(*d * 10000));
        return *d;
    }
    // Any other printed value, such as a string, cannot be keyed here.
    throw std::runtime_error("column " + column + " is not a number in mdb-json's output");
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::ostringstream out;
    for (uint8_t b : bytes) out << "0123456789ABCDEF"[b >> 4] << "0123456789ABCDEF"[b & 15];
    return out.str();
}

// Counts gathered across all files, printed and checked against minimums by the test.
struct Tally {
    int indexes = 0;     // indexes with at least one encodable leading column
    int wholeKeys = 0;   // of those, indexes whose every column is encodable
    size_t entries = 0;  // entries compared
    // Each encodable key column's type name, with " desc" for descending ones. The test sorts and
    // deduplicates it before printing.
    std::vector<std::string> typesSeen;
};

void checkFile(const std::string& name, Tally& tally) {
    SCOPED_TRACE(name);
    const std::string path = kFixtures + "/" + name;
    const JetFile file(path);
    for (const auto& object : mdbJsonRows(path, "MSysObjects")) {
        const auto type = object.find("Type");
        // Only objects whose Type is 1 are checked.
        if (type == object.end() || type->second != JsonScalar{int64_t(1)}) continue;
        const std::string table = std::get<std::string>(object.at("Name"));
        // The low 24 bits of Id give the page passed to tableDefinition.
        const uint32_t tdef = static_cast<uint32_t>(std::get<int64_t>(object.at("Id"))) & 0xFFFFFF;
        SCOPED_TRACE(table);
        const TableDefinition def = file.tableDefinition(tdef);
        if (def.indexes.empty()) continue;
        const auto rows = mdbJsonRows(path, table);

        for (const auto& index : def.indexes) {
            SCOPED_TRACE(index.names.empty() ? std::string("?") : index.names.front());
            const auto leaves = file.leafEntries(index.rootPage);
            // Row pointers are appended so that entries with equal keys still compare by row.
            // Every pair must then be strictly increasing.
            for (size_t i = 1; i < leaves.size(); ++i) {
                auto a = leaves[i - 1].key, b = leaves[i].key;
                appendRowPointer(a, leaves[i - 1].page, leaves[i - 1].row);
                appendRowPointer(b, leaves[i].page, leaves[i].row);
                EXPECT_LT(compareKeys(a, b), 0) << "entries " << i - 1 << " and " << i << " out of order";
            }

            std::vector<KeyColumn> columns;
            std::vector<std::string> names;
            // Stops at the first column that cannot be rebuilt. Later columns cannot be compared,
            // but the leading ones can, as a prefix of each stored key.
            for (const auto& ref : index.columns) {
                const TableColumn& col = def.column(ref.columnNumber);
                if (!exactInJson(col.type)) break;
                columns.push_back({col.type, ref.ascending});
                names.push_back(col.name);
                tally.typesSeen.push_back(typeName(col.type) + (ref.ascending ? "" : " desc"));
            }
            if (columns.empty()) continue;
            ++tally.indexes;
            // Counts the index as whole only when no column was left out.
            tally.wholeKeys += columns.size() == index.columns.size();

            std::vector<std::vector<uint8_t>> expected;
            for (const auto& row : rows) {
                std::vector<KeyValue> values;
                bool allNull = true;
                for (size_t k = 0; k < columns.size(); ++k) {
                    values.push_back(keyValueOf(row, names[k], columns[k].type));
                    allNull = allNull && std::holds_alternative<std::monostate>(values.back());
                }
                // Flag 0x02 is the index's "ignore nulls" setting. A row whose compared columns
                // are all null then gets no entry, so none is expected.
                if ((index.flags & 0x02) && allNull) continue;  // "ignore nulls"
                expected.push_back(encodeKey(columns, values));
            }
            std::vector<std::vector<uint8_t>> stored;
            for (const auto& leaf : leaves)
                stored.emplace_back(leaf.key.begin(), leaf.key.begin() + partsLength(leaf.key, columns));
            // Leaf entries come in key order, so sorting the rebuilt keys lets them be compared
            // entry by entry.
            std::sort(expected.begin(), expected.end());
            // A failed ASSERT returns from checkFile, skipping the remaining indexes and tables of
            // this file.
            ASSERT_EQ(stored.size(), expected.size()) << "entries against rows";
            for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(hex(stored[i]), hex(expected[i])) << "entry " << i;
            tally.entries += stored.size();
        }
    }
}

TEST(FixtureIndexTest, EncodedKeysEqualAccessStoredKeys) {
    Tally tally;
    for (const char* name :
         {"V2000_indexTestV2000.mdb", "V2000_testV2000.mdb", "V2003_testUnicodeCompV2003.mdb", "empty2000.mdb"})
        checkFile(name, tally);
    std::sort(tally.typesSeen.begin(), tally.typesSeen.end());
    // Many columns share a type, so duplicates are dropped to list each type once.
    tally.typesSeen.erase(std::unique(tally.typesSeen.begin(), tally.typesSeen.end()), tally.typesSeen.end());
    std::string types;
    for (const auto& t : tally.typesSeen) types += (types.empty() ? "" : ", ") + t;
    std::cout << "verified " << tally.indexes << " indexes (" << tally.wholeKeys << " on whole keys), " << tally.entries
              << " entries; key column types: " << types << "\n";
    // Recorded as test properties so the counts appear in gtest's result output.
    RecordProperty("indexes", tally.indexes);
    RecordProperty("entries", static_cast<int>(tally.entries));
    // Minimums that fail the test if the files stop yielding anything to compare, e.g. when every
    // column type is skipped.
    EXPECT_GE(tally.indexes, 10);
    EXPECT_GE(tally.entries, 50u);
}

}  // namespace
