// Encrypted files: Jet RC4 encoding and the Office encryption of ACE files
// (the Access-made files of tests/fixtures/jet-encrypted), the page ciphers'
// round trip, writes that stay encrypted, and password changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jet/Database.h"
#include "jet/JetError.h"
#include "jet/OfficeCipher.h"
#include "jet/check/Checker.h"
#include "jet/write/Compact.h"
#include "jet/write/ChangePassword.h"
#include "jet/write/Writer.h"
#include "tests/support/jet/JetFixtures.h"

namespace jet {
namespace {

using jettest::openError;

// Renders a value for row comparisons: null as "null", strings unchanged, bools as true/false, and
// numbers through std::to_string (so a double prints with six decimals). Any other type becomes
// "?".
std::string text(const Value& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) return "null";
            else if constexpr (std::is_same_v<T, std::string>) return x;
            else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
            else if constexpr (std::is_arithmetic_v<T>) return std::to_string(x);
            else return "?";
        },
        v);
}

// Every row of `table`, its values joined with '|'.
std::vector<std::string> rowsOf(Database& db, const std::string& table) {
    std::vector<std::string> rows;
    TableCursor c = db.scan(table);
    while (c.next()) {
        std::string row;
        for (const Value& v : c.values()) row += (row.empty() ? "" : "|") + text(v);
        rows.push_back(row);
    }
    return rows;
}

// The bytes come from the encrypted fixtures rather than the plain ones, and the temporary copy
// may be written to freely.
jettest::TempCopy encryptedCopy(const std::string& name) {
    return jettest::TempCopy(name, jettest::readFile(jettest::encryptedFixture(name)));
}


// One encrypted fixture: its password (none for the RC4-encoded Jet files), a table, that table's
// rows as rowsOf renders them, and a phrase the cipher's description must contain.
struct FixtureCase {
    const char* file;
    std::optional<std::string> password;
    const char* table;
    std::vector<std::string> rows;
    const char* protection;
};

const std::vector<FixtureCase>& fixtureCases() {
    // A function-local static, built once on first call and shared by every test below.
    static const std::vector<FixtureCase> cases = {
        {"db97-enc.mdb", std::nullopt, "Table1", {"1|hello|0", "2|world|42"}, "RC4 page encoding"},
        {"db-enc.mdb", std::nullopt, "Table1", {"1|hello|0", "2|world|42"}, "RC4 page encoding"},
        {"db2007-oldenc.accdb", "Test123", "Table1", {"1|foo"}, "RC4 CryptoAPI"},
        {"db2007-enc.accdb", "Test123", "Table1", {"1|foo"}, "Agile encryption (AES-128, SHA1"},
        {"db2013-enc.accdb", "1234", "Customers",
         {"1|Test", "2|Test2", "3|a", "4|null", "5|c", "6|d", "7|f"}, "Agile encryption (AES-256, SHA512"},
    };
    return cases;
}

TEST(EncryptedFixtures, OpenWithTheirPasswordAndGiveTheirRows) {
    for (const FixtureCase& c : fixtureCases()) {
        auto db = Database::open(jettest::encryptedFixture(c.file), {OpenMode::ReadOnly, c.password});
        // A non-null cipher shows that pages are read through a page cipher rather than as plain
        // bytes.
        ASSERT_NE(nullptr, db->file().cipher()) << c.file;
        EXPECT_NE(std::string::npos, db->file().cipher()->description().find(c.protection))
            << c.file << ": " << db->file().cipher()->description();
        EXPECT_EQ(c.rows, rowsOf(*db, c.table)) << c.file;
        const CheckReport report = checkDatabase(*db);
        // Each problem is reported as its own failure, so all of them show.
        for (const std::string& p : report.problems) ADD_FAILURE() << c.file << ": " << p;
    }
    // Besides user tables, the RC4 CryptoAPI file must also yield queries or system tables.
    auto db = Database::open(jettest::encryptedFixture("db2007-oldenc.accdb"), {OpenMode::ReadOnly, "Test123"});
    EXPECT_FALSE(db->queries().empty() && db->systemTables().empty());
}

