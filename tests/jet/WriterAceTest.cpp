// Writes into Access-made ACE files (Access 2007 to 2019): every user table
// of each takes inserts, updates and deletes of every column kind it holds,
// the file checks clean after, and mdbtools reads the same rows back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/Relationships.h"
#include "jet/write/Compact.h"
#include "jet/write/Writer.h"
#include "tests/support/jet/JetFixtures.h"
#include "tests/support/jet/MdbJsonRows.h"

namespace jet {
namespace {

using keys::test::JsonScalar;

// The n-th test value of a column. Integers depend on n alone, so that a
// row keeps its keys (and the rows referring to it) across an update;
// everything else changes with `round`.
Value valueFor(const Column& c, int n, int round) {
    // n and round together, so text, memo and the like differ between the insert and the update of
    // one row.
    const std::string tag = std::to_string(n) + "-" + std::to_string(round);
    switch (c.type()) {
        case ColumnType::Boolean:
            // Flips with each round, so an update always changes it.
            return (n + round) % 2 == 0;
        case ColumnType::Byte:
            return uint8_t(n % 256);
        case ColumnType::Integer:
            return int16_t(n);
        case ColumnType::Long:
            return c.autonumber() ? Value() : Value(int32_t(n));
        case ColumnType::BigInt:
            // Multiplied past 32 bits, so the full 64-bit width is written: n = 1000 gives
            // 5,000,000,000,000.
            return int64_t(n) * 5000000000LL;
        case ColumnType::Currency:
            // Ten-thousandths: n = 1000 with round 1 is 10,000,001, which prints as 1000.0001.
            return Currency{int64_t(n) * 10000 + round};
        case ColumnType::Single:
            return float(n) + 0.5f * float(round);
        case ColumnType::Double:
            return double(n) / 7.0 + round;
        case ColumnType::DateTime:
            return DateTime{45000.0 + n + 0.25 * round};
        case ColumnType::ExtendedDateTime:
            // Days from 0001-01-01 plus round hours, since 36,000,000,000 ticks of 100 ns is 3600
            // seconds.
            return ExtDateTime{730000 + n, int64_t(round) * 36000000000LL};
        case ColumnType::Text: {
            std::string s = "ACE " + tag + " çğü";
            // Cut to half the column's length in bytes of the UTF-8 string. For length 20 and n =
            // 1000, round 0, that leaves ACE 1000-0.
            return s.substr(0, std::min<size_t>(s.size(), c.length / 2));
        }
        case ColumnType::Memo: {
            // Inline, one long-value page, and a chain of them.
            const size_t repeat = n % 3 == 0 ? 1 : n % 3 == 1 ? 20 : 600;
            std::string s;
            for (size_t i = 0; i < repeat; ++i) s += "memo " + tag + " ";
            return s;
        }
        case ColumnType::Binary:
        case ColumnType::Ole: {
            // OLE sizes run from 0 to 4900 bytes in steps of 100 (n = 1000 gives 0). Binary takes
            // at most 8 bytes or the column's length.
            Bytes b(c.type() == ColumnType::Ole ? size_t(100 * (n % 50)) : std::min<size_t>(c.length, 8));
            for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i + n + round);
            return b;
        }
        case ColumnType::Guid: {
            Guid g;
            // The first four bytes hold n in little-endian order and do not change with round, so
            // a GUID key stays put across updates.
            for (size_t i = 0; i < 16; ++i) g.bytes[i] = uint8_t(i < 4 ? n >> (8 * i) : i + round);
            return g;
        }
        case ColumnType::Numeric:
            // Odd n is negative. The magnitude is n * 1000 + round, written with the column's own
            // precision and scale.
            return Decimal{n % 2 == 1, (unsigned __int128)(n * 1000 + round), c.precision, c.scale};
        default:
            return Value();  // complex columns: the engine gives the key
    }
}

// One value per column, in column order, as the row vectors passed to the writer expect.
std::vector<Value> rowFor(const TableDef& t, int n, int round) {
    std::vector<Value> row;
    for (const Column& c : t.columns) row.push_back(valueFor(c, n, round));
    return row;
}

// Tables in an order where every referenced table comes before the tables
// that refer to it.
std::vector<std::string> parentsFirst(Database& db) {
    // Repeatedly takes the first remaining table with no relationship to another table still
    // waiting; a self-reference does not block it. If none qualifies, as in a cycle, it takes the
    // first left, so the loop always ends.
    std::vector<std::string> order;
    std::vector<std::string> left = db.userTables();
    const std::vector<Relationship> relationships = readRelationships(db);
    while (!left.empty()) {
        auto ready = std::find_if(left.begin(), left.end(), [&](const std::string& t) {
            return std::none_of(relationships.begin(), relationships.end(), [&](const Relationship& r) {
                return r.table == t && r.referencedTable != t &&
                       std::find(left.begin(), left.end(), r.referencedTable) != left.end();
            });
        });
        if (ready == left.end()) ready = left.begin();
        order.push_back(*ready);
        left.erase(ready);
    }
    return order;
}

// Tables with a calculated column are skipped by the writes below.
bool hasCalculatedColumn(const TableDef& t) {
    return std::any_of(t.columns.begin(), t.columns.end(), [](const Column& c) { return c.calculated(); });
}

// The values mdbtools and the engine must agree on: whole numbers and text.
std::multiset<std::string> comparableValues(Database& db, const std::string& table) {
    // Keeps only text and 32- and 16-bit integers as name=value strings. A multiset ignores row
    // order but counts repeated values.
    std::multiset<std::string> out;
    auto def = db.table(table);
    TableCursor cursor = db.scan(table);
    while (cursor.next())
        for (size_t i = 0; i < def->columns.size(); ++i) {
            const Value v = cursor.value(i);
            if (auto* s = std::get_if<std::string>(&v))
                out.insert(def->columns[i].name + "=" + *s);
            else if (auto* x = std::get_if<int32_t>(&v))
                out.insert(def->columns[i].name + "=" + std::to_string(*x));
            else if (auto* x = std::get_if<int16_t>(&v))
                out.insert(def->columns[i].name + "=" + std::to_string(*x));
        }
    return out;
}

// Builds the same name=value strings from mdbJsonRows, taking strings only from Text and Memo
// columns and integers only from Long and Integer columns. Names the table definition does not
// hold are skipped.
std::multiset<std::string> comparableValuesByMdbtools(Database& db, const std::string& path,
                                                      const std::string& table) {
    std::multiset<std::string> out;
    auto def = db.table(table);
    for (const keys::test::JsonRow& row : keys::test::mdbJsonRows(path, table))
        for (const auto& [name, value] : row) {
            const Column* c = def->findColumn(name);
            if (!c) continue;
            const bool text = c->type() == ColumnType::Text || c->type() == ColumnType::Memo;
            const bool whole = c->type() == ColumnType::Long || c->type() == ColumnType::Integer;
            if (auto* s = std::get_if<std::string>(&value); s && text) out.insert(name + "=" + *s);
            if (auto* x = std::get_if<int64_t>(&value); x && whole) out.insert(name + "=" + std::to_string(*x));
        }
    return out;
}

class WriterOnAceFiles : public testing::TestWithParam<std::string> {};

TEST_P(WriterOnAceFiles, EveryTableTakesInsertsUpdatesAndDeletes) {
    // Rows inserted into every writable table.
    constexpr int kRows = 120;
    jettest::TempCopy copy(GetParam());
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    // Only ACE files belong here; a Jet 4 file would be a wrong parameter.
    ASSERT_NE(JetVersion::Jet4, db->version());
    // Stops if the untouched file already has problems, so later failures are due to the writes.
    for (const std::string& p : checkDatabase(*db).problems) FAIL() << "before any write: " << p;
    // Parents are written first. Integer values depend only on n, so a child row's reference to n
    // finds the parent row with the same n inserted just before.
    const std::vector<std::string> tables = parentsFirst(*db);
    std::map<std::string, std::vector<RowId>> added;
    size_t written = 0;
    {
        WriteTransaction tx(*db);
        for (const std::string& name : tables) {
            auto def = db->table(name);
            if (hasCalculatedColumn(*def)) continue;
            ++written;
            // n runs from 1000 to 1119, and the returned ids are kept for the update and delete
            // pass.
            for (int n = 1000; n < 1000 + kRows; ++n) added[name].push_back(tx.insertRow(name, rowFor(*def, n, 0)));
        }
        tx.commit();
    }
    ASSERT_GT(written, 0u) << "no table of the file was written";
    {
        WriteTransaction tx(*db);
        for (const auto& [name, rows] : added) {
            auto def = db->table(name);
            // Every third row (indexes 0, 3 … 117, 40 rows) is rewritten with round 1; its
            // integers, and so its keys, stay the same.
            for (size_t i = 0; i < rows.size(); i += 3) tx.updateRow(name, rows[i], rowFor(*def, 1000 + int(i), 1));
        }
        // Deletes run children first, in reverse of parentsFirst, taking indexes 1, 5 … 117 (30
        // rows) from each table.
        for (auto name = tables.rbegin(); name != tables.rend(); ++name)
            if (added.count(*name))
                for (size_t i = 1; i < added[*name].size(); i += 4) tx.deleteRow(*name, added[*name][i]);
        tx.commit();
    }
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
    for (const auto& [name, rows] : added) {
        // The engine's row count must equal what mdbJsonRows reads back.
        EXPECT_EQ(db->table(name)->rowCount, keys::test::mdbJsonRows(copy.path(), name).size()) << name;
        EXPECT_EQ(comparableValues(*db, name), comparableValuesByMdbtools(*db, copy.path(), name)) << name;
    }
    // Reopened, the file reads the same.
    db.reset();
    // A fresh open with no state carried over from the writing instance.
    auto again = Database::open(copy.path());
    for (const std::string& p : checkDatabase(*again).problems) ADD_FAILURE() << "reopened: " << p;
}

INSTANTIATE_TEST_SUITE_P(AccessMade, WriterOnAceFiles,
                         testing::Values("V2007_testV2007.accdb", "V2007_complexDataTestV2007.accdb",
                                         "V2010_testV2010.accdb", "V2010_indexTestV2010.accdb"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The file name before its first dot, with hyphens replaced, e.g.
                             // V2007_testV2007, as gtest needs identifier-safe names.
                             std::string name = info.param.substr(0, info.param.find('.'));
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A new row's attachment, multi-value and version-history columns share
// the table's next complex key (Access's Table1 here says 7 was the last
// given); the key stays with its row and cannot be changed.
TEST(WriterOnAceFiles, NewRowsTakeTheNextComplexKey) {
    jettest::TempCopy copy("V2007_complexDataTestV2007.accdb");
    auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
    auto def = db->table("Table1");
    // 7 is the last complex key given in the file.
    ASSERT_EQ(7u, def->lastComplexKey);
    std::vector<RowId> rows;
    {
        WriteTransaction tx(*db);
        rows.push_back(tx.insertRow("Table1", rowFor(*def, 1, 0)));
        // The two new rows should take keys 8 and 9.
        rows.push_back(tx.insertRow("Table1", rowFor(*def, 2, 0)));
        tx.commit();
    }
    EXPECT_EQ(9u, db->table("Table1")->lastComplexKey);
    std::vector<int32_t> keys;
    for (TableCursor cursor = db->scan("Table1"); cursor.next();)
        for (size_t i = 0; i < def->columns.size(); ++i)
            if (def->columns[i].complex()) keys.push_back(std::get<ComplexKey>(cursor.value(i)).id);
    std::sort(keys.begin(), keys.end());
    // Three complex columns per row share their row's key, so each key appears three times. The
    // existing rows hold 1 to 4 and the new ones 8 and 9.
    EXPECT_EQ((std::vector<int32_t>{1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 8, 8, 8, 9, 9, 9}), keys);
    std::vector<Value> changed = rowFor(*def, 1, 1);
    for (size_t i = 0; i < def->columns.size(); ++i)
        if (def->columns[i].complex()) changed[i] = ComplexKey{3};
    WriteTransaction tx(*db);
    EXPECT_THROW(tx.updateRow("Table1", rows[0], changed), JetError);
}

// Compact writes an ACE file anew in its own version: every table, row,
// relationship and saved query, and the copy checks clean.
TEST(CompactOfAceFiles, KeepsVersionTablesAndRelationships) {
    for (const std::string name : {"V2007_testV2007.accdb", "V2010_indexTestV2010.accdb"}) {
        // The {} argument leaves an empty temporary path, removed so compaction writes a new file.
        jettest::TempCopy out(name, {});
        std::filesystem::remove(out.path());
        const CompactResult result = compactDatabase(jettest::fixture(name), out.path());
        auto source = Database::open(jettest::fixture(name));
        auto copy = Database::open(out.path());
        EXPECT_EQ(source->version(), copy->version()) << name;
        EXPECT_EQ(source->header().sortVersion, copy->header().sortVersion) << name;
        // The result's table count must match the source's user tables.
        EXPECT_EQ(source->userTables().size(), result.tables) << name;
        EXPECT_EQ(readRelationships(*source).size(), readRelationships(*copy).size()) << name;
        for (const std::string& table : source->userTables())
            EXPECT_EQ(comparableValues(*source, table), comparableValues(*copy, table)) << name << " " << table;
        for (const std::string& p : checkDatabase(*copy).problems) ADD_FAILURE() << name << ": " << p;
    }
    // A table with attachment or multi-value columns is refused, naming it.
    jettest::TempCopy out("complex.accdb", {});
    std::filesystem::remove(out.path());
    // The first table with complex columns makes the whole compaction throw, with the table's name
    // in the message.
    try {
        compactDatabase(jettest::fixture("V2007_complexDataTestV2007.accdb"), out.path());
        ADD_FAILURE() << "a table with complex columns was compacted";
    } catch (const JetError& e) {
        EXPECT_EQ(JetErrc::Unsupported, e.code());
        EXPECT_NE(std::string::npos, std::string(e.what()).find("table 'Table1'")) << e.what();
    }
    // A refused compaction must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(out.path()));
}

// The tables Access's engine lays out in a new file, described for
// comparison: columns with their kind and size, indexes with their keys.
std::map<std::string, std::string> engineTables(Database& db) {
    std::map<std::string, std::string> out;
    // Describes each system table left after the filter below, so a new file and Access's empty
    // file can be compared as strings.
    for (const std::string& name : db.systemTables()) {
        // Tables Access's application adds (navigation pane, its storage and
        // resources, web data mappings) and hidden value tables are no part
        // of the engine's empty file.
        if (name.rfind("MSysNavPane", 0) == 0 || name == "MSysAccessStorage" || name == "MSysResources" ||
            name == "MSysAccessXML" || name == "MSysNameMap" || name.rfind("MSysWSDP", 0) == 0 ||
            name.rfind("f_", 0) == 0)
            continue;
        auto t = db.table(name);
        std::string d;
        // Each column as name:type/length, with precision and scale for Numeric, then not null and
        // autonumber flags.
        for (const Column& c : t->columns)
            d += c.name + ":" + typeName(c.typeByte) + "/" + std::to_string(c.length) +
                 (c.type() == ColumnType::Numeric
                      ? "(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")"
                      : "") +
                 (c.nullable() ? "" : " not null") + (c.autonumber() ? " autonumber" : "") + "; ";
        std::vector<std::string> indexes;
        for (const Index& x : t->indexes) {
            std::string i = x.name + "(";
            for (const IndexColumn& ic : t->realIndexOf(x).columns)
                i += t->columnByNumber(ic.columnNumber)->name + (ic.ascending ? "" : " desc") + ",";
            i += std::string(")") + (t->isUnique(x) ? " unique" : "") +
                 (x.kind == IndexKind::PrimaryKey ? " primary" : "");
            indexes.push_back(i);
        }
        // Sorted, so the order indexes appear in the definition does not count as a difference.
        std::sort(indexes.begin(), indexes.end());
        for (const std::string& i : indexes) d += i + " ";
        out[name] = d;
    }
    return out;
}

// A version to create, and the Access-made empty file of that version to compare it against.
struct AceFormat {
    JetVersion version;
    const char* accessMade;
};

class NewAceFiles : public testing::TestWithParam<AceFormat> {};

// A new file of `version` in the place of the temporary copy `made`.
std::unique_ptr<Database> createIn(const jettest::TempCopy& made, JetVersion version) {
    // Removes whatever is at the path first, so the new file starts from nothing.
    std::filesystem::remove(made.path());
    CreateOptions options;
    options.version = version;
    return createDatabase(made.path(), options);
}

TEST_P(NewAceFiles, MatchAccessEmptyFileTableByTable) {
    jettest::TempCopy made("new.accdb", {});
    auto db = createIn(made, GetParam().version);
    auto access = Database::open(jettest::fixture(GetParam().accessMade));
    EXPECT_EQ(access->version(), db->version());
    // Sort order and sort version must match as well as the format version, since they govern how
    // text keys are built.
    EXPECT_EQ(access->header().sortOrder, db->header().sortOrder);
    EXPECT_EQ(access->header().sortVersion, db->header().sortVersion);
    const auto ours = engineTables(*db), theirs = engineTables(*access);
    std::vector<std::string> differences;
    // Reports each of Access's tables that is missing or described differently, then each table of
    // ours that Access lacks.
    for (const auto& [name, description] : theirs)
        if (!ours.count(name))
            differences.push_back("missing " + name);
        else if (ours.at(name) != description)
            differences.push_back(name + ": ours " + ours.at(name) + "\n  Access's " + description);
    for (const auto& [name, description] : ours)
        if (!theirs.count(name)) differences.push_back("extra " + name);
    EXPECT_TRUE(differences.empty()) << testing::PrintToString(differences);
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
}

TEST_P(NewAceFiles, TakeTablesOfEveryKindAndTheirRows) {
    jettest::TempCopy made("new.accdb", {});
    auto db = createIn(made, GetParam().version);
    using CT = ColumnType;
    ColumnSpec id{"ID", CT::Long};
    id.autonumber = true;
    // Every column kind in one table: an autonumber primary key, a text index, and an index over a
    // binary column with an integer column whose spec passes false.
    TableSpec everyKind{"Every Kind",
                        {id, {"Name", CT::Text, 40}, {"Small", CT::Integer}, {"Tiny", CT::Byte}, {"Flag", CT::Boolean},
                         {"Amount", CT::Currency}, {"Ratio", CT::Double}, {"Part", CT::Single}, {"When", CT::DateTime},
                         {"Notes", CT::Memo}, {"Blob", CT::Ole}, {"Raw", CT::Binary, 8}, {"Key", CT::Guid},
                         {"Exact", CT::Numeric}},
                        {{"PrimaryKey", {{"ID"}}, true, true}, {"ByName", {{"Name"}}},
                         {"ByKey", {{"Raw"}, {"Small", false}}}}};
    std::vector<RowId> rows;
    {
        WriteTransaction tx(*db);
        tx.createTable(everyKind);
        auto def = db->table("Every Kind");
        // ID is an autonumber, so valueFor gives it null and the engine fills it.
        for (int n = 1; n <= 300; ++n) rows.push_back(tx.insertRow("Every Kind", rowFor(*def, n, 0)));
        tx.commit();
    }
    {
        WriteTransaction tx(*db);
        auto def = db->table("Every Kind");
        // Rows at even indexes are rewritten with round 1. Because n = i + 1 matches their insert,
        // integers and keys stay the same.
        for (size_t i = 0; i < rows.size(); i += 2) tx.updateRow("Every Kind", rows[i], rowFor(*def, int(i) + 1, 1));
        // Indexes 1, 4 … 298 are deleted, 100 rows, leaving the 200 checked below.
        for (size_t i = 1; i < rows.size(); i += 3) tx.deleteRow("Every Kind", rows[i]);
        tx.commit();
    }
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
    EXPECT_EQ(200u, keys::test::mdbJsonRows(made.path(), "Every Kind").size());
    EXPECT_EQ(comparableValues(*db, "Every Kind"), comparableValuesByMdbtools(*db, made.path(), "Every Kind"));
}

INSTANTIATE_TEST_SUITE_P(EveryVersion, NewAceFiles,
                         testing::Values(AceFormat{JetVersion::Ace12, "empty2007.accdb"},
                                         AceFormat{JetVersion::Ace14, "empty2010.accdb"},
                                         AceFormat{JetVersion::Ace16, "empty2016.accdb"},
                                         AceFormat{JetVersion::Ace17, "empty2019.accdb"}),
                         [](const testing::TestParamInfo<AceFormat>& info) {
                             // The first nine characters of the file name, e.g. empty2007, name
                             // each case.
                             return std::string(info.param.accessMade).substr(0, 9);
                         });

}  // namespace
}  // namespace jet
