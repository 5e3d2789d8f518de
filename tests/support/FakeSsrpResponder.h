// A fake SQL Server Browser for tests: answers the SQL Server Resolution
// Protocol on a UDP port of 127.0.0.1 with the instances it was given.
//
// A broadcast or unicast enumeration (0x02, 0x03) is answered with one SVR_RESP
// holding every instance, followed by any extra raw datagrams; a single-instance
// request (0x04) with that instance's record only, or nothing when it is
// unknown. Every request is recorded. The responder stops when destroyed.
#pragma once

#include "tests/support/TdsWire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kavro::fake {

struct BrowserInstance {
    std::string serverName;
    std::string instanceName = "MSSQLSERVER";
    std::optional<std::uint16_t> tcpPort = 1433;
    std::string version = "16.0.1000.6";
};

// "ServerName;S;InstanceName;I;IsClustered;No;Version;V;tcp;P;;"
std::string browserRecord(const BrowserInstance& instance);
// An SVR_RESP datagram: 0x05, the length of the data (two bytes, little-endian), the data.
Bytes browserResponse(const std::string& data);

class FakeSsrpResponder {
public:
    explicit FakeSsrpResponder(std::vector<BrowserInstance> instances, std::uint16_t port = 0);
    ~FakeSsrpResponder();
    FakeSsrpResponder(const FakeSsrpResponder&) = delete;
    FakeSsrpResponder& operator=(const FakeSsrpResponder&) = delete;

    std::uint16_t port() const { return port_; }
    // Sent after the answer to every enumeration request.
    void addRawDatagram(Bytes datagram);
    // Waits this long before answering (to outlast a client's time-out).
    void setDelay(std::chrono::milliseconds delay);
    // Never answers.
    void setSilent(bool silent);
    std::vector<Bytes> requests() const;

private:
    void run();
    std::vector<Bytes> answersTo(const Bytes& request) const;

    std::vector<BrowserInstance> instances_;
    int fd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Bytes> extra_;
    std::vector<Bytes> requests_;
    std::chrono::milliseconds delay_{0};
    bool silent_ = false;
    std::thread thread_;
};

}  // namespace kavro::fake
