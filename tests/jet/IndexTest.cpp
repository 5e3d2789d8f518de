// Index reading: key order, agreement with a table scan, key search.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "JetFixtures.h"
#include "jet/Database.h"
#include "jet/IndexReader.h"

using namespace jet;

// Every index of every table of every fixture lists each row once, in key
// order; where this engine can encode the key, the stored key is the row's.
TEST(Index, EveryIndexAgreesWithATableScan) {
    size_t encodedChecked = 0, indexes = 0;
    for (const std::string& file : jettest::allFixtures()) {
        auto db = Database::open(jettest::fixture(file));
        for (const auto& entry : db->catalog().entries()) {
            if (!entry.isTable()) continue;
            auto t = db->table(entry.name);
            std::map<int64_t, std::vector<Value>> rows;
            auto cursor = db->scan(t);
            while (cursor.next()) rows[cursor.rowId().packed()] = cursor.values();
            for (const Index& x : t->indexes) {
                ++indexes;
                const RealIndex& real = t->realIndexOf(x);
                IndexReader reader(db->file(), db->layout(), *t, x);
                std::vector<uint8_t> previous;
                std::set<int64_t> seen;
                while (reader.next()) {
                    const IndexEntry& e = reader.entry();
                    EXPECT_FALSE(std::lexicographical_compare(e.key.begin(), e.key.end(), previous.begin(), previous.end()))
                        << file << " " << t->name << "." << x.name;
                    previous = e.key;
                    ASSERT_TRUE(rows.count(e.row.packed())) << file << " " << t->name << "." << x.name;
                    EXPECT_TRUE(seen.insert(e.row.packed()).second);
                    std::vector<Value> keyValues;
                    for (const IndexColumn& ic : real.columns)
                        keyValues.push_back(rows[e.row.packed()][t->columnByNumber(ic.columnNumber) - t->columns.data()]);
                    if (auto key = encodeIndexKey(*t, real, keyValues)) {
                        EXPECT_EQ(*key, e.key) << file << " " << t->name << "." << x.name;
                        ++encodedChecked;
                    }
                }
                if (!real.ignoreNulls()) {
                    EXPECT_EQ(rows.size(), seen.size()) << file << " " << t->name << "." << x.name;
                }
            }
        }
    }
    EXPECT_GT(indexes, 30u);
    EXPECT_GT(encodedChecked, 100u);
}

TEST(Index, FindsKeysThroughTheTree) {
    auto db = Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    auto t = db->table("Table1");
    const Index& fk = *t->findIndex("Table2Table1");
    const RealIndex& real = t->realIndexOf(fk);

    auto rowsWith = [&](int32_t v) {
        IndexReader reader(db->file(), db->layout(), *t, fk);
        return reader.find(*encodeIndexKey(*t, real, {Value(v)}));
    };
    auto ones = rowsWith(1);
    ASSERT_EQ(2u, ones.size());
    auto cursor = db->scan(t);
    std::map<int64_t, int32_t> otherfk1;
    while (cursor.next()) otherfk1[cursor.rowId().packed()] = std::get<int32_t>(cursor.value(1));
    for (RowId id : ones) EXPECT_EQ(1, otherfk1.at(id.packed()));
    EXPECT_EQ(1u, rowsWith(0).size());
    EXPECT_TRUE(rowsWith(99).empty());
    EXPECT_TRUE(rowsWith(-5).empty());

    const Index& pk = *t->findIndex("PrimaryKey");
    for (int32_t id = 0; id < 4; ++id) {
        IndexReader reader(db->file(), db->layout(), *t, pk);
        EXPECT_EQ(1u, reader.find(*encodeIndexKey(*t, t->realIndexOf(pk), {Value(id)})).size()) << id;
    }
}

TEST(Index, KeyEncodingSortsLikeTheValues) {
    auto db = Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    auto t = db->table("Table1");
    const RealIndex& real = t->realIndexOf(*t->findIndex("PrimaryKey"));
    auto key = [&](Value v) { return *encodeIndexKey(*t, real, {v}); };
    EXPECT_LT(key(int32_t(-2)), key(int32_t(-1)));
    EXPECT_LT(key(int32_t(-1)), key(int32_t(0)));
    EXPECT_LT(key(int32_t(0)), key(int32_t(7)));
    EXPECT_LT(key(Value{}), key(int32_t(INT32_MIN))) << "null sorts first";
    EXPECT_EQ(std::nullopt, encodeIndexKey(*t, real, {Value(std::string("text"))}));
    EXPECT_EQ(std::nullopt, encodeIndexKey(*t, real, {})) << "wrong number of values";
}
