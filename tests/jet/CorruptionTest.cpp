// Damaged files: every kind of damage is a JetError naming the file, never a
// crash, a hang or an over-read (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <random>

#include "tests/support/jet/JetFixtures.h"
#include "tests/support/jet/ReadEverything.h"
#include "jet/DataPage.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/LongValue.h"

using namespace jet;
using jettest::TempCopy;

namespace {

// The damage offsets below take pages as 4096 bytes, as in the Jet 4 fixtures they edit. The
// random test works out its own page size.
constexpr uint32_t kPage = 4096;

// Reads everything; returns the error's text, or "" when the file read cleanly.
std::string failure(const TempCopy& copy, JetErrc* code = nullptr) {
    // Any error must be a JetError naming the copy's path. Other exceptions escape and fail the
    // test.
    try {
        jettest::readEverything(copy.path());
    } catch (const JetError& e) {
        if (code) *code = e.code();
        EXPECT_EQ(copy.path(), e.file());
        return e.what();
    }
    return "";
}

void expectFailure(TempCopy& copy, const std::string& words) {
    // Writes the copy out, then reads it. An empty message, meaning a clean read, fails the check
    // because find returns npos.
    copy.write();
    std::string message = failure(copy);
    EXPECT_NE(std::string::npos, message.find(words)) << "message: " << message;
}

// The first data page of the table whose definition is on `tdefPage`.
uint32_t firstDataPage(const std::vector<uint8_t>& bytes, uint32_t tdefPage) {
    // Scans from page 3 for a page whose first byte is 0x01 and whose little-endian bytes 4–7
    // equal tdefPage. Returns 0 when there is none.
    for (uint32_t p = 3; p < bytes.size() / kPage; ++p) {
        const uint8_t* d = &bytes[size_t(p) * kPage];
        if (d[0] == 0x01 && (d[4] | d[5] << 8 | d[6] << 16 | uint32_t(d[7]) << 24) == tdefPage) return p;
    }
    return 0;
}

}  // namespace

TEST(Corruption, TruncatedFiles) {
    auto full = jettest::readFile(jettest::fixture("V2000_testV2000.mdb"));
    // Cutting at 2 pages leaves only 8192 bytes, so page 2 is already missing. Every cut must fail
    // with Truncated or Corrupt.
    for (size_t pages : {2, 3, 10, 40}) {
        TempCopy copy("cut.mdb", std::vector<uint8_t>(full.begin(), full.begin() + pages * kPage));
        JetErrc code{};
        std::string message = failure(copy, &code);
        EXPECT_FALSE(message.empty()) << pages;
        EXPECT_TRUE(code == JetErrc::Truncated || code == JetErrc::Corrupt) << message;
    }
}

TEST(Corruption, CatalogAndTableDefinitions) {
    {
        TempCopy copy("V2000_testV2000.mdb");
        // Page 2 holds the catalog's definition, and its first byte is changed here.
        copy.bytes()[2 * kPage] = 0x01;
        expectFailure(copy, "page 2 is not the catalog's table definition");
    }
    {
        TempCopy copy("V2000_testV2000.mdb");
        copy.put16(2 * kPage + layoutFor(JetVersion::Jet4).tdefColumnCount, 0xFFFF);
        expectFailure(copy, "claims 65535 columns");
    }
    {
        TempCopy copy("V2000_testV2000.mdb");
        copy.put32(2 * kPage + layoutFor(JetVersion::Jet4).tdefRealIndexCount, 0x7FFFFFFF);
        expectFailure(copy, "real indexes");
    }
    {
        TempCopy copy("V2000_testV2000.mdb");
        copy.put32(2 * kPage + 4, 2);  // the definition continues on itself
        expectFailure(copy, "loops back to page 2");
    }
    {
        TempCopy copy("V2000_testV2000.mdb");
        // Page 0x00FFFFFF lies far past the end of a fixture this small.
        copy.put32(2 * kPage + 4, 0x00FFFFFF);
        expectFailure(copy, "beyond the end of the file");
    }
}

TEST(Corruption, DataPagesAndRows) {
    auto bytes = jettest::readFile(jettest::fixture("V2000_testV2000.mdb"));
    // First data page of the catalog, whose definition is on page 2.
    uint32_t page = firstDataPage(bytes, 2);
    ASSERT_NE(0u, page);
    const size_t base = size_t(page) * kPage;
    {
        TempCopy copy("V2000_testV2000.mdb");
        // The 16-bit value at byte 12 of the data page is the row count the reader checks.
        copy.put16(base + 12, 0xFFFF);
        expectFailure(copy, "claims 65535 rows");
    }
    {
        TempCopy copy("V2000_testV2000.mdb");
        copy.put16(base + 14, 0x0002);  // row 0 starts inside the page header
        expectFailure(copy, "impossible bounds");
    }
    {
        TempCopy copy("V2000_testV2000.mdb");
        // Low 13 bits of the first slot entry, the same mask as 0x1FFF, give row 0's start. The
        // first two bytes of the row then hold its column count.
        uint16_t start = bytes[base + 14] | (bytes[base + 15] & 0x1F) << 8;
        copy.put16(base + start, 0xFFFF);  // the row claims 65535 columns
        expectFailure(copy, "too short for 65535 columns");
    }
}

