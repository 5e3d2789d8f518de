// Loading shared libraries by name, with the workspace's library folder first.
//
// Linux has no per-process DLL search folder. The program's own by-name
// loads (for example the ODBC driver of the SQL Server provider) go through
// this unit instead: a folder added with addLibraryFolder is searched first,
// in the order added, before the system's default search (dlopen by name).
// The search list belongs to the user-interface thread, like all shared state.
#pragma once

#include <string>
#include <vector>

namespace kavro::os {

// Puts folder (ending in '/') at the front of the search list. A folder that
// does not exist is accepted and simply finds nothing.
void addLibraryFolder(const std::string& folder);

// The folders searched before the system's search, first one first.
const std::vector<std::string>& libraryFolders();

// The full path of file name `name` in the first folder of the list that
// holds it, or `name` itself when none does (then the system's search applies).
std::string resolveLibrary(const std::string& name);

// Empties the search list (used by tests).
void clearLibraryFolders();

}  // namespace kavro::os