// For each passworded fixture, no password, a lowercase variant and an empty string must each give
// BadPassword. The message must name the path and never contain the real password, and a
// read-write open with a wrong password must change no byte.
TEST(EncryptedFixtures, WrongOrMissingPasswordIsOneClearErrorAndChangesNothing) {
    for (const FixtureCase& c : fixtureCases()) {
        // Fixtures without a password open without one, so there is no wrong password to try.
        if (!c.password) continue;
        jettest::TempCopy copy = encryptedCopy(c.file);
        for (std::optional<std::string> wrong : {std::optional<std::string>{}, std::optional<std::string>{"test123"},
                                                 std::optional<std::string>{""}}) {
            std::string message;
            EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), wrong, &message)) << c.file;
            EXPECT_NE(std::string::npos, message.find("wrong password for " + copy.path())) << message;
            EXPECT_EQ(std::string::npos, message.find(*c.password)) << message;
        }
        try {
            // Its outcome is ignored; only the unchanged bytes below matter.
            Database::open(copy.path(), {OpenMode::ReadWrite, "nope"});
        } catch (const JetError&) {
        }
        EXPECT_EQ(copy.bytes(), jettest::readFile(copy.path())) << c.file;
    }
}

// Whether page n of the file on disk, read raw, is what the engine reads
// from it decoded: true only for a plain page.
bool pageIsPlainOnDisk(Database& db, uint32_t n) {
    // Page 0 is never compared, because every caller starts at page 1.
    std::vector<uint8_t> raw = db.file().readAt(uint64_t(n) * db.file().pageSize(), db.file().pageSize());
    Page p = db.file().page(n);
    return std::equal(raw.begin(), raw.end(), p.data());
}

// Each fixture the writer can write (Jet 4 and ACE) takes 1 000 inserts
// with its password, checks clean, and opens again with that password only.
TEST(EncryptedFixtures, EachTakesAThousandInsertsChecksCleanAndReopensWithItsPasswordOnly) {
    // Jet 3 fixtures are skipped inside the loop. The rest are written through their cipher,
    // reopened read-only, checked, and searched for every old row and the last new one.
    for (const FixtureCase& c : fixtureCases()) {
        jettest::TempCopy copy = encryptedCopy(c.file);
        {
            auto db = Database::open(copy.path(), {OpenMode::ReadWrite, c.password});
            // The writer writes Jet 4 and ACE files only.
            if (isJet3(db->version())) continue;
            const size_t columns = db->table(c.table)->columns.size();
            WriteTransaction tx(*db);
            for (int i = 0; i < 1000; ++i) {
                // The first column is left null for the engine to fill.
                std::vector<Value> row = {std::monostate{}, std::string("row ") + std::to_string(i)};
                // Tables with more than two columns take i as their third value; two-column tables
                // take the text only.
                if (columns > 2) row.push_back(int32_t(i));
                tx.insertRow(c.table, std::move(row));
            }
            tx.commit();
        }
        {
            auto db = Database::open(copy.path(), {OpenMode::ReadOnly, c.password});
            for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << c.file << ": " << p;
            std::vector<std::string> rows = rowsOf(*db, c.table);
            ASSERT_EQ(c.rows.size() + 1000, rows.size()) << c.file;
            // New rows may fill the free space of earlier pages: the order of a scan is no proof.
            for (const std::string& r : c.rows)
                EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), r)) << c.file << ": " << r;
            EXPECT_EQ(1, std::count_if(rows.begin(), rows.end(), [](const std::string& r) {
                          // "|row 999" matches only the last insert, so exactly one hit shows it
                          // landed once.
                          return r.find("|row 999") != std::string::npos;
                      })) << c.file;
            // Every page after page 0 must differ from its decoded form, so none was written in
            // the clear.
            for (uint32_t n = 1; n < db->file().pageCount(); ++n)
                ASSERT_FALSE(pageIsPlainOnDisk(*db, n)) << c.file << " page " << n;
        }
        // Files without a password have no wrong password to test.
        if (!c.password) continue;
        const std::vector<uint8_t> written = jettest::readFile(copy.path());
        std::string message;
        // The right password with a character appended must fail, which shows the write kept the
        // password and did not drop it.
        EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), *c.password + "x", &message)) << c.file;
        EXPECT_NE(std::string::npos, message.find("wrong password for " + copy.path())) << message;
        // The failed open must not write.
        EXPECT_EQ(written, jettest::readFile(copy.path())) << c.file;
    }
}

