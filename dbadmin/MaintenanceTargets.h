// What the administration window's maintenance actions work on: the
// workspace's settings file and data file with their passwords, and the
// panel configuration file that holds the administrator's password hash.
// The program answers it afresh for every action, so a workspace or
// configuration loaded again is seen.
#pragma once

#include <QString>
#include <string>

namespace kavro::dbadmin {

struct MaintenanceTargets {
    QString settingsFile;
    std::string settingsPassword;
    QString dataFile;
    std::string dataPassword;
    QString panelConfigFile;
};

}  // namespace kavro::dbadmin
