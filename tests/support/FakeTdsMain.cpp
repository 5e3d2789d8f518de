// fake-tds-server: the fake SQL Server of the tests as a program, for checks
// by hand with tsql or isql. Listens on 127.0.0.1, accepts any login, answers
// the database list (SELECT name FROM sys.databases ...) with the system
// databases and N generated ones, every other batch with success, prints each
// login (user and database, never the password) and batch, and exits after an
// idle time-out.
//
//   fake-tds-server [--port N] [--databases N] [--idle-timeout SECONDS]

#include "tests/support/FakeTdsServer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

using namespace kavro::fake;

namespace {

int usage() {
    std::fprintf(stderr, "usage: fake-tds-server [--port N] [--databases N] [--idle-timeout SECONDS]\n");
    return 2;
}

bool number(const char* text, long max, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= 0 && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
    long port = 0, databases = 3, idleSeconds = 60;
    for (int i = 1; i < argc; ++i) {
        long* target = nullptr;
        long max = 0;
        if (std::strcmp(argv[i], "--port") == 0)
            target = &port, max = 65535;
        else if (std::strcmp(argv[i], "--databases") == 0)
            target = &databases, max = 1000000;
        else if (std::strcmp(argv[i], "--idle-timeout") == 0)
            target = &idleSeconds, max = 86400;
        if (!target || i + 1 >= argc || !number(argv[++i], max, *target)) return usage();
    }

    FakeTdsServer server(FakeTdsServer::Options{static_cast<std::uint16_t>(port), "KAVROFAKE"});
    std::vector<std::string> names{"master", "tempdb", "model", "msdb"};
    for (long i = 1; i <= databases; ++i) names.push_back("kavro_" + std::to_string(i));
    server.answer("sys.databases", Reply::rows(textColumn("name", names)));
    std::printf("fake-tds-server listening on 127.0.0.1:%u\n", server.port());
    std::fflush(stdout);

    std::size_t loginsShown = 0, batchesShown = 0;
    const auto idle = std::chrono::seconds(idleSeconds);
    while (std::chrono::steady_clock::now() - server.lastActivity() < idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto logins = server.logins();
        for (; loginsShown < logins.size(); ++loginsShown)
            std::printf("login: user '%s', database '%s'\n", logins[loginsShown].userName.c_str(),
                        logins[loginsShown].database.c_str());
        auto batches = server.batches();
        for (; batchesShown < batches.size(); ++batchesShown) std::printf("batch: %s\n", batches[batchesShown].c_str());
        std::fflush(stdout);
    }
    std::printf("fake-tds-server: idle for %ld s, stopping\n", idleSeconds);
    return 0;
}