// Each encrypted ACE fixture compacts into a file encrypted afresh under
// the same password, with the same rows, that checks clean.
TEST(EncryptedFixtures, CompactKeepsTheOfficeEncryptionUnderTheSamePassword) {
    for (const FixtureCase& c : fixtureCases()) {
        if (!c.password) continue;
        jettest::TempCopy copy = encryptedCopy(c.file);
        const std::string target = copy.path() + ".compact.accdb";
        // The lambda is called at once and turns an exception into its code. If compact returns
        // without throwing, it gives Io so the expectation fails.
        EXPECT_EQ(JetErrc::BadPassword, [&] {
            try {
                compactDatabase(copy.path(), target, {"wrong"});
            } catch (const JetError& e) {
                return e.code();
            }
            return JetErrc::Io;
        }()) << c.file;
        // A refused compact must not create the target.
        EXPECT_FALSE(std::filesystem::exists(target)) << c.file;
        compactDatabase(copy.path(), target, {c.password});
        // The target refuses both no password and a wrong one, so it came out encrypted.
        EXPECT_EQ(JetErrc::BadPassword, openError(target, std::nullopt)) << c.file;
        EXPECT_EQ(JetErrc::BadPassword, openError(target, "wrong")) << c.file;
        auto db = Database::open(target, {OpenMode::ReadOnly, c.password});
        ASSERT_NE(nullptr, db->file().cipher()) << c.file;
        // Whatever scheme the source used, the compacted file carries this Agile description.
        EXPECT_NE(std::string::npos, db->file().cipher()->description().find("AES-256, SHA512, 100000 spins"))
            << db->file().cipher()->description();
        EXPECT_EQ(c.rows, rowsOf(*db, c.table)) << c.file;
        for (uint32_t n = 1; n < db->file().pageCount(); ++n)
            ASSERT_FALSE(pageIsPlainOnDisk(*db, n)) << c.file << " page " << n;
        for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << c.file << ": " << p;
        // Counts the entries in the copy's directory. Source and target make two, so a third entry
        // is a leftover.
        size_t files = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(copy.path()).parent_path()))
            ++files;
        EXPECT_EQ(2u, files) << c.file << ": the compact left a temporary file behind";
    }
}

TEST(JetRc4Encoding, InsertsGoOutEncodedAndTheFileChecksCleanAndReopens) {
    jettest::TempCopy copy = encryptedCopy("db-enc.mdb");
    {
        // The RC4-encoded file needs no password.
        auto db = Database::open(copy.path(), {OpenMode::ReadWrite, std::nullopt});
        WriteTransaction tx(*db);
        for (int i = 0; i < 1000; ++i)
            tx.insertRow("Table1", {std::monostate{}, std::string("row ") + std::to_string(i), int32_t(i)});
        tx.commit();
    }
    auto db = Database::open(copy.path(), {OpenMode::ReadOnly, std::nullopt});
    std::vector<std::string> rows = rowsOf(*db, "Table1");
    // The fixture's 2 rows plus the 1000 inserts.
    ASSERT_EQ(1002u, rows.size());
    EXPECT_EQ("1|hello|0", rows[0]);
    // Ids 1 and 2 are already taken, so the inserts receive 3 through 1002, and the last one gets
    // 1002.
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), "1002|row 999|999"));
    const CheckReport report = checkDatabase(*db);
    for (const std::string& p : report.problems) ADD_FAILURE() << p;
    ASSERT_GT(db->file().pageCount(), 10u);
    for (uint32_t n = 1; n < db->file().pageCount(); ++n) EXPECT_FALSE(pageIsPlainOnDisk(*db, n)) << "page " << n;
    // No trace of the new text in the file's bytes.
    std::vector<uint8_t> bytes = jettest::readFile(copy.path());
    // A prefix of the eleven texts "row 99" and "row 990" to "row 999". Its absence shows the new
    // text is not stored in plain bytes.
    const std::string needle = "row 99";
    EXPECT_EQ(bytes.end(), std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()));
}

