// Header, format recognition, database password and encryption.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/jet/JetFixtures.h"
#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/Rc4.h"

using namespace jet;
using jettest::TempCopy;

using jettest::openError;

// RC4 keyed with "Key" turns "Plaintext" in place into the fixed bytes below.
TEST(Rc4, MatchesPublishedVector) {
    const uint8_t key[] = {'K', 'e', 'y'};
    uint8_t data[] = {'P', 'l', 'a', 'i', 'n', 't', 'e', 'x', 't'};
    Rc4(key).apply(data);
    const uint8_t expected[] = {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3};
    EXPECT_EQ(0, std::memcmp(data, expected, sizeof data));
}

// Reads version, page size, sort order and sort version from each fixture's header. All four
// fixtures also share code page 1252 and have no password.
TEST(Header, RecognisesEveryFixtureFormat) {
    struct Case {
        const char* file;
        JetVersion version;
        uint32_t pageSize;
        uint16_t sortOrder;
        uint8_t sortVersion;
    } cases[] = {
        {"V1997_testV1997.mdb", JetVersion::Jet3, 2048, 1033, 0},
        {"V2000_testV2000.mdb", JetVersion::Jet4, 4096, 1033, 0},
        {"V2003_testUnicodeCompV2003.mdb", JetVersion::Jet4, 4096, 1033, 0},
        {"V2010_testV2010.accdb", JetVersion::Ace14, 4096, 1033, 1},
    };
    for (const Case& c : cases) {
        auto db = Database::open(jettest::fixture(c.file));
        EXPECT_EQ(c.version, db->version()) << c.file;
        EXPECT_EQ(c.pageSize, db->layout().pageSize) << c.file;
        EXPECT_EQ(c.sortOrder, db->header().sortOrder) << c.file;
        EXPECT_EQ(c.sortVersion, db->header().sortVersion) << c.file;
        EXPECT_EQ(1252, db->header().codePage) << c.file;
        EXPECT_FALSE(db->header().hasPassword()) << c.file;
    }
}

TEST(Header, CreationDateOfJet4IsRead) {
    auto db = Database::open(jettest::fixture("V2000_testV2000.mdb"));
    // The Jet 4 creation date is read from the header and formatted to the second.
    EXPECT_EQ("2004-05-28T17:46:30", formatDateTime(DateTime{db->header().creationDate}));
}

// A file without a password ignores any password given, the empty one included.
TEST(Password, FileWithoutPasswordOpensWithAnyOrNone) {
    for (const char* pw : {"", "whatever"})
        EXPECT_NO_THROW(Database::open(jettest::fixture("V2000_testV2000.mdb"), {OpenMode::ReadOnly, pw}));
    EXPECT_NO_THROW(Database::open(jettest::fixture("V1997_testV1997.mdb")));
}

// Writes each password into a copy's header, then checks that the file opens only with that exact
// text.
TEST(Password, OpensOnlyWithTheRightPassword) {
    struct Case {
        const char* file;
        const char* password;
    } cases[] = {
        {"V1997_testV1997.mdb", "sEcret-97"},               // Jet 3: code page bytes
        {"V2000_testV2000.mdb", "Şifre-İğ 2000"},           // Jet 4: UTF-16, date-masked
        {"V2010_testV2010.accdb", "abcdefghijklmnopqrst"},  // ACE, the full 20 characters
    };
    for (const Case& c : cases) {
        TempCopy copy(c.file);
        // writePassword edits the bytes in memory; write() stores them before the open.
        Header::writePassword(copy.bytes(), c.password, copy.path());
        copy.write();

        auto db = Database::open(copy.path(), {OpenMode::ReadOnly, c.password});
        EXPECT_TRUE(db->header().hasPassword());
        // The stored password decodes back to the same text through the file's codec, non-ASCII
        // letters included.
        EXPECT_EQ(c.password, db->header().passwordText(db->codec()));
        EXPECT_FALSE(db->userTables().empty());

        std::string message;
        EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), "wrong", &message)) << c.file;
        EXPECT_EQ(copy.path() + ": Not a valid password.", message);
        EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), std::nullopt)) << c.file;
        std::string upper = c.password;
        // Uppercases byte by byte, so only ASCII letters change; for example, "sEcret-97" becomes
        // "SECRET-97".
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), upper)) << "passwords compare exactly: " << c.file;
    }
}

// Checks that the stored bytes equal the UTF-16 text XORed with the four bytes of the creation
// date's whole-day count, repeating every four bytes.
TEST(Password, Jet4PasswordIsStoredMaskedWithTheCreationDate) {
    TempCopy copy("V2000_testV2000.mdb");
    Header::writePassword(copy.bytes(), "Ab", copy.path());
    std::vector<uint8_t> page0(copy.bytes().begin(), copy.bytes().begin() + 4096);
    // The date and password bytes below are read from this toggled copy of page 0.
    Header::toggleMask(page0, JetVersion::Jet4);
    double created;
    std::memcpy(&created, &page0[0x72], 8);
    // Truncates the date toward zero to whole days, then takes the bits as unsigned so its four
    // little-endian bytes form the mask.
    const uint32_t days = static_cast<uint32_t>(static_cast<int32_t>(created));
    const uint8_t mask[4] = {uint8_t(days), uint8_t(days >> 8), uint8_t(days >> 16), uint8_t(days >> 24)};
    const uint8_t plain[6] = {'A', 0, 'b', 0, 0, 0};
    // "Ab" plus two zero bytes makes six bytes. Byte i is XORed with mask[i % 4], so byte 4 uses
    // mask[0] again.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(plain[i] ^ mask[i % 4], page0[0x42 + i]) << i;
}

// One character more than the 20 that the ACE case stores; writing must throw.
TEST(Password, TooLongPasswordIsRefused) {
    TempCopy copy("V2000_testV2000.mdb");
    EXPECT_THROW(Header::writePassword(copy.bytes(), std::string(21, 'x'), copy.path()), JetError);
}

// Non-Jet content, an empty file, a file cut to 1000 bytes, an unrecognised version and a missing
// path each give their own error code.
TEST(Open, RejectsWhatIsNotAJetFile) {
    std::string message;
    TempCopy text("notes.mdb", std::vector<uint8_t>(5000, 'x'));
    EXPECT_EQ(JetErrc::NotJet, openError(text.path(), std::nullopt, &message));
    EXPECT_NE(std::string::npos, message.find(text.path())) << message;

    TempCopy empty("empty.mdb", {});
    EXPECT_EQ(JetErrc::NotJet, openError(empty.path(), std::nullopt));

    auto head = jettest::readFile(jettest::fixture("V2000_testV2000.mdb"));
    head.resize(1000);
    TempCopy truncated("short.mdb", head);
    EXPECT_EQ(JetErrc::Truncated, openError(truncated.path(), std::nullopt));

    TempCopy unknownVersion("V2000_testV2000.mdb");
    // Overwrites one header byte so that the format is not recognised.
    unknownVersion.bytes()[0x14] = 0x42;
    unknownVersion.write();
    EXPECT_EQ(JetErrc::Unsupported, openError(unknownVersion.path(), std::nullopt));

    EXPECT_EQ(JetErrc::Io, openError("/nonexistent/kavro.mdb", std::nullopt));
}
