// kavro-jet compact on the command line: the password taken as every command
// takes it, the summary, the file check accepts, and the refusals' exit
// status and message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"
#include "jet/Database.h"
#include "jet/write/Writer.h"

using tooltest::kavroJet;

namespace {

class KavroJetCompact : public ::testing::Test {
protected:
    void SetUp() override {
        // Per-process folder, removed first so a leftover target from an interrupted run cannot
        // make compact refuse.
        dir_ = std::filesystem::temp_directory_path() / ("kavro-jet-compact-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
};

TEST_F(KavroJetCompact, CompactsAProtectedFileAndRefusesToOverwrite) {
    const std::string source = at("secret.mdb"), target = at("compact.mdb");
    jet::CreateOptions options;
    options.password = "Parola9";
    // The source is made directly with the library under a password, then filled through the tool
    // with that same password.
    jet::createDatabase(source, options);
    ASSERT_EQ(0, kavroJet({"sql", source, "CREATE TABLE Items (Id COUNTER PRIMARY KEY, Name TEXT(20))", "--password",
                           "Parola9"})
                     .status);
    ASSERT_EQ(0,
              kavroJet({"sql", source, "INSERT INTO Items (Name) VALUES ('kalem')", "--password", "Parola9"}).status);

    auto done = kavroJet({"compact", source, target, "--password", "Parola9"});
    ASSERT_EQ(0, done.status) << done.err;
    // The summary must count one table and one row.
    EXPECT_NE(done.out.find("1 tables, 1 rows"), std::string::npos) << done.out;
    EXPECT_EQ(0, kavroJet({"check", target, "--password", "Parola9"}).status);
    // The target keeps the source's password: the check fails with a wrong one.
    EXPECT_NE(0, kavroJet({"check", target, "--password", "wrong"}).status);
    EXPECT_NE(kavroJet({"export", target, "Items", "--format", "csv", "--password", "Parola9"}).out.find("kalem"),
              std::string::npos);

    // A second compact onto the now existing target must refuse rather than overwrite it.
    auto again = kavroJet({"compact", source, target, "--password", "Parola9"});
    EXPECT_NE(0, again.status);
    EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
}

TEST_F(KavroJetCompact, RefusesAFormatItCannotWriteNamingIt) {
    // A Jet 3 fixture cannot be compacted: the error names the format and no output file is left
    // behind.
    auto r = kavroJet({"compact", jettest::fixture("V1997_testV1997.mdb"), at("out.mdb")});
    EXPECT_NE(0, r.status);
    EXPECT_NE(r.err.find("cannot compact this Jet 3 file"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(at("out.mdb")));
}

}  // namespace
