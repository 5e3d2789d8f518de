// Where kavro-jet finds the files init-workspace copies into a new workspace
// (the configuration template and the skin).
//
// An installed kavro-jet (<prefix>/bin/kavro-jet) takes them from
// <prefix>/share/kavro-panel/; one run from its build folder, where no such
// folder is beside it, takes them from the source tree it was built from.
#pragma once

#include <string>

namespace kavro::jettool {

// The file at `installedName` (a path inside <prefix>/share/kavro-panel/)
// when that file is there beside the running program, else `sourcePath`.
std::string installedOrSourceFile(const std::string& installedName, const std::string& sourcePath);

}  // namespace kavro::jettool
