// kavro-jet transfer: the demo workspace's data file to a private MariaDB
// server and back, through the command line as an administrator runs it.
#include "CommandOutput.h"
#include "MariaDbServer.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using tooltest::kavroJet;

// Each test gets a new workspace, a password file and a connection file for an empty database
// named firm on its own server.
class KavroJetTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kavro-transfer-tool-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // init-workspace creates the demo data file that dataFile() points at.
        ASSERT_EQ(kavroJet({"init-workspace", (folder_ / "ws").string()}).status, 0);
        std::ofstream(folder_ / "password") << "Qw7Rb2Lx5Hn8Zc4\n";
        server_.runAsRoot("CREATE DATABASE firm");
        std::ofstream(folder_ / "connection") << server_.odbcConnectionString("firm") << "\n";
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string dataFile() const { return (folder_ / "ws" / "Veri" / "kavroData.fdb").string(); }
    // The "@" prefix makes the tool read the connection string from that file.
    std::string connection() const { return "@" + (folder_ / "connection").string(); }
    std::string passwordFile() const { return (folder_ / "password").string(); }

    fs::path folder_;
    kavrotest::MariaDbServer server_;
};

TEST_F(KavroJetTransfer, TheDemoDataFileMovesToTheServerOnceAndComesBack) {
    auto first = kavroJet({"transfer", dataFile(), "--to", connection(), "--password-file", passwordFile()});
    ASSERT_EQ(first.status, 0) << first.err;
    // After writing, the tool reads every value back and reports that they match.
    EXPECT_NE(first.out.find("every value read back the same"), std::string::npos) << first.out;
    EXPECT_EQ(first.err, "");  // no progress line without a terminal
    // The company table on the server must hold rows after the transfer.
    EXPECT_NE(server_.queryAsRoot("SELECT COUNT(*) FROM firm.fr_SirketKarti"), "0\n");

    // A second transfer into the same database is refused; --replace lets it go through.
    auto again = kavroJet({"transfer", dataFile(), "--to", connection(), "--password-file", passwordFile()});
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("already holds the tables"), std::string::npos) << again.err;
    auto replaced =
        kavroJet({"transfer", dataFile(), "--to", connection(), "--password-file", passwordFile(), "--replace"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;

    const std::string copy = (folder_ / "copy.accdb").string();
    // Back from the server into a new 2010-format file; mdb-tables then lists its tables, sorted.
    auto back = kavroJet({"transfer", "--from", connection(), "--to", copy, "--format", "2010"});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::string tables = kavrotest::commandOutput("mdb-tables -1 '" + copy + "' | sort");
    EXPECT_EQ(tables, "fr_Kullanici\nfr_SirketDonem\nfr_SirketKarti\n");
}

TEST_F(KavroJetTransfer, AServerThatCannotBeReachedIsNamedWithoutThePassword) {
    std::string text = server_.odbcConnectionString("firm");
    // Replaces the port digits after "PORT=" with 1, so "PORT=3306" becomes "PORT=1"; this needs
    // the number to follow "PORT=" directly.
    text.replace(text.find("PORT=") + 5, std::to_string(server_.port()).size(), "1");
    std::ofstream(folder_ / "closed") << text << "\n";
    auto r = kavroJet(
        {"transfer", dataFile(), "--to", "@" + (folder_ / "closed").string(), "--password-file", passwordFile()});
    EXPECT_NE(r.status, 0);
    // The error names host, port and database.
    EXPECT_NE(r.err.find("MySQL server 127.0.0.1:1/firm"), std::string::npos) << r.err;
    // The server's password must not appear anywhere in the error.
    EXPECT_EQ(r.err.find(server_.password()), std::string::npos) << r.err;
}

}  // namespace
