// The panel configuration: template to workspace file, round trip, refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QTemporaryDir>
#include <fstream>

#include "config/PanelConfig.h"

namespace {

using namespace kavro::config;

const std::string kTemplate = std::string(KAVRO_SOURCE_DIR) + "/config/kavro-panel.conf.template";

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PanelConfigTest, TemplateBecomesAWorkspaceFileWithOnlyTheHash) {
    QTemporaryDir dir;
    const auto templ = parseKeyValues(readText(kTemplate), kTemplate);
    const std::string clearPassword = templ.at(kAdminPassword);

    const PanelConfig config = configFromTemplate(kTemplate);
    const std::string path = dir.path().toStdString() + "/kavro-panel.conf";
    savePanelConfig(config, path);

    const std::string written = readText(path);
    EXPECT_EQ(written.find(clearPassword), std::string::npos) << "the clear password must not reach the workspace";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const PanelConfig loaded = loadPanelConfig(path);
    EXPECT_EQ(loaded.dataFilePassword, templ.at(kDataFilePassword));
    EXPECT_EQ(loaded.settingsFilePassword, templ.at(kSettingsFilePassword));
    EXPECT_EQ(loaded.adminUser, templ.at(kAdminUser));
    EXPECT_EQ(loaded.discoveryTargets, std::vector<std::string>{"255.255.255.255"});
    EXPECT_TRUE(loaded.checkAdminPassword(clearPassword));
    EXPECT_FALSE(loaded.checkAdminPassword(clearPassword + " "));
    EXPECT_FALSE(loaded.checkAdminPassword(""));
}

TEST(PanelConfigTest, HashesAreSalted) {
    EXPECT_NE(hashPassword("secret"), hashPassword("secret"));
}

TEST(PanelConfigTest, TunablesAreRead) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/c.conf";
    PanelConfig config;
    config.dataFilePassword = "d";
    config.settingsFilePassword = "s";
    config.adminUser = "u";
    config.adminPasswordHash = hashPassword("p");
    config.discoveryTargets = {"127.0.0.1:14340", "127.0.0.2"};
    config.discoveryTimeoutMs = 150;
    savePanelConfig(config, path);
    const PanelConfig loaded = loadPanelConfig(path);
    EXPECT_EQ(loaded.discoveryTargets, config.discoveryTargets);
    EXPECT_EQ(loaded.discoveryTimeoutMs, 150);
}

TEST(PanelConfigTest, BadFilesAreRefusedWithTheirName) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bad.conf";
    const std::string complete =
        "data_file_password = d\nsettings_file_password = s\nadmin_user = u\nadmin_password_hash = h\n";
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"missing key", "data_file_password = d\n", "has no settings_file_password"},
        {"no equals sign", complete + "garbage\n", "line 5"},
        {"repeated key", complete + "admin_user = v\n", "admin_user is given twice"},
        {"clear password", complete + "admin_password = p\n", "clear-text administrator password"},
        {"bad time-out", complete + "discovery_timeout_ms = soon\n", "invalid discovery_timeout_ms"},
    };
    for (const auto& c : cases) {
        writeText(path, c.text);
        try {
            loadPanelConfig(path);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
        }
    }
    EXPECT_THROW(loadPanelConfig(path + ".missing"), ConfigError);
}

}  // namespace
