#include "mssql/FreeTdsDriver.h"

#include "mssql/SqlServerError.h"
#include "platform/os/LibrarySearch.h"

#include <algorithm>

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

namespace kavro::mssql {
namespace {

constexpr const char* kKnownPaths[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/i386-linux-gnu/odbc/libtdsodbc.so",
    "/usr/lib/arm-linux-gnueabihf/odbc/libtdsodbc.so",
    "/usr/lib/odbc/libtdsodbc.so",
    "/usr/lib64/libtdsodbc.so.0",
    "/usr/lib64/libtdsodbc.so",
    "/usr/local/lib/libtdsodbc.so",
};

// The description of a driver registered with unixODBC whose attributes name
// libtdsodbc, or an empty text.
std::string registeredDriver() {
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return {};
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::string found;
    SQLCHAR description[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT descriptionLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (found.empty() &&
           SQL_SUCCEEDED(SQLDrivers(env, direction, description, sizeof description, &descriptionLength, attributes,
                                    sizeof attributes, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        // Attributes are "key=value" texts separated by NULs; a list longer than
        // the buffer is cut at its end (the length reported is the whole list's).
        attributes[sizeof attributes - 1] = 0;
        const SQLSMALLINT copied = std::min<SQLSMALLINT>(attributesLength, sizeof attributes - 1);
        for (SQLSMALLINT i = 0; i < copied;) {
            std::string attribute(reinterpret_cast<const char*>(attributes + i));
            if (attribute.find("libtdsodbc") != std::string::npos) found = reinterpret_cast<const char*>(description);
            i = static_cast<SQLSMALLINT>(i + attribute.size() + 1);
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}

}  // namespace

std::string locateFreeTdsDriver() {
    constexpr const char* kLibrary = "libtdsodbc.so";
    const std::string inLibraryFolder = kavro::os::resolveLibrary(kLibrary);
    if (inLibraryFolder != kLibrary) return inLibraryFolder;
    for (const char* path : kKnownPaths) {
        if (::access(path, R_OK) == 0) return path;
    }
    std::string registered = registeredDriver();
    if (!registered.empty()) return registered;
    throw SqlServerError({}, "The FreeTDS ODBC driver (libtdsodbc.so) is not installed; install the package tdsodbc.");
}

}  // namespace kavro::mssql
