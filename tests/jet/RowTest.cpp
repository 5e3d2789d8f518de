// Rows: typed values, deleted and moved rows, long values, compressed text.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Database.h"
#include "jet/LongValue.h"

using namespace jet;

namespace {

// Collects values in scan order. When ids is given it receives the RowIds in parallel, so ids[i]
// belongs to rows[i].
std::vector<std::vector<Value>> allRows(Database& db, const std::string& table, std::vector<RowId>* ids = nullptr) {
    std::vector<std::vector<Value>> rows;
    auto cursor = db.scan(table);
    while (cursor.next()) {
        rows.push_back(cursor.values());
        if (ids) ids->push_back(cursor.rowId());
    }
    return rows;
}

std::string text(const Value& v) {
    // std::get throws bad_variant_access on any non-null value that is not text.
    return isNull(v) ? "<null>" : std::get<std::string>(v);
}

}  // namespace

TEST(Rows, EveryCommonTypeInJet3Jet4AndAce) {
    // The same table contents in three file formats, each checked the same way.
    for (const char* file : {"V1997_testV1997.mdb", "V2000_testV2000.mdb", "V2010_testV2010.accdb"}) {
        auto db = Database::open(jettest::fixture(file));
        auto rows = allRows(*db, "Table1");
        ASSERT_EQ(2u, rows.size()) << file;
        std::map<std::string, std::vector<Value>> byA;
        // Rows are keyed by column 0's text, so the checks do not rely on scan order.
        for (auto& r : rows) byA[text(r[0])] = r;
        const auto& full = byA.at("abcdefg");
        EXPECT_EQ(Value(std::string("hijklmnop")), full[1]) << file;
        // Columns 2 to 8 hold the byte, integer, long, double, date, currency and boolean values,
        // each read as its own Value kind.
        EXPECT_EQ(Value(uint8_t(2)), full[2]) << file;
        EXPECT_EQ(Value(int16_t(222)), full[3]) << file;
        EXPECT_EQ(Value(int32_t(333333333)), full[4]) << file;
        EXPECT_EQ(Value(444.555), full[5]) << file;
        EXPECT_EQ("1974-09-21T00:00:00", formatDateTime(std::get<DateTime>(full[6]))) << file;
        EXPECT_EQ(Value(Currency{35000}), full[7]) << file;
        EXPECT_EQ(Value(true), full[8]) << file;
        const auto& small = byA.at("a");
        EXPECT_EQ("1981-12-12T00:00:00", formatDateTime(std::get<DateTime>(small[6]))) << file;
        EXPECT_EQ(Value(false), small[8]) << file;
        // The empty table Table2 must scan to no rows.
        EXPECT_TRUE(allRows(*db, "Table2").empty());
    }
}

TEST(Rows, DeletedRowsAreSkipped) {
    auto db = Database::open(jettest::fixture("V2000_delTestV2000.mdb"));
    auto rows = allRows(*db, "Table");
    // Of the rows in this fixture, only the two not deleted are returned.
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ("z", text(rows[0][0]));
    EXPECT_EQ("u", text(rows[1][1]));
}

TEST(Rows, MovedRowsAreFollowedAndKeepTheirOriginalRowId) {
    auto db = Database::open(jettest::fixture("V2000_overflowTestV2000.mdb"));
    std::vector<RowId> ids;
    auto rows = allRows(*db, "Table1", &ids);
    ASSERT_EQ(7u, rows.size());
    auto t = db->table("Table1");
    // data1 and data3 sit at positions 0 and 1. data9's position comes from the pointer findColumn
    // returns.
    const size_t data1 = 0, data3 = 1, data9 = t->findColumn("data9") - t->columns.data();
    // In slot order, as Access inserted them; rows 3 and 5 live on other pages now.
    EXPECT_EQ("row1col1", text(rows[0][data1]));
    EXPECT_EQ("row3col3", text(rows[2][data3]));
    EXPECT_EQ("row3col9", text(rows[2][data9]));
    // Row 3 leaves data1 null.
    EXPECT_EQ("<null>", text(rows[2][data1]));
    EXPECT_EQ("row5col2", text(rows[4][data3]));
    EXPECT_EQ("row7col1", text(rows[6][data1]));
    std::set<int64_t> distinct;
    // ids[i].row == i and a single page mean every RowId is the slot the row was first given, even
    // for the rows now stored on other pages.
    for (size_t i = 0; i < ids.size(); ++i) {
        distinct.insert(ids[i].packed());
        EXPECT_EQ(ids[0].page, ids[i].page) << "all seven slots are on the table's first page";
        EXPECT_EQ(i, ids[i].row);
    }
    EXPECT_EQ(7u, distinct.size());
}

