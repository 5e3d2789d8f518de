// Damaged catalogs and writes on damaged files: check names what a catalog
// lacks, a write refuses pages that are not what their links say, and a
// write that fails at any step leaves the file byte for byte as it was.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Bytes.h"
#include "jet/check/Checker.h"
#include "jet/DataPage.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/write/Writer.h"

using namespace jet;
using jettest::TempCopy;

namespace {

// Page size used for every offset in this file: page n starts at byte n * kPage, so the fixture
// must use 4096-byte pages.
constexpr uint32_t kPage = 4096;
const std::string kFixture = "V2000_indexTestV2000.mdb";

// Each line gets its own trailing newline, so failure output prints one problem per line and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Searches the joined text, so a phrase without a newline can only match inside a single line.
bool mentions(const std::vector<std::string>& lines, const std::string& words) {
    return joined(lines).find(words) != std::string::npos;
}

// Where things are in an undamaged copy of the fixture.
struct Landmarks {
    uint32_t table1Definition = 0;
    uint32_t table1DataPage = 0;
    uint32_t table2Definition = 0;
    RowId table2CatalogRow;
    std::vector<RowId> table1Rows;  // in scan order; the first holds id 0
};

// Reads positions from an undamaged copy before any damage is made, so each case can aim its
// damage at real pages and rows. Table1's rows come from a full scan, and Table2's catalog row
// from a scan of MSysObjects for a Name equal to "Table2".
Landmarks landmarksOf(const std::string& path) {
    Landmarks m;
    auto db = Database::open(path);
    m.table1Definition = db->table("Table1")->tdefPage;
    m.table2Definition = db->table("Table2")->tdefPage;
    TableCursor rows = db->scan("Table1");
    while (rows.next()) m.table1Rows.push_back(rows.rowId());
    // at(0) throws on an empty Table1, so the fixture must hold at least one row. The data page is
    // the page of the first row in scan order.
    m.table1DataPage = m.table1Rows.at(0).page;
    auto catalog = db->table("MSysObjects");
    // Index of the Name column, found as the pointer's distance from the start of the columns
    // vector.
    const size_t name = size_t(catalog->findColumn("Name") - catalog->columns.data());
    TableCursor objects = db->scan(catalog);
    // If several rows are named Table2, the last one scanned wins.
    while (objects.next())
        if (objects.values()[name] == Value(std::string("Table2"))) m.table2CatalogRow = objects.rowId();
    return m;
}

// Opens the file afresh, so the check sees only what is on disk.
CheckReport checkOf(const std::string& path) {
    auto db = Database::open(path);
    return checkDatabase(*db);
}

// Deletes Table1's row of id 0, updates another, inserts one and commits.
void smallStatement(Database& db, const Landmarks& m) {
    WriteTransaction tx(db);
    // Uses the first two scanned rows, so Table1 needs at least two.
    tx.deleteRow("Table1", m.table1Rows.at(0));
    tx.updateRow("Table1", m.table1Rows.at(1),
                 {int32_t(1), int32_t(1), int32_t(11), std::string("changed"), int32_t(0)});
    tx.insertRow("Table1", {int32_t(7), int32_t(2), int32_t(12), std::string("new row"), int32_t(1)});
    // The fault test counts page writes over this whole call, commit included.
    tx.commit();
}

}  // namespace

// Each case damages a fresh copy in one way. It expects either a failed check that names the loss,
// or an open error that carries the same words.
TEST(DamagedCatalog, CheckFailsWhenTheCatalogLosesRows) {
    const Landmarks m = landmarksOf(jettest::fixture(kFixture));
    struct Case {
        const char* damage;
        std::function<void(TempCopy&)> apply;
        std::string words;
    } cases[] = {
        {"one byte of the catalog page's row offsets flipped", [](TempCopy& c) { c.bytes()[0x600e] ^= 0x7d; },
         "lacks its row for"},
        {"the catalog's data page zeroed",
         [&](TempCopy& c) { std::fill_n(c.bytes().begin() + size_t(m.table2CatalogRow.page) * kPage, kPage, 0); },
         "lacks its row for"},
        {"Table2's catalog row deleted",
         [&](TempCopy& c) {
             // Slot n of the row offset table is the two bytes at page start + 14 + 2n. For
             // example, row 3 on page 5 is at 5 * 4096 + 14 + 6 = 20500.
             const size_t slot = size_t(m.table2CatalogRow.page) * kPage + 14 + 2 * m.table2CatalogRow.row;
             // OR keeps the offset bits, so only the deleted flag changes and the row's bytes stay
             // in place.
             c.put16(slot, uint16_t(get16(&c.bytes()[slot]) | kSlotDeleted));
         },
         "page " + std::to_string(m.table2Definition) + " holds a table definition that no catalog"},
    };
    // Every case starts from a new copy, so no damage carries over between cases.
    for (const Case& c : cases) {
        TempCopy copy(kFixture);
        c.apply(copy);
        // Stores the damaged bytes at the copy's path before the check opens it.
        copy.write();
        try {
            CheckReport report = checkOf(copy.path());
            EXPECT_FALSE(report.ok()) << c.damage;
            EXPECT_TRUE(mentions(report.problems, c.words)) << c.damage << ":\n" << joined(report.problems);
        } catch (const JetError& e) {
            // Damage the file cannot even be opened past is as good as a failed check.
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.words)) << c.damage << ": " << e.what();
        }
    }
}

