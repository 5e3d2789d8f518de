// WorkspaceFiles: the two Jet files of a new panel workspace.
//
// The settings file holds the table BaglantiAyar, empty: the administration
// window inserts its first row. The data file holds the company, period and
// user tables with a small set of demo rows: four companies of which exactly
// one is the default and one is deleted, periods for every company (one of
// them deleted), and one user.
//
// Both files are created with the General sort order (0x0409): the engine
// writes text index keys only for that order, and these tables are keyed by
// numbers alone, so the Turkish order the settings connection string names
// changes nothing in them.
//
// Each function creates a new file (it fails when `path` exists) and leaves
// nothing behind when it fails.
#pragma once

#include <string>

namespace kavro::jettool {

// Names of the workspace's tables, as the panel asks for them.
inline constexpr const char* kSettingsTable = "BaglantiAyar";
inline constexpr const char* kCompanyTable = "fr_SirketKarti";
inline constexpr const char* kPeriodTable = "fr_SirketDonem";
inline constexpr const char* kUserTable = "fr_Kullanici";

void createSettingsFile(const std::string& path, const std::string& password);
void createDemoDataFile(const std::string& path, const std::string& password);

}  // namespace kavro::jettool
