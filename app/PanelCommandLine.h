// The command line of kavro-panel.
//
// With no arguments the panel works relative to the folder of its own
// executable, as it always has. `--workspace DIR` makes it work on the
// workspace in DIR instead (the installed panel's launcher passes the
// workspace it chose this way). Anything else is a usage error.
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace kavro::app {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PanelCommandLine {
    // Empty: the executable's own folder.
    QString workspace;
};

// Reads the arguments after the program's name. Throws UsageError naming
// the argument that is not understood.
PanelCommandLine parsePanelCommandLine(const QStringList& arguments);

// What the main window is given as its executable path: a name inside the
// chosen workspace folder (whose folder part is the workspace), or empty for
// the running executable itself.
QString workspaceAnchor(const PanelCommandLine& commandLine);

inline constexpr const char* kPanelUsage = "usage: kavro-panel [--workspace DIR]";

}  // namespace kavro::app
