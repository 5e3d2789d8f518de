// Index reading: key order, agreement with a table scan, key search.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Database.h"
#include "jet/IndexReader.h"
#include "jet/write/Writer.h"

using namespace jet;

// Every index of every table of every fixture lists each row once, in key
// order; where this engine can encode the key, the stored key is the row's.
TEST(Index, EveryIndexAgreesWithATableScan) {
    // encodedChecked counts entries whose stored key was compared with a key encoded again from
    // the row. indexes counts every logical index visited. Both get floors at the end, so the test
    // cannot pass by finding nothing to check.
    size_t encodedChecked = 0, indexes = 0;
    for (const std::string& file : jettest::allFixtures()) {
        auto db = Database::open(jettest::fixture(file));
        for (const auto& entry : db->catalog().entries()) {
            if (!entry.isTable()) continue;
            auto t = db->table(entry.name);
            // The table scan, keyed by packed RowId, is the truth each index is checked against:
            // every entry's row must be here.
            std::map<int64_t, std::vector<Value>> rows;
            auto cursor = db->scan(t);
            while (cursor.next()) rows[cursor.rowId().packed()] = cursor.values();
            // t->indexes lists logical indexes. realIndexOf gives the RealIndex behind one, whose
            // columns and flags define the stored key.
            for (const Index& x : t->indexes) {
                ++indexes;
                const RealIndex& real = t->realIndexOf(x);
                IndexReader reader(db->file(), db->layout(), *t, x);
                std::vector<uint8_t> previous;
                std::set<int64_t> seen;
                while (reader.next()) {
                    const IndexEntry& e = reader.entry();
                    // Keys must never go down: an entry whose key sorts lexicographically below
                    // the previous one fails. Equal keys pass, so repeated keys of non-unique
                    // indexes are allowed. The first entry is compared with an empty key, which
                    // nothing sorts below.
                    EXPECT_FALSE(
                        std::lexicographical_compare(e.key.begin(), e.key.end(), previous.begin(), previous.end()))
                        << file << " " << t->name << "." << x.name;
                    previous = e.key;
                    // ASSERT rather than EXPECT, because rows[] below would otherwise insert an
                    // empty row for an unknown id and then index past its end.
                    ASSERT_TRUE(rows.count(e.row.packed())) << file << " " << t->name << "." << x.name;
                    // insert().second is false when this row was already listed by this index, so
                    // a duplicate entry fails here.
                    EXPECT_TRUE(seen.insert(e.row.packed()).second);
                    std::vector<Value> keyValues;
                    // Values are gathered in the real index's column order. columnByNumber returns
                    // a pointer into t->columns, so subtracting columns.data() gives the value's
                    // position in the scanned row.
                    for (const IndexColumn& ic : real.columns)
                        keyValues.push_back(
                            rows[e.row.packed()][t->columnByNumber(ic.columnNumber) - t->columns.data()]);
                    // encodeIndexKey returns nullopt for keys this engine cannot encode. Such
                    // entries are still checked for order and membership, but not for their bytes.
                    if (auto key = keys::encodeIndexKey(*t, real, keyValues)) {
                        EXPECT_EQ(*key, e.key) << file << " " << t->name << "." << x.name;
                        ++encodedChecked;
                    }
                }
                // An index that ignores nulls may leave rows out, so only other indexes must list
                // every scanned row.
                if (!real.ignoreNulls()) {
                    EXPECT_EQ(rows.size(), seen.size()) << file << " " << t->name << "." << x.name;
                }
            }
        }
    }
    EXPECT_GT(indexes, 30u);
    EXPECT_GT(encodedChecked, 100u);
}

// find returns the RowIds of the entries whose key equals the given encoded key, reached by going
// down the tree.
TEST(Index, FindsKeysThroughTheTree) {
    auto db = Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    auto t = db->table("Table1");
    const Index& fk = *t->findIndex("Table2Table1");
    const RealIndex& real = t->realIndexOf(fk);

    // A fresh reader for each lookup, so no position carries over from an earlier find.
    auto rowsWith = [&](int32_t v) {
        IndexReader reader(db->file(), db->layout(), *t, fk);
        return reader.find(*keys::encodeIndexKey(*t, real, {Value(v)}));
    };
    auto ones = rowsWith(1);
    // Key 1 occurs in two rows of Table1.
    ASSERT_EQ(2u, ones.size());
    auto cursor = db->scan(t);
    std::map<int64_t, int32_t> otherfk1;
    while (cursor.next()) otherfk1[cursor.rowId().packed()] = std::get<int32_t>(cursor.value(1));
    for (RowId id : ones) EXPECT_EQ(1, otherfk1.at(id.packed()));
    EXPECT_EQ(1u, rowsWith(0).size());
    // 99 lies beyond every stored key and -5 below every one: both must come back empty, not
    // throw.
    EXPECT_TRUE(rowsWith(99).empty());
    EXPECT_TRUE(rowsWith(-5).empty());

    const Index& pk = *t->findIndex("PrimaryKey");
    // The primary key holds ids 0 to 3, each exactly once.
    for (int32_t id = 0; id < 4; ++id) {
        IndexReader reader(db->file(), db->layout(), *t, pk);
        EXPECT_EQ(1u, reader.find(*keys::encodeIndexKey(*t, t->realIndexOf(pk), {Value(id)})).size()) << id;
    }
}

