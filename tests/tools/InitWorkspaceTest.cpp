// kavro-jet init-workspace: the files it makes are read by mdbtools and by our
// reader with the template's passwords, the configuration holds no clear
// administrator password, and nothing existing is ever overwritten.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/jet/JetFixtures.h"
#include "ToolRunner.h"
#include "config/PanelConfig.h"
#include "jet/Database.h"
#include "jet/JetError.h"

namespace fs = std::filesystem;
using tooltest::kavroJet;

namespace {

// Both paths point into the source tree, so the expected secrets and skin bytes come from the same
// files the test compares against.
const std::string kTemplate = std::string(KAVRO_SOURCE_DIR) + "/config/kavro-panel.conf.template";
const std::string kSkin = std::string(KAVRO_SOURCE_DIR) + "/app/skin/cxskin-default.skinres";

// Uses the configuration's own key-value parser, so the expected passwords are whatever the
// template holds.
std::map<std::string, std::string> templateValues() {
    auto bytes = jettest::readFile(kTemplate);
    return kavro::config::parseKeyValues(std::string(bytes.begin(), bytes.end()), kTemplate);
}

std::vector<QJsonObject> mdbJson(const std::string& file, const std::string& table) {
    auto r = tooltest::run({"mdb-json", file, table});
    // A nonzero exit is reported but the rows are still returned, so later checks on them may fail
    // as well.
    EXPECT_EQ(0, r.status) << r.err;
    std::vector<QJsonObject> rows;
    size_t start = 0;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        if (end == std::string::npos) end = r.out.size();
        if (end > start)
            rows.push_back(
                QJsonDocument::fromJson(QByteArray::fromStdString(r.out.substr(start, end - start))).object());
        // Skips the newline; for the final fragment end equals the size, which ends the loop.
        start = end + 1;
    }
    return rows;
}

// Every file under `dir` with its bytes and modification time.
std::map<std::string, std::pair<std::vector<uint8_t>, int64_t>> snapshot(const fs::path& dir) {
    std::map<std::string, std::pair<std::vector<uint8_t>, int64_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st {};
        ::stat(e.path().c_str(), &st);
        // Nanosecond modification time is kept, so a rewrite with identical bytes still changes
        // the snapshot; directories are recorded with no bytes but with their times.
        int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        files[e.path().string()] = {e.is_regular_file() ? jettest::readFile(e.path().string()) : std::vector<uint8_t>{},
                                    mtime};
    }
    return files;
}