// Compacting without a password keeps the RC4 encoding and the two original rows.
TEST(JetRc4Encoding, CompactKeepsTheEncoding) {
    jettest::TempCopy copy = encryptedCopy("db-enc.mdb");
    const std::string target = copy.path() + ".compact.mdb";
    compactDatabase(copy.path(), target);
    auto db = Database::open(target);
    ASSERT_NE(nullptr, db->file().cipher());
    EXPECT_EQ((std::vector<std::string>{"1|hello|0", "2|world|42"}), rowsOf(*db, "Table1"));
    for (uint32_t n = 1; n < db->file().pageCount(); ++n) EXPECT_FALSE(pageIsPlainOnDisk(*db, n)) << "page " << n;
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
}

// For each Office scheme, builds encryption info on a blank page 0, reads it back and unlocks it.
// It then checks that a page encodes to different bytes, that another page number gives other
// bytes, that decoding restores the page, and that a one-letter change of password is refused.
TEST(OfficeCiphers, EverySchemeRoundTripsPagesAndRefusesOtherPasswords) {
    for (OfficeScheme scheme : {OfficeScheme::Rc4CryptoApi, OfficeScheme::Standard, OfficeScheme::Agile}) {
        std::vector<uint8_t> page0(4096, 0);
        newOfficeEncryption(scheme, "pässwörd", 1000).write(page0, "new.accdb");
        OfficeEncryptionInfo info = OfficeEncryptionInfo::read(page0, "new.accdb");
        ASSERT_EQ(scheme, info.scheme);
        auto cipher = unlockOfficeEncryption(info, 0x12345678, "pässwörd", "new.accdb");
        std::vector<uint8_t> plain(4096);
        // A varying pattern, so a cipher that passed bytes through unchanged would be caught; for
        // example, byte 1 is 10.
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(i * 7 + 3);
        std::vector<uint8_t> page5 = plain, page6 = plain;
        cipher->encode(5, page5);
        cipher->encode(6, page6);
        EXPECT_NE(plain, page5) << info.description();
        // Same plaintext under different page numbers must give different ciphertext.
        EXPECT_NE(page5, page6) << "each page has its own key: " << info.description();
        cipher->decode(5, page5);
        EXPECT_EQ(plain, page5) << info.description();
        // Differs from the real password in one letter only.
        EXPECT_THROW(unlockOfficeEncryption(info, 0x12345678, "passwörd", "new.accdb"), JetError);
    }
}

// For each scheme, sets a password on a plain ACE file, changes it, then removes it, and compares
// the first user table's rows after each step.
TEST(PasswordChange, AceFileIsReencryptedWithEverySchemeAndOpensWithTheNewPasswordOnly) {
    for (OfficeScheme scheme : {OfficeScheme::Agile, OfficeScheme::Standard, OfficeScheme::Rc4CryptoApi}) {
        jettest::TempCopy copy("V2010_testV2010.accdb");
        // Each temporary Database is freed at the end of its statement, so no handle is open when
        // the password changes.
        const std::string table = Database::open(copy.path())->userTables().at(0);
        const std::vector<std::string> rows = rowsOf(*Database::open(copy.path()), table);
        // The fields are old password, new password, scheme and spin count, with nullopt standing
        // for no password.
        changeDatabasePassword(copy.path(), {std::nullopt, "secret", scheme, 1000});
        EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), std::nullopt));
        auto db = Database::open(copy.path(), {OpenMode::ReadOnly, "secret"});
        ASSERT_NE(nullptr, db->file().cipher());
        EXPECT_EQ(rows, rowsOf(*db, table));
        for (uint32_t n = 1; n < db->file().pageCount(); ++n) ASSERT_FALSE(pageIsPlainOnDisk(*db, n));
        // Closes the handle before the next change rewrites the file.
        db.reset();

        changeDatabasePassword(copy.path(), {"secret", "other", scheme, 1000});
        EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), "secret"));
        EXPECT_EQ(rows, rowsOf(*Database::open(copy.path(), {OpenMode::ReadOnly, "other"}), table));

        // A null new password removes encryption: the file then opens without a password and has
        // no cipher.
        changeDatabasePassword(copy.path(), {"other", std::nullopt, scheme, 1000});
        db = Database::open(copy.path());
        EXPECT_EQ(nullptr, db->file().cipher());
        EXPECT_EQ(rows, rowsOf(*db, table));
    }
}

