// Where the FreeTDS ODBC driver is: the DRIVER value of a DSN-less connection
// string. A libtdsodbc.so in the program's library folders comes first (see
// platform/os/LibrarySearch.h), then the driver library at its usual Debian
// and distribution paths; failing that, a driver registered with unixODBC
// whose library is libtdsodbc (its registered name is returned, for unixODBC
// to resolve).
#pragma once

#include <string>

namespace kavro::mssql {

// Raises SqlServerError when no FreeTDS driver is installed.
std::string locateFreeTdsDriver();

}  // namespace kavro::mssql