// The encoded bytes compare in the same order as the numbers, across the sign too: -2 < -1 < 0 <
// 7.
TEST(Index, KeyEncodingSortsLikeTheValues) {
    auto db = Database::open(jettest::fixture("V2000_indexTestV2000.mdb"));
    auto t = db->table("Table1");
    const RealIndex& real = t->realIndexOf(*t->findIndex("PrimaryKey"));
    auto key = [&](Value v) { return *keys::encodeIndexKey(*t, real, {v}); };
    EXPECT_LT(key(int32_t(-2)), key(int32_t(-1)));
    EXPECT_LT(key(int32_t(-1)), key(int32_t(0)));
    EXPECT_LT(key(int32_t(0)), key(int32_t(7)));
    // Value{} is null. Its key must sort below the key of the smallest int32.
    EXPECT_LT(key(Value{}), key(int32_t(INT32_MIN))) << "null sorts first";
    // A text value for this integer key, and an empty value list, both give nullopt instead of a
    // key.
    EXPECT_EQ(std::nullopt, keys::encodeIndexKey(*t, real, {Value(std::string("text"))}));
    EXPECT_EQ(std::nullopt, keys::encodeIndexKey(*t, real, {})) << "wrong number of values";
}

// A seek goes down the tree to its bound: the walk from there is the tail of
// the whole walk, and a bound near the end reads a few pages, not every leaf.
TEST(Index, SeekStartsTheWalkAtTheBound) {
    // The process id in the name keeps parallel runs apart. The remove clears anything a killed
    // earlier run left behind.
    const auto path = std::filesystem::temp_directory_path() / ("kavro-seek-" + std::to_string(getpid()) + ".mdb");
    std::filesystem::remove(path);
    {
        // The inner scope closes the writing database before it is reopened for reading below.
        auto db = createDatabase(path.string());
        WriteTransaction tx(*db);
        tx.createTable({"Stock",
                        {{"ID", ColumnType::Long, 0, true}, {"Code", ColumnType::Long}},
                        {{"PrimaryKey", {{"ID", true}}, true, true}, {"Code", {{"Code", true}}, false, false}}});
        // Codes 0, 2, …, 19998 give 10000 rows. code / 4 * 4 rounds down to a multiple of 4 (6 →
        // 4, 4 → 4), so each key 0, 4, …, 19996 is held by exactly two rows. A null ID is left for
        // the autonumber to fill.
        for (int32_t code = 0; code < 20000; code += 2) tx.insertRow("Stock", {Value(), code / 4 * 4});
        tx.commit();
    }
    auto db = Database::open(path.string());
    auto t = db->table("Stock");
    const Index& x = *t->findIndex("Code");
    const RealIndex& real = t->realIndexOf(x);
    std::vector<IndexEntry> all;
    uint64_t wholeWalkPages = 0;
    {
        IndexReader reader(db->file(), db->layout(), *t, x);
        while (reader.next()) all.push_back(reader.entry());
        // The page count of a full walk is the baseline that a seek near the end must stay well
        // under.
        wholeWalkPages = reader.pagesRead();
    }
    ASSERT_EQ(10000u, all.size());
    // More than 20 pages, so that the limit of 5 pages below says something.
    ASSERT_GT(wholeWalkPages, 20u);

    // -7 lies below all keys, so the whole walk is expected. 0, 4 and 19996 are stored keys. 1 and
    // 5002 fall between keys. 19995 leaves only the two entries of 19996. 19997 and 40000 leave
    // nothing.
    for (int32_t bound : {-7, 0, 1, 4, 5000, 5002, 19995, 19996, 19997, 40000}) {
        const std::vector<uint8_t> key = *keys::encodeIndexKey(*t, real, {Value(bound)});
        // The first entry whose key is not below the bound: where the walk after the seek must
        // begin.
        auto first = std::find_if(all.begin(), all.end(), [&](const IndexEntry& e) { return !(e.key < key); });
        IndexReader reader(db->file(), db->layout(), *t, x);
        reader.seek(key);
        size_t walked = 0;
        // The reader must return exactly the tail of the full walk from that point, in the same
        // order and with the same rows.
        for (auto it = first; it != all.end(); ++it, ++walked) {
            ASSERT_TRUE(reader.next()) << bound;
            ASSERT_EQ(it->key, reader.entry().key) << bound;
            ASSERT_EQ(it->row.packed(), reader.entry().row.packed()) << bound;
        }
        EXPECT_FALSE(reader.next()) << bound;
        // Only short tails are held to the page limit. For example, 19995 walks 2 entries and
        // 19997 walks none, so a seek must not read every leaf to reach them.
        if (walked < 10) {
            EXPECT_LE(reader.pagesRead(), 5u) << bound;
        }
        // find must return every entry equal to the key: 2 for 0, 4, 5000 or 19996, and 0 for 1,
        // 5002 or 19997.
        EXPECT_EQ(size_t(std::count_if(all.begin(), all.end(), [&](const IndexEntry& e) { return e.key == key; })),
                  IndexReader(db->file(), db->layout(), *t, x).find(key).size())
            << bound;
    }
    std::filesystem::remove(path);
}