TEST(Corruption, MovedRowThatPointsAtItself) {
    TempCopy copy("V2000_overflowTestV2000.mdb");
    auto db = Database::open(copy.path());
    auto cursor = db->scan("Table1");
    ASSERT_TRUE(cursor.next());
    const uint32_t page = cursor.rowId().page;
    // The database is closed before the copy's bytes are edited and written.
    db.reset();
    // Slot 2 of the first page is a moved row; make it point at itself.
    const size_t slot = size_t(page) * kPage + 14 + 2 * 2;
    uint16_t raw = copy.bytes()[slot] | copy.bytes()[slot + 1] << 8;
    // The slot entry must carry the 0x4000 bit that this test relies on for a moved row. Its low
    // 13 bits locate the four bytes rewritten to point at page/slot 2 itself.
    ASSERT_TRUE(raw & 0x4000);
    copy.put32(size_t(page) * kPage + (raw & 0x1FFF), (page << 8) | 2);
    expectFailure(copy, "moved more than 8 times");
}

TEST(Corruption, LongValueChainThatLoops) {
    // Find a chained long value among the fixtures and make its first row point at itself.
    for (const std::string& file : jettest::allFixtures()) {
        auto db = Database::open(jettest::fixture(file));
        for (const auto& entry : db->catalog().entries()) {
            if (!entry.isTable()) continue;
            auto t = db->table(entry.name);
            auto cursor = db->scan(t);
            while (cursor.next()) {
                for (const Column& c : t->columns) {
                    if (!c.longValue()) continue;
                    bool null = false;
                    auto raw = cursor.decoder().columnBytes(cursor.rowBytes(), c, null);
                    // Skips null values and values with either of the top two bits of byte 3 set.
                    // The rest are taken as chained, with the first row's pointer in little-endian
                    // bytes 4–7.
                    if (null || (raw[3] & 0xC0) != 0) continue;
                    uint32_t pointer = raw[4] | raw[5] << 8 | raw[6] << 16 | uint32_t(raw[7]) << 24;
                    RowRef first = locateRow(db->file(), db->layout(), RowId::fromPointer(pointer), "test");
                    TempCopy copy(file);
                    // Overwrites the start of that row with the pointer to the same row. The
                    // return ends the test after the first chained value found.
                    copy.put32(size_t(first.page.number()) * db->layout().pageSize + first.slot.start, pointer);
                    copy.write();
                    std::string message = failure(copy);
                    EXPECT_NE(std::string::npos, message.find("loops back")) << message;
                    return;
                }
            }
        }
    }
    FAIL() << "no chained long value in the fixtures";
}

TEST(Corruption, IndexLeafThatLinksToItself) {
    TempCopy copy("V2000_indexTestV2000.mdb");
    auto db = Database::open(copy.path());
    auto t = db->table("Table1");
    uint32_t root = t->realIndexOf(*t->findIndex("PrimaryKey")).rootPage;
    db.reset();
    // The root page's first byte must be 0x04 before its next-page link is pointed at the page
    // itself.
    ASSERT_EQ(0x04, copy.bytes()[size_t(root) * kPage]);
    copy.put32(size_t(root) * kPage + layoutFor(JetVersion::Jet4).idxNextPage, root);
    expectFailure(copy, "links back to leaf page");
}

// Random damage to every page but the header: reading either succeeds or
// fails with a JetError. Deterministic, so a failure reproduces.
TEST(Corruption, RandomDamageNeverEscapesAsAnythingButJetError) {
    // A fixed seed, so every run applies the same damage.
    std::mt19937 random(20240601);
    for (const char* file : {"V2000_indexTestV2000.mdb", "V1997_testV1997.mdb", "V2003_testUnicodeCompV2003.mdb"}) {
        const auto original = jettest::readFile(jettest::fixture(file));
        // A zero byte at offset 0x14 selects 2048-byte pages, otherwise 4096.
        const size_t pageSize = original[0x14] == 0 ? 2048 : 4096;
        TempCopy copy(file);
        for (int round = 0; round < 60; ++round) {
            copy.bytes() = original;
            // Positions start at pageSize, so page 0 is never touched. Each of the 60 rounds
            // starts from the original bytes and overwrites 1 to 8 of them.
            std::uniform_int_distribution<size_t> where(pageSize, original.size() - 1);
            int flips = 1 + round % 8;
            for (int k = 0; k < flips; ++k) copy.bytes()[where(random)] = static_cast<uint8_t>(random());
            copy.write();
            try {
                jettest::readEverything(copy.path());
            } catch (const JetError& e) {
                // Only JetError is caught; anything else escapes and fails the test.
                EXPECT_EQ(copy.path(), e.file()) << e.what();
            }
        }
    }
}
