#include "MariaDbServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kavrotest {
namespace {

namespace fs = std::filesystem;

std::uint16_t freeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("MariaDB test server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("MariaDB test server: no free loopback port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

std::string randomHex(std::size_t bytes) {
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned value = device() & 0xFF;
        text += digits[value >> 4];
        text += digits[value & 0xF];
    }
    return text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

bool MariaDbServer::installed() {
    return fs::exists("/usr/sbin/mariadbd") && fs::exists("/usr/bin/mariadb-install-db") &&
           (fs::exists("/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so") ||
            fs::exists("/usr/lib/aarch64-linux-gnu/odbc/libmaodbc.so"));
}

MariaDbServer::MariaDbServer() {
    char pattern[] = "/tmp/kavro-mariadb-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("MariaDB test server: no temporary folder");
    folder_ = pattern;
    socket_ = folder_ + "/server.sock";
    password_ = randomHex(12);

    // Each server keeps its temporary tables in its own folder: servers set
    // up at the same moment in /tmp have been seen to remove each other's.
    const std::string install =
        "/usr/bin/mariadb-install-db --no-defaults --datadir=" + folder_ + "/data --tmpdir=" + folder_ +
        " --auth-root-authentication-method=socket --skip-test-db --user=root > " + folder_ + "/install.log 2>&1";
    if (std::system(install.c_str()) != 0)
        throw std::runtime_error("MariaDB test server: mariadb-install-db failed: " +
                                 readFile(folder_ + "/install.log"));

    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
        port_ = freeLoopbackPort();
        std::vector<std::string> arguments = {"/usr/sbin/mariadbd",
                                              "--no-defaults",
                                              "--datadir=" + folder_ + "/data",
                                              "--socket=" + socket_,
                                              "--tmpdir=" + folder_,
                                              "--port=" + std::to_string(port_),
                                              "--bind-address=127.0.0.1",
                                              "--user=root",
                                              "--skip-log-bin",
                                              "--skip-name-resolve",
                                              "--open-files-limit=1024",
                                              "--innodb-buffer-pool-size=256M",
                                              "--innodb-flush-log-at-trx-commit=2",
                                              "--character-set-server=utf8mb4",
                                              "--collation-server=utf8mb4_unicode_ci",
                                              "--pid-file=" + folder_ + "/server.pid",
                                              "--log-error=" + folder_ + "/server.log"};
        pid_t child = ::fork();
        if (child < 0) throw std::runtime_error("MariaDB test server: fork failed");
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // What the server says before its error log opens goes to the log too.
            const int log = ::open((folder_ + "/server.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (log >= 0) {
                ::dup2(log, STDOUT_FILENO);
                ::dup2(log, STDERR_FILENO);
            }
            std::vector<char*> argv;
            for (auto& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool up = false;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) break;
            const std::string ping =
                "/usr/bin/mariadb-admin --no-defaults --socket=" + socket_ + " -uroot ping > /dev/null 2>&1";
            if (std::system(ping.c_str()) == 0) {
                up = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (up)
            pid_ = child;
        else {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    if (pid_ < 0) throw std::runtime_error("MariaDB test server did not start: " + readFile(folder_ + "/server.log"));
    runAsRoot("CREATE USER '" + user_ + "'@'127.0.0.1' IDENTIFIED BY '" + password_ + "'; GRANT ALL ON *.* TO '" +
              user_ + "'@'127.0.0.1';");
}

MariaDbServer::~MariaDbServer() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool ended = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string MariaDbServer::odbcConnectionString(const std::string& database) const {
    std::string text = "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(port_) + ";UID=" + user_ +
                       ";PWD=" + password_;
    if (!database.empty()) text += ";DATABASE=" + database;
    return text;
}

std::string MariaDbServer::queryAsRoot(const std::string& sql) const {
    const fs::path input = fs::path(folder_) / "statement.sql";
    const fs::path output = fs::path(folder_) / "result.txt";
    {
        std::ofstream out(input);
        out << sql << '\n';
    }
    const std::string command = "/usr/bin/mariadb --no-defaults --socket=" + socket_ + " -uroot -N -B < " +
                                input.string() + " > " + output.string() + " 2>&1";
    const int status = std::system(command.c_str());
    std::string text = readFile(output);
    if (status != 0) throw std::runtime_error("MariaDB test server refused: " + sql + ": " + text);
    return text;
}

void MariaDbServer::runAsRoot(const std::string& sql) const {
    queryAsRoot(sql);
}

MariaDbServer& processServer() {
    static MariaDbServer server;
    return server;
}

}  // namespace kavrotest
