// The workspace folders under the executable's folder.
//
// setupWorkspaceFolders computes the folder paths into my_aktifDizin, creates
// Veri/, app-data/ and user-files/ (with missing parents) when no folder is
// there, and puts the library folder first in the program's library search.
// Creation failures are ignored: they show later, when a file in the folder
// cannot be opened. The skin and library folders are never created. Every
// path ends in '/'.
//
// On Linux the OpenSSL-folder step of the original platform has nothing to
// act on: no part of the program loads OpenSSL by name, so it is a no-op.
#pragma once

#include <QString>

// Sets up the folders of the executable at executablePath (a full path to
// the program file). The program passes its own path; tests pass any.
void setupWorkspaceFolders(const QString& executablePath);

// The same, for the running executable (from /proc/self/exe).
void setupWorkspaceFolders();