class InitWorkspace : public ::testing::Test {
protected:
    void SetUp() override {
        // Named by process id and test name, so each test has its own folder; a leftover from an
        // earlier run is removed and the folder is not created, leaving that to the tool.
        dir_ = fs::temp_directory_path() / ("kavro-init-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const char* relative) const { return (dir_ / relative).string(); }

    fs::path dir_;
};

TEST_F(InitWorkspace, MakesFilesThatMdbtoolsAndOurReaderReadWithTheTemplatesPasswords) {
    auto r = kavroJet({"init-workspace", dir_.string()});
    ASSERT_EQ(0, r.status) << r.err;
    const auto secrets = templateValues();
    const std::string dataPassword = secrets.at(kavro::config::kDataFilePassword);
    const std::string settingsPassword = secrets.at(kavro::config::kSettingsFilePassword);

    // Settings file: BaglantiAyar, twelve columns, empty.
    EXPECT_TRUE(mdbJson(at("Veri/frm_ayar.fdb"), "BaglantiAyar").empty());
    {
        auto db = jet::Database::open(at("Veri/frm_ayar.fdb"), {jet::OpenMode::ReadOnly, settingsPassword});
        // The name differs in case from the one given to mdb-json, so this also relies on table()
        // matching names without regard to case.
        auto def = db->table("baglantiAyar");
        struct Expected {
            const char* name;
            jet::ColumnType type;
            uint16_t chars;
        } expected[] = {
            {"AyarID", jet::ColumnType::Long, 0},
            {"ayarKodu", jet::ColumnType::Text, 20},
            {"tabloOnEki", jet::ColumnType::Text, 20},
            {"accDBYolu", jet::ColumnType::Text, 225},
            {"sqlserverName", jet::ColumnType::Text, 100},
            {"sqldbName", jet::ColumnType::Text, 50},
            {"sqluserName", jet::ColumnType::Text, 50},
            {"sqlsifre", jet::ColumnType::Text, 50},
            {"sqlTrustedConnection", jet::ColumnType::Boolean, 0},
            {"sqlLoginInfo", jet::ColumnType::Boolean, 0},
            {"sqlInternetSQLAcik", jet::ColumnType::Boolean, 0},
            {"dbType", jet::ColumnType::Text, 20},
        };
        ASSERT_EQ(std::size(expected), def->columns.size());
        for (size_t i = 0; i < def->columns.size(); ++i) {
            EXPECT_EQ(expected[i].name, def->columns[i].name);
            EXPECT_EQ(expected[i].type, def->columns[i].type()) << expected[i].name;
            if (expected[i].chars) {
                // Text lengths are stored in bytes, two per character, so a 20-character column
                // expects 40; a chars value of zero means the length is not checked.
                EXPECT_EQ(expected[i].chars * 2, def->columns[i].length) << expected[i].name;
            }
        }
        // The first column must be the autonumber key that the single primary key index covers.
        EXPECT_TRUE(def->columns[0].autonumber());
        ASSERT_EQ(1u, def->indexes.size());
        EXPECT_EQ(jet::IndexKind::PrimaryKey, def->indexes[0].kind);
        EXPECT_EQ(0u, def->rowCount);
    }

    // Data file: demo companies (one default, one deleted), periods, a user.
    auto companies = mdbJson(at("Veri/kavroData.fdb"), "fr_SirketKarti");
    ASSERT_GE(companies.size(), 3u);
    int defaults = 0, deleted = 0;
    for (const auto& c : companies) {
        // Flags are summed over all rows, so each total of one means exactly one company carries
        // that flag.
        defaults += c["Varsayilan"].toInt();
        deleted += c["Silindi"].toInt();
        EXPECT_FALSE(c["SirketAdi"].toString().isEmpty());
    }
    EXPECT_EQ(1, defaults);
    EXPECT_EQ(1, deleted);
    // companies[0] is the first row mdb-json prints.
    EXPECT_EQ(QString::fromUtf8("Anadolu Ticaret A.Ş."), companies[0]["SirketAdi"].toString());
    auto periods = mdbJson(at("Veri/kavroData.fdb"), "fr_SirketDonem");
    std::map<int, int> periodsOf;
    int deletedPeriods = 0;
    for (const auto& p : periods) {
        // Counts periods per owning company id; the loop below requires at least one for every
        // company, the deleted one included.
        ++periodsOf[p["BagliSirketID"].toInt()];
        deletedPeriods += p["Silindi"].toInt();
    }
    EXPECT_EQ(1, deletedPeriods);
    for (const auto& c : companies) EXPECT_GE(periodsOf[c["SirketID"].toInt()], 1) << c["SirketID"].toInt();
    EXPECT_EQ(1u, mdbJson(at("Veri/kavroData.fdb"), "fr_Kullanici").size());
    {
        auto db = jet::Database::open(at("Veri/kavroData.fdb"), {jet::OpenMode::ReadOnly, dataPassword});
        // The engine's stored row counts must agree with what mdb-json read independently.
        EXPECT_EQ(companies.size(), db->table("fr_SirketKarti")->rowCount);
        EXPECT_EQ(periods.size(), db->table("fr_SirketDonem")->rowCount);
        EXPECT_EQ(9u, db->table("fr_Kullanici")->columns.size());
    }

    // Both pass the integrity check, with their passwords.
    for (auto [file, password] :
         {std::pair{"Veri/frm_ayar.fdb", settingsPassword}, {"Veri/kavroData.fdb", dataPassword}}) {
        // The check is run on each file with its own password.
        auto check = kavroJet({"check", at(file), "--password", password});
        EXPECT_EQ(0, check.status) << file << ":\n" << check.out << check.err;
    }

    // Each file opens only with its own password.
    for (auto [file, wrong] : {std::pair{"Veri/frm_ayar.fdb", dataPassword},
                               {"Veri/kavroData.fdb", settingsPassword},
                               {"Veri/frm_ayar.fdb", std::string()}}) {
        try {
            jet::Database::open(at(file), {jet::OpenMode::ReadOnly, wrong});
            ADD_FAILURE() << file << " opened with a wrong password";
        } catch (const jet::JetError& e) {
            // Only BadPassword passes; any other JetError code fails the test, and an error of
            // another type escapes it.
            EXPECT_EQ(jet::JetErrc::BadPassword, e.code()) << file;
        }
    }

    // The configuration: secrets from the template, the admin password hashed, private.
    auto config = kavro::config::loadPanelConfig(at("app-data/kavro-panel.conf"));
    EXPECT_EQ(dataPassword, config.dataFilePassword);
    EXPECT_EQ(settingsPassword, config.settingsFilePassword);
    EXPECT_EQ(secrets.at(kavro::config::kAdminUser), config.adminUser);
    EXPECT_TRUE(config.checkAdminPassword(secrets.at(kavro::config::kAdminPassword)));
    auto confBytes = jettest::readFile(at("app-data/kavro-panel.conf"));
    std::string confText(confBytes.begin(), confBytes.end());
    // The admin password checks out above, yet its clear key must be absent from the text.
    EXPECT_EQ(std::string::npos, confText.find("admin_password ="));
    struct stat st {};
    ASSERT_EQ(0, ::stat(at("app-data/kavro-panel.conf").c_str(), &st));
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    for (const char* jetFile : {"Veri/frm_ayar.fdb", "Veri/kavroData.fdb"}) {
        ASSERT_EQ(0, ::stat(at(jetFile).c_str(), &st));
        EXPECT_EQ(0600u, st.st_mode & 0777) << jetFile;
    }

    // The skin is copied byte for byte.
    EXPECT_EQ(jettest::readFile(kSkin), jettest::readFile(at("app-data/Skin/cxskin-default.skinres")));
    EXPECT_TRUE(fs::is_directory(at("user-files")));
    EXPECT_TRUE(fs::is_directory(at("app-data/library")));
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_NE(0u, e.path().filename().string().rfind(".init-workspace", 0)) << "staging folder left behind";
}

TEST_F(InitWorkspace, RefusesAnExistingWorkspaceAndChangesNothing) {
    ASSERT_EQ(0, kavroJet({"init-workspace", dir_.string()}).status);
    // Because the snapshot holds bytes and nanosecond times of every entry, even a rewrite with
    // equal content makes the comparison fail.
    auto before = snapshot(dir_);
    auto again = kavroJet({"init-workspace", dir_.string()});
    // Refusal exits with status 1 and its message says the tool never overwrites.
    EXPECT_EQ(1, again.status);
    EXPECT_NE(std::string::npos, again.err.find("never overwrites")) << again.err;
    EXPECT_EQ(before, snapshot(dir_));
}

TEST_F(InitWorkspace, OneExistingFileIsEnoughToRefuse) {
    // A single foreign file must block the whole run: the error names it, no database is made and
    // its content stays as written.
    fs::create_directories(dir_ / "app-data");
    { std::ofstream(at("app-data/kavro-panel.conf")) << "mine\n"; }
    auto r = kavroJet({"init-workspace", dir_.string()});
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find(at("app-data/kavro-panel.conf"))) << r.err;
    EXPECT_FALSE(fs::exists(at("Veri/frm_ayar.fdb")));
    EXPECT_FALSE(fs::exists(at("Veri/kavroData.fdb")));
    // Exactly the bytes written above, newline included.
    EXPECT_EQ(std::vector<uint8_t>({'m', 'i', 'n', 'e', '\n'}), jettest::readFile(at("app-data/kavro-panel.conf")));
}

TEST_F(InitWorkspace, BadTemplateOrSkinMakesNoFiles) {
    // Both runs share one folder; since the first must leave no files, the second starts from the
    // same empty state.
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"--template", "/nonexistent/t.conf"},
                                                  std::vector<std::string>{"--skin", "/nonexistent/s.skinres"}}) {
        std::vector<std::string> args{"init-workspace", dir_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = kavroJet(args);
        EXPECT_EQ(1, r.status);
        // The error names the bad path, so the user sees which input failed.
        EXPECT_NE(std::string::npos, r.err.find("/nonexistent/")) << r.err;
        EXPECT_FALSE(fs::exists(at("Veri/frm_ayar.fdb")));
        EXPECT_FALSE(fs::exists(at("app-data/kavro-panel.conf")));
    }
}

}  // namespace