TEST(PasswordChange, AgileFixtureTakesANewPasswordWithAccessSpinCount) {
    jettest::TempCopy copy = encryptedCopy("db2013-enc.accdb");
    // A wrong old password throws and must leave every byte as it was.
    EXPECT_THROW(changeDatabasePassword(copy.path(), {"wrong", "new", OfficeScheme::Agile, 100000}), JetError);
    EXPECT_EQ(copy.bytes(), jettest::readFile(copy.path()));
    changeDatabasePassword(copy.path(), {"1234", "new", OfficeScheme::Agile, 100000});
    auto db = Database::open(copy.path(), {OpenMode::ReadOnly, "new"});
    EXPECT_NE(std::string::npos, db->file().cipher()->description().find("AES-256, SHA512, 100000 spins"));
    EXPECT_EQ(7u, rowsOf(*db, "Customers").size());
    for (const std::string& p : checkDatabase(*db).problems) ADD_FAILURE() << p;
    EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), "1234"));
    // Only the copy itself may remain in its directory.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(copy.path()).parent_path()))
        EXPECT_EQ(copy.path(), entry.path().string()) << "left behind: " << entry.path();
}

// Sets, changes and removes a Jet 4 password on an RC4-encoded file, checking the rows each time.
TEST(PasswordChange, Jet4PasswordIsSetChangedAndRemovedOnAnEncodedFile) {
    jettest::TempCopy copy = encryptedCopy("db-enc.mdb");
    changeDatabasePassword(copy.path(), {std::nullopt, "pw1"});
    EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), std::nullopt));
    changeDatabasePassword(copy.path(), {"pw1", "pw2"});
    EXPECT_EQ(JetErrc::BadPassword, openError(copy.path(), "pw1"));
    auto db = Database::open(copy.path(), {OpenMode::ReadOnly, "pw2"});
    EXPECT_EQ(2u, rowsOf(*db, "Table1").size());
    // The encoding is kept while the password changes.
    EXPECT_NE(nullptr, db->file().cipher());
    db.reset();
    // After removal the file opens with no password.
    changeDatabasePassword(copy.path(), {"pw2", std::nullopt});
    EXPECT_EQ(2u, rowsOf(*Database::open(copy.path()), "Table1").size());
}

}  // namespace
}  // namespace jet

