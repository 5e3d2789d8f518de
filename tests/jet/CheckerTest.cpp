// The integrity check: silent on every Access-made file and on what the
// engine writes, and specific about each kind of damage.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Bytes.h"
#include "jet/check/Checker.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"

namespace jet {
namespace {

// Ends each line with a newline, so a report's messages print as one failure message and can be
// searched with one find. An empty list gives "".
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// Every fixture must report no problems and count more than three tables and more than three
// indexes, which shows the check actually walked the catalog.
TEST(Checker, EveryAccessMadeFileIsSound) {
    for (const std::string& name : jettest::allFixtures()) {
        auto db = Database::open(jettest::fixture(name));
        CheckReport report = checkDatabase(*db);
        EXPECT_TRUE(report.ok()) << name << ":\n" << joined(report.problems);
        EXPECT_GT(report.tables, 3u) << name;
        EXPECT_GT(report.indexes, 3u) << name;
    }
}

// A small file written by the engine, and byte surgery on copies of it.
class CheckerDamage : public ::testing::Test {
protected:
    // Builds a fresh file in a per-process temp folder for each test: table Items with a primary
    // key on ID, plain indexes on Qty and Name, and three rows. It then keeps the definition and
    // raw bytes for the damage cases.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("kavro-checker-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "c.mdb").string();
        // Removes any file left at the path by an earlier run before creating the new one.
        std::filesystem::remove(path_);
        auto db = createDatabase(path_);
        WriteTransaction tx(*db);
        tx.createTable({"Items",
                        {{"ID", ColumnType::Long, 0, true}, {"Name", ColumnType::Text, 30}, {"Qty", ColumnType::Long}},
                        {{"PrimaryKey", {{"ID", true}}, true, true},
                         {"Qty", {{"Qty", true}}, false, false},
                         {"Name", {{"Name", true}}, false, false}}});
        for (int i = 0; i < 3; ++i)
            tx.insertRow("Items", {Value(), std::string("item") + char('a' + i), int32_t(10 * i)});
        tx.commit();
        // The definition is copied out by value before db is destroyed at the end of SetUp.
        def_ = *db->table("Items");
        bytes_ = jettest::readFile(path_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Pointer into bytes_ at `offset` within `page`, taking pages as 4096 bytes. There is no
    // bounds check.
    uint8_t* at(uint32_t page, uint32_t offset) { return &bytes_[size_t(page) * 4096 + offset]; }
    // The bytes of a row, by row pointer.
    uint8_t* row(uint32_t pointer) {
        // A row pointer packs the page into the bits above the low byte and the slot into the low
        // byte. The slot's 16-bit entry in the table starting at byte 14 of the page gives the row
        // start in its low 13 bits. For example, 0x100 is slot 0 of page 1, read from bytes 14–15
        // of that page.
        uint32_t page = pointer >> 8, slot = pointer & 0xFF;
        return at(page, get16(at(page, 14 + 2 * slot)) & 0x1FFF);
    }
    void flipBit(uint8_t* map, uint32_t page) {
        // The map's bytes 1–4 give the first page it covers, and its bitmap starts at byte 5 with
        // one bit per page, low bit first. With start 0 and page 9, this toggles bit 1 of byte 6.
        uint32_t start = get32(map + 1);
        map[5 + (page - start) / 8] ^= uint8_t(1u << ((page - start) % 8));
    }
    // Changes the last letter of `text` where a row stores it (compressed).
    void renameInRow(const std::string& text, char last) {
        // Only the table's first data page is searched, so `text` must be stored there. The ASSERT
        // fails the test if it is absent.
        const uint32_t page = firstDataPage();
        auto begin = bytes_.begin() + long(page) * 4096, end = begin + 4096;
        auto found = std::search(begin, end, text.begin(), text.end());
        ASSERT_NE(found, end) << text;
        *(found + long(text.size()) - 1) = uint8_t(last);
    }
    uint32_t firstDataPage() {
        // Scans from page 3 for a page whose first byte is 0x01 and whose bytes 4–7 name Items'
        // definition page. A result of 0 means no such page was found.
        for (uint32_t p = 3; p < bytes_.size() / 4096; ++p)
            if (*at(p, 0) == 0x01 && get32(at(p, 4)) == def_.tdefPage) return p;
        return 0;
    }

    CheckReport checkDamaged() {
        // The temporary stream closes at the end of this statement, so the damaged bytes are on
        // disk before the file is reopened.
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
        auto db = Database::open(path_);
        return checkDatabase(*db);
    }

    std::filesystem::path dir_;
    std::string path_;
    TableDef def_;
    std::vector<uint8_t> bytes_;
};

TEST_F(CheckerDamage, TheUndamagedFileIsSound) {
    CheckReport report = checkDamaged();
    EXPECT_TRUE(report.ok()) << joined(report.problems);
    EXPECT_EQ(5u, report.tables);
    EXPECT_EQ(3u + 7u, report.indexes);  // Items' three and the system tables' seven
}

// Access leaves these behind at times in sound files: the check says so in a
// note and finds no problem.
TEST_F(CheckerDamage, CountersBehindTheDataAreNotes) {
    // One case raises the stored row count to 4 over three rows. The other sets the stored
    // autonumber to 1 although 3 has been given.
    const Layout& layout = layoutFor(JetVersion::Jet4);
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* says;
    } cases[] = {
        {"row count", [&] { put32(at(def_.tdefPage, layout.tdefRowCount), 4); },
         "table 'Items' has 3 rows, its definition says 4 (compact mends the count)"},
        {"autonumber", [&] { put32(at(def_.tdefPage, layout.tdefAutonumber), 1); },
         "holds the autonumber 3, past the last one given (1)"},
    };
    const std::vector<uint8_t> sound = bytes_;
    for (const Case& c : cases) {
        // Each case starts again from the sound bytes, so only one change is present at a time.
        bytes_ = sound;
        c.change();
        CheckReport report = checkDamaged();
        EXPECT_TRUE(report.ok()) << c.what << ":\n" << joined(report.problems);
        // Notes are kept apart from problems: a case passes only when ok() holds and the expected
        // note appears.
        EXPECT_NE(std::string::npos, joined(report.notes).find(c.says)) << c.what << ":\n" << joined(report.notes);
    }
}

TEST_F(CheckerDamage, EachKindOfDamageIsNamed) {
    // The index cases overwrite bytes at fixed offsets in the root pages of realIndexes[1] (Qty)
    // and realIndexes[0] (PrimaryKey). The map cases toggle the first data page's bit in Items'
    // map or in the map at row pointer 0x100. The twice-claimed case adds Qty's root page to
    // PrimaryKey's map. The last case appends 100 bytes.
    struct Case {
        const char* what;
        std::function<void()> damage;
        const char* says;
    } cases[] = {
        {"index key", [this] { ++*at(def_.realIndexes[1].rootPage, 480 + 4); },
         "index 'Qty' of table 'Items' lacks the entry of row"},
        {"text key", [this] { renameInRow("itemb", 'z'); }, "index 'Name' of table 'Items' lacks the entry of row"},
        {"index pointer", [this] { *at(def_.realIndexes[0].rootPage, 480 + 8) = 0x7E; },
         "index 'PrimaryKey' of table 'Items' has an entry for row"},
        {"table usage map", [this] { flipBit(row(def_.usedPages), firstDataPage()); },
         "but the table's usage map does not list it (its rows are invisible)"},
        {"global usage map", [this] { flipBit(row(0x100), firstDataPage()); }, "the global usage map marks page"},
        {"page claimed twice", [this] { flipBit(row(def_.realIndexes[0].usedPages), def_.realIndexes[1].rootPage); },
         "is claimed by both index 'PrimaryKey' of table 'Items' and index 'Qty'"},
        {"partial page", [this] { bytes_.resize(bytes_.size() + 100); }, "not a whole number of 4096-byte pages"},
    };
    const std::vector<uint8_t> sound = bytes_;
    for (const Case& c : cases) {
        bytes_ = sound;
        c.damage();
        CheckReport report = checkDamaged();
        // Each damage must make ok() false, and some problem must contain the expected words.
        EXPECT_FALSE(report.ok()) << c.what;
        EXPECT_NE(std::string::npos, joined(report.problems).find(c.says)) << c.what << ":\n"
                                                                           << joined(report.problems);
    }
}

}  // namespace
}  // namespace jet
