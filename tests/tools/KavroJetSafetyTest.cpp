// What kavro-jet does to keep data private and files whole: passwords from a
// file, the environment or a silent prompt, new files only their owner can
// read, writes on damaged files refused without a byte changed, --version.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"
#include "jet/Database.h"

using tooltest::kavroJet;

namespace {

// Substring check shared by the assertions below; an empty part always matches.
bool contains(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Each test gets its own directory named by the process id, so test processes running at once
// never share files.
class KavroJetSafety : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("kavro-jet-safety-" + std::to_string(::getpid()));
        // Clears anything an earlier run with the same process id left behind.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    // The ofstream is a temporary, so it is flushed and closed at the end of the statement, before
    // the returned path reaches the tool.
    std::string writeText(const std::string& name, const std::string& text) const {
        std::ofstream(at(name)) << text;
        return at(name);
    }

    std::filesystem::path dir_;
};

// Runs kavro-jet on a new pseudo-terminal, answers its password prompt with
// `typed` and returns everything the terminal showed.
std::string runOnTerminal(const std::vector<std::string>& args, const std::string& typed, int& status) {
    int master = -1;
    // forkpty gives the child a new terminal as its standard input, output and error, so the tool
    // sees a real terminal and may prompt.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<char*> argv{const_cast<char*>(KAVRO_JET_EXE)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KAVRO_JET_EXE, argv.data());
        ::_exit(127);
    }
    std::string shown;
    bool answered = false;
    // A 20-second cap keeps a tool that never exits from stalling the test; each poll waits at
    // most 200 ms, so the deadline is checked often.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        // Once the child has exited and the terminal is closed, read returns 0 or fails, which
        // ends the loop.
        if (n <= 0) break;
        shown.append(buf, size_t(n));
        // Answers once, as soon as the prompt appears; the newline ends the line the tool reads.
        // Everything the terminal echoes lands in shown.
        if (!answered && contains(shown, "Password for ")) {
            const std::string line = typed + "\n";
            if (::write(master, line.data(), line.size()) != ssize_t(line.size())) break;
            answered = true;
        }
    }
    ::close(master);
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1, which matches no expected exit code.
    status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shown;
}

}  // namespace

TEST_F(KavroJetSafety, ThePasswordComesFromAFileTheEnvironmentOrTheOptionWithAWarning) {
    const std::string secret = "s3cret pass";
    const std::string file = at("locked.mdb");
    const std::string passwordFile = writeText("pw", secret + "\n");
    ASSERT_EQ(0, kavroJet({"create", file, "--password-file", passwordFile}).status);

    // Without a password and without a terminal the tool fails with status 1 and prints no prompt.
    const auto none = kavroJet({"tables", file});
    EXPECT_EQ(1, none.status);
    EXPECT_FALSE(contains(none.err, "Password for")) << "asked without a terminal: " << none.err;

    const auto fromFile = kavroJet({"tables", file, "--password-file", passwordFile});
    EXPECT_EQ(0, fromFile.status) << fromFile.err;
    // A password taken from a file draws no warning, so stderr stays empty.
    EXPECT_EQ("", fromFile.err);

    ::setenv("KAVRO_JET_PASSWORD", secret.c_str(), 1);
    const auto fromEnvironment = kavroJet({"check", file});
    ::unsetenv("KAVRO_JET_PASSWORD");
    EXPECT_EQ(0, fromEnvironment.status) << fromEnvironment.err << fromEnvironment.out;

    const auto fromOption = kavroJet({"sql", file, "SELECT 1 AS one", "--password", secret});
    EXPECT_EQ(0, fromOption.status) << fromOption.err;
    // --password works but warns exactly once: one stderr line that mentions the process list.
    EXPECT_TRUE(contains(fromOption.err, "process list")) << fromOption.err;
    EXPECT_EQ(1, std::count(fromOption.err.begin(), fromOption.err.end(), '\n')) << fromOption.err;

    // Two password sources at once is a command-line error, status 2.
    EXPECT_EQ(2, kavroJet({"tables", file, "--password", secret, "--password-file", passwordFile}).status);
    // A password file that cannot be read is a failure, status 1, and the message names its path.
    const auto unreadable = kavroJet({"tables", file, "--password-file", at("missing")});
    EXPECT_EQ(1, unreadable.status);
    EXPECT_TRUE(contains(unreadable.err, at("missing"))) << unreadable.err;
}

