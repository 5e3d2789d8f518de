// The column kinds of ACE 14 and later read from Access-made files: calculated
// columns with the type of their result, and Date/Time Extended values to the
// seventh decimal of a second. The values are those Access shows (see the
// fixtures' README). Writes refuse calculated columns and keep the stored
// form of extended dates.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/RowEncoder.h"
#include "jet/StoredExtDateTime.h"

using namespace jet;

namespace {

// Rows of Table1 by their ID, each a map from column name to value.
std::map<int32_t, std::map<std::string, Value>> rowsById(Database& db) {
    // Assumes an int32 ID in every row. std::get throws bad_variant_access on a null or other
    // kind, and a repeated ID would overwrite the earlier row.
    auto def = db.table("Table1");
    std::map<int32_t, std::map<std::string, Value>> rows;
    auto cursor = db.scan("Table1");
    while (cursor.next()) {
        std::map<std::string, Value> row;
        // cursor.values() comes in the order of def->columns, so position i names the value.
        for (size_t i = 0; i < def->columns.size(); ++i) row[def->columns[i].name] = cursor.values()[i];
        rows[std::get<int32_t>(row.at("ID"))] = row;
    }
    return rows;
}

std::string shown(const Value& v) {
    if (isNull(v)) return "<null>";
    if (auto p = std::get_if<std::string>(&v)) return *p;
    if (auto p = std::get_if<Decimal>(&v)) return formatDecimal(*p);
    if (auto p = std::get_if<Currency>(&v)) return formatCurrency(*p);
    if (auto p = std::get_if<ExtDateTime>(&v)) return formatExtDateTime(*p);
    if (auto p = std::get_if<DateTime>(&v)) return formatDateTime(*p);
    if (auto p = std::get_if<bool>(&v)) return *p ? "true" : "false";
    if (auto p = std::get_if<int32_t>(&v)) return std::to_string(*p);
    // 40 bytes hold any %.15g or %.6g rendering with its terminator.
    char buf[40];
    if (auto p = std::get_if<double>(&v))
        std::snprintf(buf, sizeof buf, "%.15g", *p);
    else if (auto p = std::get_if<float>(&v))
        std::snprintf(buf, sizeof buf, "%.6g", double(*p));
    else
        return "<other kind>";
    return buf;
}

TEST(NewerColumnKinds, CalculatedColumnsReadAsTheirResultType) {
    auto db = Database::open(jettest::fixture("V2010_calcFieldTestV2010.accdb"));
    auto rows = rowsById(*db);
    // The map is ordered by ID, so first and last are the lowest and highest IDs.
    ASSERT_EQ(4u, rows.size());
    const auto& first = rows.begin()->second;
    const auto& last = rows.rbegin()->second;
    // Each case keeps a reference into rows, which lives until the test ends.
    struct Case {
        const std::map<std::string, Value>& row;
        const char* column;
        const char* value;
    } cases[] = {
        {first, "LastFirst", "Wayne, Bruce"},
        {first, "LastFirstLen", "12"},
        {first, "MonthlySalary", "83333.3333"},
        {first, "IsRich", "true"},
        {first, "AllNames", "Wayne, Bruce=Wayne, Bruce"},
        {first, "WeeklySalary", "19230.7692307692"},
        {first, "BoolTest", "true"},
        {first, "DecimalTest", "50.325000"},
        {first, "FloatTest", "2583.21"},
        {first, "BigNumTest", "56505085819.424791296572280180"},
        {last, "Popularity", "102030405060.654321"},
        {last, "FloatTest", "1.27413e-10"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, shown(c.row.at(c.column))) << c.column;
    // The formatted text alone would not show the kind, so MonthlySalary is checked to be held as
    // Currency.
    EXPECT_TRUE(std::holds_alternative<Currency>(first.at("MonthlySalary")));
    // The exact float, which shown() rounds to "2583.21".
    EXPECT_EQ(Value(2583.2092f), first.at("FloatTest"));

    auto def = db->table("Table1");
    const Column* lastFirst = def->findColumn("LastFirst");
    // A calculated column reports Text as its value type (the type of its result) and keeps its
    // expression text, which names [LastName].
    ASSERT_TRUE(lastFirst && lastFirst->calculated());
    EXPECT_EQ(ColumnType::Text, lastFirst->valueType());
    EXPECT_NE(std::string::npos, lastFirst->expression.find("[LastName]")) << lastFirst->expression;
    // An ordinary column must not report itself calculated.
    EXPECT_FALSE(def->findColumn("FirstName")->calculated());
}

TEST(NewerColumnKinds, ExtendedDatesKeepEveryDecimal) {
    auto db = Database::open(jettest::fixture("V2019_extDateTestV2019.accdb"));
    auto rows = rowsById(*db);
    EXPECT_EQ("2020-06-17T00:00:00", shown(rows.at(1).at("DateExt")));
    // The extended column shows all seven decimals of the second. The normal date column of the
    // same row shows whole seconds.
    EXPECT_EQ("2021-06-14T22:45:12.3456789", shown(rows.at(6).at("DateExt")));
    EXPECT_EQ("2021-06-14T22:45:12", shown(rows.at(6).at("DateNormalCalc")));
    // A year before 1000 is written with four digits.
    EXPECT_EQ("0100-06-14T12:45:00.1234567", shown(rows.at(8).at("DateExt")));
    // Row 5 holds nulls everywhere except its ID and Field1.
    for (const auto& [name, value] : rows.at(5)) {
        if (name != "ID" && name != "Field1") {
            EXPECT_TRUE(isNull(value)) << name;
        }
    }
    // Every value goes back to the very bytes Access stored.
    for (const auto& [id, row] : rows) {
        // storedExtDateTime followed by parseStoredExtDateTime must give back the value read, for
        // every non-null DateExt.
        if (auto x = std::get_if<ExtDateTime>(&row.at("DateExt"))) {
            EXPECT_EQ(*x, parseStoredExtDateTime(storedExtDateTime(*x))) << id;
        }
    }
}

TEST(NewerColumnKinds, StoredExtendedDateForm) {
    // A day count and a second component built from 81912 and 3456789, as the stored text below
    // shows.
    const ExtDateTime x{737954, 81912LL * 10000000 + 3456789};
    const auto stored = storedExtDateTime(x);
    // The stored text: the day zero-padded to 19 digits, a colon, the second component zero-padded
    // to 19 digits, a colon, and the character 7. That is 41 characters, followed by a zero byte.
    EXPECT_EQ(std::string("0000000000000737954:0000000819123456789:7", 41),
              std::string(stored.begin(), stored.begin() + 41));
    EXPECT_EQ(0, stored[41]);
    EXPECT_EQ(x, parseStoredExtDateTime(stored));
    auto damaged = stored;
    // A non-digit in the day field makes parsing fail.
    damaged[3] = 'x';
    EXPECT_FALSE(parseStoredExtDateTime(damaged));
    damaged = stored;
    damaged[40] = '8';  // the trailer
    EXPECT_FALSE(parseStoredExtDateTime(damaged));
}

TEST(NewerColumnKinds, CalculatedColumnsNeedAnEvaluatorAndExtendedDatesAreStoredAsAccessDoes) {
    // A table definition built by hand, with no file behind it, so that only the encoder and
    // normalizeRow are exercised.
    TableDef t;
    t.name = "People";
    Column when;
    when.name = "Seen";
    when.typeByte = uint8_t(ColumnType::ExtendedDateTime);
    when.flags = 0x03;  // fixed, nullable
    t.columns.push_back(when);
    std::vector<Value> row{ExtDateTime{1, 5}};
    normalizeRow(t, row, "p.accdb");
    // The stored extended-date text must appear in the encoded row right after its first two
    // bytes.
    const auto bytes = encodeRow(t, row, nullptr);
    const auto stored = storedExtDateTime({1, 5});
    ASSERT_GE(bytes.size(), 2 + stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), bytes.begin() + 2));

