// MariaDbServer: a private MariaDB server for one test process. It lives in a
// temporary folder, listens on a free port of 127.0.0.1 only, and has a login
// of its own with a random password. The server stops when the object goes
// away, and the kernel stops it when the test process dies first, so no
// server outlives its test. Test-only; raises std::runtime_error when the
// server cannot be set up.
#pragma once

#include <cstdint>
#include <string>

namespace kavrotest {

class MariaDbServer {
public:
    MariaDbServer();
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer&) = delete;
    MariaDbServer& operator=(const MariaDbServer&) = delete;

    // True when Debian's mariadb-server and the MariaDB ODBC driver are installed.
    static bool installed();

    std::uint16_t port() const { return port_; }
    const std::string& user() const { return user_; }
    const std::string& password() const { return password_; }
    // A DSN-less ODBC connection string for the MariaDB driver; `database`
    // may be empty.
    std::string odbcConnectionString(const std::string& database) const;
    // Runs statements as the server's root user through its socket; raises
    // with the client's message when they fail.
    void runAsRoot(const std::string& sql) const;
    // The output of the `mariadb` client (tab-separated, no headers) for a
    // query run as root.
    std::string queryAsRoot(const std::string& sql) const;

private:
    std::string folder_;
    std::string socket_;
    std::uint16_t port_ = 0;
    std::string user_ = "kavro";
    std::string password_;
    int pid_ = -1;
};

// The one server of a test process, started at the first call, so a server
// that cannot start fails the test that asked for it (a start in
// SetUpTestSuite would pass as skipped); it stops when the process ends.
MariaDbServer& processServer();

}  // namespace kavrotest