TEST_F(KavroJetSafety, AProtectedFileAsksOnTheTerminalWithoutEcho) {
    const std::string secret = "typed-secret";
    const std::string file = at("locked.mdb");
    ASSERT_EQ(0, kavroJet({"create", file, "--password-file", writeText("pw", secret)}).status);
    int status = -1;
    // --system lists MSysObjects, which shows that the typed password opened the file.
    const std::string shown = runOnTerminal({"tables", file, "--system"}, secret, status);
    EXPECT_EQ(0, status) << shown;
    EXPECT_TRUE(contains(shown, "MSysObjects")) << shown;
    // The terminal shows both the tool's output and any echo, so the secret's absence shows echo
    // was off.
    EXPECT_FALSE(contains(shown, secret)) << "the password was echoed: " << shown;

    const std::string plain = at("plain.mdb");
    ASSERT_EQ(0, kavroJet({"create", plain}).status);
    // A file without a password never prompts, even on a terminal.
    EXPECT_FALSE(contains(runOnTerminal({"tables", plain}, secret, status), "Password for"));
    EXPECT_EQ(0, status);
}

TEST_F(KavroJetSafety, NewFilesAreTheOwnersAloneWhateverTheUmask) {
    // With umask 0 a new file would get every bit it asks for; the umask is restored at once so no
    // later test inherits it, and the forked tool inherits the 0.
    const mode_t saved = ::umask(0);
    const auto created = kavroJet({"create", at("open.mdb")});
    ::umask(saved);
    ASSERT_EQ(0, created.status) << created.err;
    struct stat st {};
    ASSERT_EQ(0, ::stat(at("open.mdb").c_str(), &st));
    // Only the owner's read and write bits are set.
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(KavroJetSafety, AStatementOnADamagedFileFailsAndChangesNothing) {
    // Table1's definition claims to continue on page 2, the catalog's own.
    const std::string copy = at("damaged.mdb");
    std::filesystem::copy_file(jettest::fixture("V2000_indexTestV2000.mdb"), copy);
    // The page is looked up through the library before the file is damaged.
    const uint32_t definition = jet::Database::open(copy)->table("Table1")->tdefPage;
    {
        std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
        // Pages are 4096 bytes, so the four bytes go at 4 past the page's start: for page 3 that
        // is 3 * 4096 + 4 = 12292.
        f.seekp(std::streamoff(definition) * 4096 + 4);
        const char two[4] = {2, 0, 0, 0};
        // The stream closes at the end of the block, so the bytes are in the file before it is
        // read.
        f.write(two, 4);
    }
    // The whole file is kept so any byte changed by the failed DELETE is caught.
    const auto before = jettest::readFile(copy);
    const auto r = kavroJet({"sql", copy, "DELETE FROM Table1 WHERE id = 0"});
    EXPECT_EQ(1, r.status) << r.out;
    EXPECT_TRUE(contains(r.err, "Table1")) << r.err;
    EXPECT_TRUE(before == jettest::readFile(copy)) << "the failed statement changed the file";
    // Listing tables still works after the damage and the failed statement.
    EXPECT_EQ(0, kavroJet({"tables", copy}).status);
}

TEST(KavroJet, VersionPrintsTheVersion) {
    const auto r = kavroJet({"--version"});
    EXPECT_EQ(0, r.status);
    // rfind at position 0 returns 0 only when the output starts with the prefix.
    EXPECT_EQ(0u, r.out.rfind("kavro-jet ", 0)) << r.out;
    // "kavro-jet " is 10 characters, so index 10 is the first character of the version, which must
    // be a digit.
    EXPECT_TRUE(r.out.size() > 10 && std::isdigit(static_cast<unsigned char>(r.out[10]))) << r.out;
}