// Each kind of link damage must make the write throw Corrupt or Truncated, and must leave the file
// equal to its damaged state.
TEST(DamagedFileWrites, UnsoundLinksAreRefusedWithoutChangingAByte) {
    const Landmarks m = landmarksOf(jettest::fixture(kFixture));
    // Offset of the definition's next-page link, four bytes into Table1's definition page.
    const size_t nextDefinition = size_t(m.table1Definition) * kPage + 4;
    struct Case {
        const char* damage;
        std::function<void(TempCopy&)> apply;
    } cases[] = {
        // The damage of the report: Table1's definition "continues" on the catalog's.
        {"definition continues on the catalog's definition", [&](TempCopy& c) { c.put32(nextDefinition, 2); }},
        {"definition continues on another table's definition",
         [&](TempCopy& c) { c.put32(nextDefinition, m.table2Definition); }},
        {"definition continues on a data page", [&](TempCopy& c) { c.put32(nextDefinition, m.table1DataPage); }},
        {"definition continues past the end of the file", [&](TempCopy& c) { c.put32(nextDefinition, 0x00FFFFF0); }},
        {"data page claims another owner",
         [&](TempCopy& c) { c.put32(size_t(m.table1DataPage) * kPage + kDataOwner, m.table2Definition); }},
    };
    for (const Case& c : cases) {
        TempCopy copy(kFixture);
        c.apply(copy);
        copy.write();
        // Captured after the damage is written, so the comparison below sees only what the refused
        // write did.
        const std::vector<uint8_t> before = jettest::readFile(copy.path());
        try {
            auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
            WriteTransaction tx(*db);
            tx.deleteRow("Table1", m.table1Rows.at(0));
            tx.commit();
            // Reached only if commit returns normally, which counts as a failure.
            ADD_FAILURE() << c.damage << ": the write was accepted";
        } catch (const JetError& e) {
            EXPECT_TRUE(e.code() == JetErrc::Corrupt || e.code() == JetErrc::Truncated) << c.damage << ": " << e.what();
        }
        // Checked after the throw too, since a write that stopped part way could still have
        // touched the file.
        EXPECT_TRUE(before == jettest::readFile(copy.path())) << c.damage << ": the refused write changed the file";
    }
}

TEST(DamagedFileWrites, AFaultAtEveryStepLeavesTheFileByteIdentical) {
    const Landmarks m = landmarksOf(jettest::fixture(kFixture));
    const std::vector<uint8_t> original = jettest::readFile(jettest::fixture(kFixture));

    // Count the page images one statement makes.
    size_t steps = 0;
    {
        TempCopy copy(kFixture);
        auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
        // The probe is called once per page image written; this first run only counts them.
        db->file().setPageWriteProbe([&](uint32_t) { ++steps; });
        smallStatement(*db, m);
    }
    // A floor, so that the loop below covers more than a trivial number of fault points.
    ASSERT_GT(steps, 5u);

    // Every counted page write gets its own fault, the first and last included. For example, 8
    // steps make 8 fresh copies.
    for (size_t failAt = 1; failAt <= steps; ++failAt) {
        TempCopy copy(kFixture);
        {
            auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
            size_t step = 0;
            db->file().setPageWriteProbe([&](uint32_t page) {
                // Pre-increment makes the first write step 1, matching failAt's start at 1.
                if (++step == failAt)
                    throw JetError(JetErrc::Io, copy.path(), "injected fault at page " + std::to_string(page));
            });
            EXPECT_THROW(smallStatement(*db, m), JetError) << "step " << failAt;
            // The probe is cleared before reading back, so the reads cannot trip it.
            db->file().setPageWriteProbe({});
            // The same handle reads the file as it was.
            EXPECT_EQ(m.table1Rows.size(), size_t(db->table("Table1")->rowCount)) << "step " << failAt;
        }
        // Compared after the inner scope closes the handle, so anything written on close is caught
        // too.
        ASSERT_TRUE(original == jettest::readFile(copy.path()))
            << "a fault at step " << failAt << " of " << steps << " changed the file";
    }
}

// Marks page 2, the catalog's definition, as free in the inline global usage map. It then checks
// that creating a table does not take that page, that Table1 keeps its rows, and that the file
// still checks clean.
TEST(DamagedFileWrites, AGlobalMapThatCallsTheCatalogFreeDoesNotHandItOut) {
    TempCopy copy(kFixture);
    // Page 1 holds the map. Its first row's offset is read from the slot at byte 14, with the flag
    // bits masked off.
    const size_t row = kPage + (get16(&copy.bytes()[kPage + 14]) & kSlotOffsetMask);
    ASSERT_EQ(0, copy.bytes()[row]) << "the fixture's global map is not inline";
    // The four bytes after the type byte give the page at which the bitmap begins.
    const uint32_t start = get32(&copy.bytes()[row + 1]);
    ASSERT_LE(start, 2u);
    // Sets bit (2 - start) of the bitmap that begins at row + 5. With start 0 this is bit 2 of
    // byte row + 5.
    copy.bytes()[row + 5 + (2 - start) / 8] |= uint8_t(1u << ((2 - start) % 8));
    copy.write();
    {
        auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
        WriteTransaction tx(*db);
        tx.createTable({"Added", {{"ID", ColumnType::Long}}, {}});
        tx.commit();
    }
    auto db = Database::open(copy.path());
    EXPECT_NE(nullptr, db->table("Added"));
    // Table1's four rows must survive the new table's allocation.
    EXPECT_EQ(4u, db->table("Table1")->rowCount);
    const CheckReport report = checkDatabase(*db);
    EXPECT_TRUE(report.ok()) << joined(report.problems);
}