    std::vector<Value> outOfRange{ExtDateTime{kLastExtDay + 1, 0}};
    // A day past kLastExtDay is refused with a JetError before any encoding.
    EXPECT_THROW(normalizeRow(t, outOfRange, "p.accdb"), JetError);

    Column full;
    full.name = "FullName";
    full.typeByte = uint8_t(ColumnType::Text);
    full.flags = 0x02;
    // The flag values are taken as they stand. The test below expects this column to be treated as
    // calculated.
    full.extraFlags = 0xC0;
    full.number = 1;
    full.expression = "[First] & \" \" & [Last]";
    t.columns.push_back(full);
    // Seen is null and FullName holds a value given by the caller.
    std::vector<Value> withCalculated{Value(), std::string("x")};
    normalizeRow(t, withCalculated, "p.accdb");
    try {
        // With a null evaluator, computeCalculated must throw a JetError whose message names the
        // table, the column and the word "calculated". A normal return is a failure.
        computeCalculated(t, withCalculated, nullptr, "p.accdb");
        ADD_FAILURE() << "a calculated column was computed without an evaluator";
    } catch (const JetError& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("table 'People', column 'FullName'")) << e.what();
        EXPECT_NE(std::string::npos, std::string(e.what()).find("calculated")) << e.what();
    }
}

}  // namespace
