// kavro-jet password and reading encrypted files on the command line: the
// current password from the usual places, the new one from its own, the
// file opening with the new password only, a wrong password's message, and
// create --encrypt.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ToolRunner.h"
#include "tests/support/jet/JetFixtures.h"

using tooltest::kavroJet;

namespace {

class KavroJetPassword : public ::testing::Test {
protected:
    void SetUp() override {
        // Per-process folder, cleared first so earlier copies cannot make copy_file fail on an
        // existing target.
        dir_ = std::filesystem::temp_directory_path() / ("kavro-jet-password-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    std::string writeLine(const std::string& name, const std::string& line) const {
        // Writes the value plus a newline; the tests rely on the tool reading the password without
        // that newline.
        std::ofstream(at(name)) << line << "\n";
        return at(name);
    }

    std::filesystem::path dir_;
};

TEST_F(KavroJetPassword, AceFileIsProtectedAgainAndOpensWithTheNewPasswordOnly) {
    const std::string file = at("db2013-enc.accdb");
    std::filesystem::copy_file(jettest::encryptedFixture("db2013-enc.accdb"), file);
    // The copy may carry the fixture's read-only mode, so owner write is added for the password to
    // be rewritten in place.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    auto wrong = kavroJet({"tables", file, "--password-file", writeLine("wrong", "12345")});
    EXPECT_NE(0, wrong.status);
    // The error must name the file the wrong password was given for.
    EXPECT_NE(std::string::npos, wrong.err.find("wrong password for " + file)) << wrong.err;

    // The current password comes from --password-file and the new one from its own option.
    auto set = kavroJet({"password", file, "--password-file", writeLine("old", "1234"), "--new-password-file",
                         writeLine("new", "Neu-Wort")});
    ASSERT_EQ(0, set.status) << set.err;
    // After the change the old password no longer opens the file.
    EXPECT_NE(0, kavroJet({"tables", file, "--password-file", at("old")}).status);
    auto rows = kavroJet({"export", file, "Customers", "--password-file", at("new")});
    ASSERT_EQ(0, rows.status) << rows.err;
    // CSV export ends lines with CRLF, and an empty field stays empty.
    EXPECT_EQ("ID,Field1\r\n1,Test\r\n2,Test2\r\n3,a\r\n4,\r\n5,c\r\n6,d\r\n7,f\r\n", rows.out);
    EXPECT_EQ(0, kavroJet({"check", file, "--password-file", at("new")}).status);

    ASSERT_EQ(0, kavroJet({"password", file, "--password-file", at("new"), "--remove"}).status);
    // After --remove the file opens with no password at all.
    EXPECT_EQ(0, kavroJet({"tables", file}).status);
}

TEST_F(KavroJetPassword, CreateEncryptMakesAnAccdbThatOnlyItsPasswordOpens) {
    const std::string file = at("new.accdb");
    const std::string pw = writeLine("pw", "Gizli şifre");
    auto jet4 = kavroJet({"create", at("new.mdb"), "--encrypt", "--password-file", pw});
    // Both refusals exit with 2: --encrypt applies only to an .accdb, and a password on a 2016
    // file is refused unless --encrypt is given; neither leaves a file.
    EXPECT_EQ(2, jet4.status);
    EXPECT_NE(std::string::npos, jet4.err.find("--encrypt makes an encrypted .accdb")) << jet4.err;
    auto unasked = kavroJet({"create", file, "--format", "2016", "--password-file", pw});
    EXPECT_EQ(2, unasked.status);
    EXPECT_NE(std::string::npos, unasked.err.find("add --encrypt")) << unasked.err;
    EXPECT_FALSE(std::filesystem::exists(file));

    auto created = kavroJet({"create", file, "--format", "2016", "--encrypt", "--password-file", pw});
    ASSERT_EQ(0, created.status) << created.err;
    ASSERT_EQ(0, kavroJet({"sql", file, "--password-file", pw,
                           "CREATE TABLE People (ID COUNTER PRIMARY KEY, Name TEXT(50))"})
                     .status);
    ASSERT_EQ(0, kavroJet({"sql", file, "--password-file", pw, "INSERT INTO People (Name) VALUES ('Ayşe')"}).status);
    ASSERT_EQ(0, kavroJet({"sql", file, "--password-file", pw, "INSERT INTO People (Name) VALUES ('Mehmet')"}).status);
    auto rows = kavroJet({"export", file, "People", "--password-file", pw});
    ASSERT_EQ(0, rows.status) << rows.err;
    EXPECT_EQ("ID,Name\r\n1,Ayşe\r\n2,Mehmet\r\n", rows.out);
    EXPECT_EQ(0, kavroJet({"check", file, "--password-file", pw}).status);

    const std::vector<uint8_t> before = jettest::readFile(file);
    // A near-miss password must fail and leave every byte of the file unchanged.
    auto wrong = kavroJet({"tables", file, "--password-file", writeLine("wrong", "Gizli sifre")});
    EXPECT_NE(0, wrong.status);
    EXPECT_NE(std::string::npos, wrong.err.find("wrong password for " + file)) << wrong.err;
    EXPECT_EQ(before, jettest::readFile(file));
    // The whole file is encrypted: an independent reader sees no database in it.
    EXPECT_NE(0, tooltest::run({"mdb-tables", file}).status);

    // A second create onto the existing file is refused and leaves it unchanged.
    auto again = kavroJet({"create", file, "--format", "2016", "--encrypt", "--password-file", pw});
    EXPECT_NE(0, again.status);
    EXPECT_EQ(before, jettest::readFile(file));
    size_t files = 0;
    // Counting entries shows no refused create left a partial or temporary file; new.mdb was never
    // made.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_)) ++files;
    EXPECT_EQ(3u, files) << "the file, its password and the wrong one, nothing else";
}

TEST_F(KavroJetPassword, NoNewPasswordChangesNothing) {
    const std::string file = at("db-enc.mdb");
    std::filesystem::copy_file(jettest::encryptedFixture("db-enc.mdb"), file);
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // With no new password the tool fails, and the copy stays byte-equal to the fixture.
    auto r = kavroJet({"password", file});
    EXPECT_NE(0, r.status);
    EXPECT_NE(std::string::npos, r.err.find("no new password")) << r.err;
    EXPECT_EQ(jettest::readFile(jettest::encryptedFixture("db-enc.mdb")), jettest::readFile(file));
}

}  // namespace