namespace jet {
namespace {

// Page 0 of an Agile file whose descriptor is `xml` with `from` replaced by `to`.
std::vector<uint8_t> agilePage0With(const std::string& from, const std::string& to) {
    // Builds a valid Agile page 0 and then edits its descriptor text, which starts at
    // kOfficeInfoOffset.
    std::vector<uint8_t> page0(4096, 0);
    newOfficeEncryption(OfficeScheme::Agile, "pw", 1000).write(page0, "f.accdb");
    // The descriptor's length is a little-endian 16-bit value.
    const size_t length = page0[kOfficeInfoLengthOffset] | page0[kOfficeInfoLengthOffset + 1] << 8;
    std::string block(page0.begin() + kOfficeInfoOffset, page0.begin() + kOfficeInfoOffset + length);
    size_t at = block.find(from);
    // Guards against a search text that no longer matches, which would otherwise pass an
    // unaltered, valid page.
    if (at == std::string::npos) throw std::logic_error("no '" + from + "' in the descriptor");
    block.replace(at, from.size(), to);
    // Cleared first, so that nothing from a longer old block remains after a shorter new one is
    // copied in.
    OfficeEncryptionInfo::clear(page0);
    page0[kOfficeInfoLengthOffset] = uint8_t(block.size());
    page0[kOfficeInfoLengthOffset + 1] = uint8_t(block.size() >> 8);
    std::copy(block.begin(), block.end(), page0.begin() + kOfficeInfoOffset);
    return page0;
}

// Each case damages one part of a valid page 0. Reading must throw the given code with a message
// containing the given words; accepting the page is a failure.
TEST(OfficeEncryptionHeader, BadInputIsAClearErrorInBoundedTime) {
    struct Case {
        const char* what;
        std::vector<uint8_t> page0;
        JetErrc code;
        const char* message;
    };
    std::vector<uint8_t> standard(4096, 0);
    newOfficeEncryption(OfficeScheme::Standard, "pw").write(standard, "f.accdb");
    std::vector<uint8_t> cut = standard;
    cut[kOfficeInfoLengthOffset] = 60;
    cut[kOfficeInfoLengthOffset + 1] = 0;
    std::vector<uint8_t> saltSize = standard;
    // The salt size field lies past a part whose 16-bit length sits 8 bytes into the info. For
    // example, a length of 100 puts the field at kOfficeInfoOffset + 112.
    const size_t saltAt = kOfficeInfoOffset + 12 + (standard[kOfficeInfoOffset + 8] | standard[kOfficeInfoOffset + 9] << 8);
    saltSize[saltAt] = 200;
    std::vector<uint8_t> pastPage = standard;
    // A high length byte of 0x10 makes the length at least 4096, beyond the 4096-byte page.
    pastPage[kOfficeInfoLengthOffset + 1] = 0x10;
    std::vector<uint8_t> version = standard;
    version[kOfficeInfoOffset] = 9;
    std::vector<uint8_t> none(4096, 0);

    const std::vector<Case> cases = {
        {"no block", none, JetErrc::Corrupt, "describes no encryption"},
        {"cut short", cut, JetErrc::Corrupt, "cut short"},
        {"length past the page", pastPage, JetErrc::Corrupt, "runs past page 0"},
        {"wrong salt size", saltSize, JetErrc::Corrupt, "salt of 200 bytes"},
        {"unknown version", version, JetErrc::Unsupported, "version 9.2"},
        {"not well-formed", agilePage0With("</keyEncryptors>", "</keyEncryptor>"), JetErrc::Corrupt, "not well-formed"},
        {"doctype", agilePage0With("<encryption ", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><encryption "),
         JetErrc::Corrupt, "document type"},
        {"unknown cipher", agilePage0With("cipherAlgorithm=\"AES\"", "cipherAlgorithm=\"DESX\""),
         JetErrc::Unsupported, "DESX"},
        {"unknown hash", agilePage0With("hashAlgorithm=\"SHA512\"", "hashAlgorithm=\"WHIRLPOOL\""),
         JetErrc::Unsupported, "WHIRLPOOL"},
        {"billions of spins", agilePage0With("spinCount=\"1000\"", "spinCount=\"4000000000\""),
         JetErrc::Unsupported, "spinCount of 4000000000"},
        {"salt of the wrong size", agilePage0With("saltSize=\"16\"", "saltSize=\"15\""), JetErrc::Corrupt,
         "where saltSize says 15"},
        {"not base64", agilePage0With("saltValue=\"", "saltValue=\"*"), JetErrc::Corrupt, "not base64"},
        {"certificate only",
         agilePage0With("keyEncryptor/password\"><p:", "keyEncryptor/certificate\"><p:"), JetErrc::Corrupt,
         "another kind"},
    };
    for (const Case& c : cases) {
        try {
            OfficeEncryptionInfo::read(c.page0, "f.accdb");
            // Reached only if the damaged page was accepted.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const JetError& e) {
            EXPECT_EQ(c.code, e.code()) << c.what << ": " << e.what();
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.message)) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
}  // namespace jet