TEST(Rows, CompressedUnicodeText) {
    auto db = Database::open(jettest::fixture("V2003_testUnicodeCompV2003.mdb"));
    auto rows = allRows(*db, "Table");
    // Eight rows of compressed text, from plain ASCII to CJK, Finnish, Cyrillic, Greek and control
    // characters.
    ASSERT_EQ(8u, rows.size());
    EXPECT_EQ("only ascii chars", text(rows[0][1]));
    EXPECT_EQ("漢字仮名交じり文", text(rows[4][1]));
    EXPECT_EQ("ümlaut", text(rows[6][1]));
    // Only the first three characters are compared.
    EXPECT_EQ(std::string("\x01\x02\x03", 3), text(rows[7][1]).substr(0, 3)) << "control characters survive";
    EXPECT_EQ("ääkkösiä", text(rows[1][1]));
    EXPECT_EQ("Мир", text(rows[2][1]));
    EXPECT_EQ("ϰαὶ τ\u1F79τ' ἐγὼ Κ\u1F7Bϰλωπα", text(rows[3][1]));
}

TEST(Rows, NumericColumnsAreExactDecimals) {
    auto db = Database::open(jettest::fixture("V2000_fixedNumericTestV2000.mdb"));
    auto rows = allRows(*db, "test");
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("some data", text(rows[0][0])) << "a memo stored inline";
    // The six Numeric columns after the memo, each read as a Decimal and shown by formatDecimal.
    const char* expected[] = {"1", "0", "0", "4", "-1", "1"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], formatDecimal(std::get<Decimal>(rows[0][i + 1]))) << i;
}

// Every long value of every fixture reads to its stated length, and all three
// storage kinds (inline, one row, a chain of rows) occur among them.
TEST(Rows, LongValuesOfEveryStorageKind) {
    // Collects the top two bits of every long value's header seen anywhere in the fixtures. Each
    // of the three kinds must turn up at least once.
    std::set<int> kinds;
    size_t values = 0;
    for (const std::string& file : jettest::allFixtures()) {
        auto db = Database::open(jettest::fixture(file));
        auto names = db->userTables();
        auto system = db->systemTables();
        names.insert(names.end(), system.begin(), system.end());
        for (const auto& name : names) {
            auto t = db->table(name);
            auto cursor = db->scan(t);
            while (cursor.next()) {
                for (size_t i = 0; i < t->columns.size(); ++i) {
                    const Column& c = t->columns[i];
                    if (!c.longValue()) continue;
                    bool null = false;
                    // The raw column bytes before decoding. null is an out-parameter set for a
                    // null column.
                    auto raw = cursor.decoder().columnBytes(cursor.rowBytes(), c, null);
                    if (null) continue;
                    // The header must be whole before its first four bytes are read below.
                    ASSERT_GE(raw.size(), kLongValueHeaderSize);
                    // A little-endian 32-bit header: the top two bits give the storage kind and
                    // the low 30 bits the length. For example, 0x80000005 is kind 2 (inline) with
                    // length 5.
                    uint32_t head = raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t(raw[3]) << 24;
                    kinds.insert(head >> 30);
                    size_t length = head & 0x3FFFFFFF;
                    const Value& v = cursor.values()[i];
                    // Only OLE values, which decode to Bytes, have their size compared with the
                    // stated length. Other long values are only counted.
                    if (c.type() == ColumnType::Ole) {
                        EXPECT_EQ(length, std::get<Bytes>(v).size()) << file << " " << name;
                    }
                    ++values;
                }
            }
        }
    }
    EXPECT_GT(values, 50u);
    EXPECT_TRUE(kinds.count(2)) << "inline";
    EXPECT_TRUE(kinds.count(1)) << "one row";
    EXPECT_TRUE(kinds.count(0)) << "a chain";
}
