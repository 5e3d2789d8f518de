// The panel configuration: the workspace file that holds the program's secrets
// and its few tunable settings.
//
// The file lives in app-data/ (kavro-panel.conf) and is plain UTF-8 text of
// `key = value` lines; blank lines and lines starting with '#' are ignored,
// blanks around keys and values are trimmed. It holds the two Jet file
// passwords, the administrator's user name and the administrator's password
// as a salted slow hash only (never in the clear), and the server-discovery
// targets and time-out. It is written with mode 0600 and replaced atomically.
//
// The values shipped with the program come from a template in the
// repository (kavro-panel.conf.template); `kavro-jet init-workspace` turns it
// into a workspace file, hashing the administrator's password on the way.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro::config {

// A configuration that cannot be read, parsed or written. The message names
// the file and, for a parse error, the line.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Key names of the file.
inline constexpr const char* kDataFilePassword = "data_file_password";
inline constexpr const char* kSettingsFilePassword = "settings_file_password";
inline constexpr const char* kAdminUser = "admin_user";
inline constexpr const char* kAdminPasswordHash = "admin_password_hash";
inline constexpr const char* kAdminPassword = "admin_password";  // template only
inline constexpr const char* kDiscoveryTargets = "discovery_targets";
inline constexpr const char* kDiscoveryTimeoutMs = "discovery_timeout_ms";

// The file name inside app-data/.
inline constexpr const char* kPanelConfigFileName = "kavro-panel.conf";

struct PanelConfig {
    std::string dataFilePassword;
    std::string settingsFilePassword;
    std::string adminUser;
    std::string adminPasswordHash;  // libsodium crypto_pwhash_str form
    // Where server discovery sends its request: host or host:port entries.
    std::vector<std::string> discoveryTargets{"255.255.255.255"};
    int discoveryTimeoutMs = 2000;

    // True when `password` matches the stored hash. Constant-time in the
    // password; false when no hash is stored.
    bool checkAdminPassword(const std::string& password) const;
};

// Parses `key = value` text into a map; `origin` names the file in errors.
// Repeated keys and lines without '=' are errors.
std::map<std::string, std::string> parseKeyValues(const std::string& text, const std::string& origin);

// Reads a workspace configuration file. Every secret key must be present;
// a clear-text administrator password is refused.
PanelConfig loadPanelConfig(const std::string& path);

// Reads a template (clear-text administrator password) and returns the
// workspace configuration it stands for, with the password hashed.
PanelConfig configFromTemplate(const std::string& templatePath);

// Writes the configuration to `path` (mode 0600, via a temporary file and a
// rename, so a reader never sees half a file).
void savePanelConfig(const PanelConfig& config, const std::string& path);

// Replaces the administrator's password in the workspace configuration at
// `path` by the salted hash of `newPassword`, keeping every other setting.
// An empty password is refused (ConfigError); the file is replaced as
// savePanelConfig does, so a failure leaves the old password in force.
void changeAdminPassword(const std::string& path, const std::string& newPassword);

// The salted slow hash of a password (Argon2id, 19 MiB, two passes).
std::string hashPassword(const std::string& password);

}  // namespace kavro::config
