// A fake SQL Server for tests: listens on 127.0.0.1, speaks enough TDS 7.2+
// for the FreeTDS ODBC driver and tsql (PRELOGIN without encryption, LOGIN7,
// SQL batches, transaction manager requests, attention), records every login
// and batch as received and answers each batch as the test told it. A
// transaction manager request is recorded as the T-SQL it stands for
// ("BEGIN TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION").
//
// Each connection is served on its own thread. Logins and batches are recorded
// before the answer is written, so a client call that has returned has always
// been recorded. The server stops when the object is destroyed.
#pragma once

#include "tests/support/TdsLogin.h"
#include "tests/support/TdsReply.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavro::fake {

class FakeTdsServer {
public:
    struct Options {
        std::uint16_t port = 0;  // 0: any free port
        std::string serverName = "KAVROFAKE";
    };

    FakeTdsServer();
    explicit FakeTdsServer(Options options);
    ~FakeTdsServer();
    FakeTdsServer(const FakeTdsServer&) = delete;
    FakeTdsServer& operator=(const FakeTdsServer&) = delete;

    std::uint16_t port() const { return port_; }
    const std::string& serverName() const { return options_.serverName; }

    // Answers batches whose text contains `fragment`; the rule added last wins.
    void answer(std::string fragment, Reply reply);
    // The answer to batches no rule matches (at first: success without a count).
    void setDefaultReply(Reply reply);
    // Refuses every following login with this error (nullopt: accept again).
    void refuseLogins(std::optional<ServerError> error);

    std::vector<LoginRecord> logins() const;
    std::vector<std::u16string> batchesUtf16() const;
    std::vector<std::string> batches() const;  // UTF-8
    // Number of batches whose text contains `fragment`.
    std::size_t countBatches(const std::string& fragment) const;
    std::chrono::steady_clock::time_point lastActivity() const;

private:
    struct Rule {
        std::string fragment;
        Reply reply;
    };

    void acceptLoop();
    void serve(int fd);
    bool login(int fd, std::uint32_t& tdsVersion, std::size_t& packetSize);
    Reply replyFor(const std::u16string& batch) const;
    void touch();
    void stop();

    Options options_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::vector<std::thread> connectionThreads_;
    std::vector<int> connectionFds_;
    std::vector<Rule> rules_;
    Reply defaultReply_ = Reply::done();
    std::optional<ServerError> loginError_;
    std::vector<LoginRecord> logins_;
    std::vector<std::u16string> batches_;
    std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace kavro::fake
