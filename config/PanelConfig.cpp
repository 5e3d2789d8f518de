#include "config/PanelConfig.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kavro::config {
namespace {

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Argon2id with 19 MiB and two passes: the commonly recommended minimum for
// password storage, verified in a few tens of milliseconds without holding
// libsodium's 64 MiB interactive setting in the panel's memory. The
// parameters travel inside each hash, so older hashes still verify.
constexpr unsigned long long kHashPasses = 2;
constexpr size_t kHashMemoryBytes = 19u * 1024u * 1024u;

void initSodium() {
    if (sodium_init() < 0) throw ConfigError("cannot initialise libsodium for password hashing");
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConfigError("cannot read the panel configuration " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string required(const std::map<std::string, std::string>& values, const char* key, const std::string& path) {
    auto it = values.find(key);
    if (it == values.end()) throw ConfigError("the panel configuration " + path + " has no " + key);
    return it->second;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item = trim(item);
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// The settings that are not secrets, read the same way from a template and
// from a workspace file.
void readTunables(const std::map<std::string, std::string>& values, const std::string& path, PanelConfig& config) {
    if (auto it = values.find(kDiscoveryTargets); it != values.end()) {
        config.discoveryTargets = splitList(it->second);
    }
    if (auto it = values.find(kDiscoveryTimeoutMs); it != values.end()) {
        try {
            std::size_t used = 0;
            const int ms = std::stoi(it->second, &used);
            if (used != it->second.size() || ms < 0 || ms > 600000) throw std::out_of_range("range");
            config.discoveryTimeoutMs = ms;
        } catch (const std::exception&) {
            throw ConfigError("the panel configuration " + path + " has an invalid " + kDiscoveryTimeoutMs + " '" +
                              it->second + "' (milliseconds, 0 to 600000)");
        }
    }
}

}  // namespace

bool PanelConfig::checkAdminPassword(const std::string& password) const {
    if (adminPasswordHash.empty()) return false;
    initSodium();
    return crypto_pwhash_str_verify(adminPasswordHash.c_str(), password.data(), password.size()) == 0;
}

std::map<std::string, std::string> parseKeyValues(const std::string& text, const std::string& origin) {
    std::map<std::string, std::string> values;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string content = trim(line);
        if (content.empty() || content[0] == '#') continue;
        const auto eq = content.find('=');
        if (eq == std::string::npos) {
            throw ConfigError(origin + " line " + std::to_string(number) + ": expected key = value");
        }
        std::string key = trim(content.substr(0, eq));
        if (key.empty()) throw ConfigError(origin + " line " + std::to_string(number) + ": empty key");
        if (!values.emplace(key, trim(content.substr(eq + 1))).second) {
            throw ConfigError(origin + " line " + std::to_string(number) + ": " + key + " is given twice");
        }
    }
    return values;
}

PanelConfig loadPanelConfig(const std::string& path) {
    const auto values = parseKeyValues(readFile(path), path);
    if (values.count(kAdminPassword)) {
        throw ConfigError("the panel configuration " + path + " holds a clear-text administrator password; only " +
                          kAdminPasswordHash + " is accepted");
    }
    PanelConfig config;
    config.dataFilePassword = required(values, kDataFilePassword, path);
    config.settingsFilePassword = required(values, kSettingsFilePassword, path);
    config.adminUser = required(values, kAdminUser, path);
    config.adminPasswordHash = required(values, kAdminPasswordHash, path);
    readTunables(values, path, config);
    return config;
}

PanelConfig configFromTemplate(const std::string& templatePath) {
    const auto values = parseKeyValues(readFile(templatePath), templatePath);
    PanelConfig config;
    config.dataFilePassword = required(values, kDataFilePassword, templatePath);
    config.settingsFilePassword = required(values, kSettingsFilePassword, templatePath);
    config.adminUser = required(values, kAdminUser, templatePath);
    config.adminPasswordHash = hashPassword(required(values, kAdminPassword, templatePath));
    readTunables(values, templatePath, config);
    return config;
}

std::string hashPassword(const std::string& password) {
    initSodium();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), kHashPasses, kHashMemoryBytes) != 0) {
        throw ConfigError("password hashing ran out of memory");
    }
    return hash;
}

void savePanelConfig(const PanelConfig& config, const std::string& path) {
    std::ostringstream text;
    text << "# Kavro control panel configuration. Holds secrets: keep it private (mode 0600).\n";
    text << kDataFilePassword << " = " << config.dataFilePassword << "\n";
    text << kSettingsFilePassword << " = " << config.settingsFilePassword << "\n";
    text << kAdminUser << " = " << config.adminUser << "\n";
    text << kAdminPasswordHash << " = " << config.adminPasswordHash << "\n";
    text << kDiscoveryTargets << " = ";
    for (std::size_t i = 0; i < config.discoveryTargets.size(); ++i) {
        text << (i ? ", " : "") << config.discoveryTargets[i];
    }
    text << "\n" << kDiscoveryTimeoutMs << " = " << config.discoveryTimeoutMs << "\n";
    const std::string body = text.str();

    const std::string temp = path + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw ConfigError("cannot write the panel configuration " + temp + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < body.size()) {
        const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            throw ConfigError("cannot write the panel configuration " + temp + ": " + std::strerror(err));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(temp.c_str());
        throw ConfigError("cannot flush the panel configuration " + temp + ": " + std::strerror(errno));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw ConfigError("cannot put the panel configuration in place at " + path + ": " + std::strerror(err));
    }
}

void changeAdminPassword(const std::string& path, const std::string& newPassword) {
    if (newPassword.empty()) throw ConfigError("the administrator's password in " + path + " cannot be empty");
    PanelConfig config = loadPanelConfig(path);
    config.adminPasswordHash = hashPassword(newPassword);
    savePanelConfig(config, path);
}

}  // namespace kavro::config
